#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the same tests in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Ends with CTest's summary
# and fails when any test fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTX_TESTS=ON -DZTX_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZTX_SANITIZE=ON -DZTX_TESTS=ON -DZTX_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

status=0
echo "== sanitizer build (ASan + UBSan) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1
echo "== release build =="
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
exit $status
