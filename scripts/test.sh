#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test (the fuzz targets for a few seconds each);
# then builds the optimized configuration and runs the suite there too, where timing differs;
# last, packs that build as a .deb, installs it into this machine and checks the installed
# reader.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/install-deps.sh"
jobs="$(nproc)"

# The fuzz targets need clang's libFuzzer; they cover the logic only.
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOR_BUILD_FUZZ=ON -DZOR_BUILD_GUI=OFF -DZOR_BUILD_TESTS=OFF -DZOR_WERROR=ON
cmake --build "$top/build-fuzz" -j "$jobs"

cmake -S "$top" -B "$top/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOR_SANITIZE=ON -DZOR_WERROR=ON \
  -DZOR_FUZZ_BIN_DIR="$top/build-fuzz/fuzz"
cmake --build "$top/build-test" -j "$jobs"
(cd "$top/build-test" && ctest --output-on-failure -j "$jobs" --timeout 300)

cmake -S "$top" -B "$top/build-rel" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOR_WERROR=ON -DZOR_BUILD_BENCH=ON
cmake --build "$top/build-rel" -j "$jobs"
(cd "$top/build-rel" && ctest --output-on-failure -j "$jobs" --timeout 300)

"$top/scripts/package.sh" "$top/build-rel" >/dev/null
"$top/tests/programs/InstalledPackageTest.sh" "$(ls "$top"/build-rel/zormail_*.deb)" \
  "$top/build-rel/demo/DEMO.QWK"
