#!/usr/bin/env bash
# Sets up, builds and runs every test: the unit, GUI and end-to-end tests, the 32-bit layout
# check of the plug-in headers, the engine tests again under the sanitizers, the tests that run
# threads under the thread sanitizer, the Windows build under Wine, and a minute of fuzzing for
# each reader of stored desktops.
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
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer build"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFW_SANITIZE_THREAD=ON -DFW_BUILD_GUI=OFF
# Its runtime wants at most 28 bits of address randomisation; some kernels default to more.
tsan_run=()
[ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -le 28 ] || tsan_run=(setarch "$(uname -m)" -R)
# Every process writes its reports into a file of its own, so those of programs the tests start
# (and whose end a test may not look at) count as well. The crash that a fault test provokes
# on purpose is an error there, not a warning.
reports=$PWD/build-tsan/tsan-reports
rm -rf "$reports" && mkdir -p "$reports"
status=0
TSAN_OPTIONS="halt_on_error=1 log_path=$reports/report" \
  "${tsan_run[@]}" ctest --test-dir build-tsan -L threads --output-on-failure -j "$jobs" || status=$?
if grep -l "WARNING: ThreadSanitizer" "$reports"/* 2>/dev/null; then
  cat "$reports"/*
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"

echo "== Windows build (MinGW-w64) and its run under Wine"
scripts/build-windows.sh build-win
tests/windows/run.sh build-win

echo "== fuzzing the desktop readers (clang, address, undefined)"
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON -DFW_BUILD_FUZZ=ON \
  -DFW_BUILD_GUI=OFF -DFW_BUILD_TESTS=ON
tests/fuzz/run.sh build-fuzz "${FW_FUZZ_SECONDS:-60}"
