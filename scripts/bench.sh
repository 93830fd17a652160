#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; arguments go to Google Benchmark.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON \
  -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_GUI=OFF
cmake --build "$top/build-bench"
exec "$top/build-bench/bench/zorbench" "$@"
