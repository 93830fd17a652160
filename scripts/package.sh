#!/usr/bin/env bash
# Builds the Debian package zormail_VERSION_ARCH.deb (optimized, without the sanitizers) in
# BUILD_DIR (default build-rel) and prints its path. Install it with
#   sudo apt-get install ./build-rel/zormail_*.deb
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build-rel}"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/zormail_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/zormail_*.deb
