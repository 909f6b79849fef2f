#!/usr/bin/env bash
# Every test of the project: installs what is missing, builds the native, sanitizer and Windows
# cross builds, runs the unit and end-to-end tests of each, and the Windows stub under Wine.
# usage: scripts/test.sh            (from anywhere; builds below the checkout)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)

step() { printf '\n=== %s ===\n' "$*"; }

step "dependencies"
bash scripts/install-deps.sh

step "native build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZA_TESTS=ON >/dev/null
cmake --build build -j"$jobs"

step "Windows cross builds (the stub, qza.exe)"
cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=MinSizeRel -DQZA_BUILD_TOOL=OFF >/dev/null
cmake --build build-mingw -j"$jobs"
cmake -S . -B build-mingw-tool -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DQZA_BUILD_STUB=OFF >/dev/null
cmake --build build-mingw-tool -j"$jobs"

step "native tests (unit and end to end; the Windows stub and qza.exe under Wine beside them)"
# The Wine tests spend most of their time waiting for windows to show and programs to end, so they
# run beside everything that follows, and their report comes at the end.
wine_log="$top/build/wine-tests.log"
# In a process group of their own, so that a failure elsewhere ends them with everything they started.
setsid ctest --test-dir build --output-on-failure --no-tests=error -L wine >"$wine_log" 2>&1 &
wine_pid=$!
trap 'kill -- -"$wine_pid" 2>/dev/null || true' EXIT
ctest --test-dir build --output-on-failure --no-tests=error -j"$jobs" -LE wine

step "sanitizer build and tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQZA_SANITIZE=ON -DQZA_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure --no-tests=error -j"$jobs" -LE wine

step "the Windows stub and qza.exe under Wine"
wine_status=0
wait "$wine_pid" || wine_status=$?
trap - EXIT
cat "$wine_log"
[ "$wine_status" -eq 0 ]
step "all tests passed"
