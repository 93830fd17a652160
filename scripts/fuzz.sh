#!/usr/bin/env bash
# A longer run of one fuzz target: scripts/fuzz.sh TARGET [SECONDS].
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}"
seconds="${2:-600}"
"$top/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOR_BUILD_FUZZ=ON -DZOR_BUILD_GUI=OFF -DZOR_BUILD_TESTS=OFF
cmake --build "$top/build-fuzz"
work="$top/build-fuzz/corpus-$target"
mkdir -p "$work"
cd "$top/build-fuzz"
exec "$top/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
  "$work" "$top/tests/data/fuzz/$target"
