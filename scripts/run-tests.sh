#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit, GUI and end-to-end tests, the 32-bit layout
# check of the plug-in headers, the engine tests again under the sanitizers, the Windows build
# under Wine, and a minute of fuzzing for each reader of stored desktops.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== 32-bit plug-in header layout"
scripts/check-abi32.sh

echo "== build"
scripts/build.sh build
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizer build (address, undefined)"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON -DFW_BUILD_GUI=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Windows build (MinGW-w64) and its run under Wine"
scripts/build-windows.sh build-win
tests/windows/run.sh build-win

echo "== fuzzing the desktop readers (clang, address, undefined)"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON -DFW_BUILD_FUZZ=ON \
  -DFW_BUILD_GUI=OFF -DFW_BUILD_TESTS=ON
tests/fuzz/run.sh build-fuzz "${FW_FUZZ_SECONDS:-60}"
