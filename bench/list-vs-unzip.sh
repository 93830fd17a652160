#!/usr/bin/env bash
# Times `zormail --list` of the generated 100,000-message packet (to /dev/null) against
# `unzip -o -j` alone on the same file, both as whole processes, side by side: 9 runs each,
# in turns, medians. Goal: the listing takes at most 0.5 times unzip. Exits 1 when it does not.
#   bash bench/list-vs-unzip.sh [MESSAGES]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
messages="${1:-100000}"
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$top/build" --target zormail zorunzip >/dev/null
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOR_BUILD_BENCH=ON \
  -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_GUI=OFF >/dev/null
cmake --build "$top/build-bench" --target make-bench-packet >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$top/build-bench/bench/make-bench-packet" "$work/files" "$messages"
(cd "$work/files" && zip -j -q "$work/BENCH.QWK" ./*)
rm -rf "$work/files"
# The user's settings stay out of it: an empty program folder, every archiver the default.
export ZORHOME="$work/home"
mkdir -p "$ZORHOME"

now() { date +%s%N; }
unzip_ms=()
list_ms=()
for _ in 1 2 3 4 5 6 7 8 9; do
  mkdir "$work/out" && sync
  start=$(now)
  (cd "$work/out" && unzip -o -j -qq "$work/BENCH.QWK")
  unzip_ms+=($((($(now) - start) / 1000000)))
  rm -rf "$work/out" && sync
  start=$(now)
  "$top/build/src/zormail" --list "$work/BENCH.QWK" >/dev/null 2>&1
  list_ms+=($((($(now) - start) / 1000000)))
done
median() { printf '%s\n' "$@" | sort -n | sed -n 5p; }
u=$(median "${unzip_ms[@]}")
l=$(median "${list_ms[@]}")
ratio=$(awk -v l="$l" -v u="$u" 'BEGIN { printf "%.2f", l / u }')
echo "messages=$messages unzip -o -j: ${u} ms  zormail --list: ${l} ms  ratio: ${ratio} (goal 0.5)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 0.5) }'
