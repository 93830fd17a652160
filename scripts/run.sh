#!/usr/bin/env bash
# Installs the dependencies, builds the reader and starts it. Arguments go to the program;
# without a packet it opens the demo packet.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_BUILD_TESTS=OFF
cmake --build "$top/build"
if [ $# -eq 0 ] && [ -f "$top/build/demo/DEMO.QWK" ]; then
  set -- "$top/build/demo/DEMO.QWK"
fi
exec "$top/build/src/zormail" "$@"
