#!/usr/bin/env bash
# Every include of the program's sources runs down the folder order the README gives: a
# folder uses only itself and the folders listed after it.
set -euo pipefail
top="$1"
# The folders in the README's order, from the paragraph that gives it.
mapfile -t order < <(sed -n '/each folder using only the folders listed after it/,/^- /p' \
  "$top/README.md" | grep -o '`[a-z]*/`' | tr -d '`/')
((${#order[@]} > 5)) || { echo "the README gives no folder order"; exit 1; }
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

shopt -s nullglob
failures=0
for folder in "${order[@]}"; do
  [ -d "$top/src/$folder" ] || { echo "src/$folder/ is in the README but not in src"; failures=1; continue; }
  sources=("$top/src/$folder"/*.h "$top/src/$folder"/*.cpp)
  while IFS=: read -r file _ used; do
    if [ -n "${rank[$used]+set}" ] && ((rank[$used] < rank[$folder])); then
      echo "${file#"$top"/}: includes $used/ from $folder/, against the folder order"
      failures=1
    fi
  done < <(grep -HnoE '^#include "[a-z]+/' "${sources[@]}" | sed -E 's/#include "([a-z]+)\/$/\1/')
done
exit "$failures"
