#!/usr/bin/env bash
# Checks the layer rules, then builds and runs every test: the normal build,
# then the same tests in an AddressSanitizer + UndefinedBehaviorSanitizer build,
# then a short fixed run of every libFuzzer target (tools/fuzz.sh). Fails when
# any test or target fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash tools/check-layers.sh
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
echo "== fuzz targets (clang, fixed runs over the corpus) =="
bash tools/fuzz.sh || status=1
exit $status
