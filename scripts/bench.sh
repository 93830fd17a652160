#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: the logic's (zorbench), then the windows'
# (zorbench_gui, offscreen), then typing in the reply editor (zorbench_editor, offscreen). Arguments go to Google Benchmark, for example
# --benchmark_filter=FirstScreen.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON \
  -DZOR_BUILD_TESTS=OFF
cmake --build "$top/build-bench"
"$top/build-bench/bench/zorbench" "$@"
QT_QPA_PLATFORM=offscreen "$top/build-bench/bench/zorbench_gui" "$@"
QT_QPA_PLATFORM=offscreen "$top/build-bench/bench/zorbench_editor" "$@"
