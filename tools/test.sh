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

# The graphics tests get a private X server, named to them in ZTX_TEST_DISPLAY;
# every other test runs with no display at all, as on a server.
xvfb_pid=""
stop_xvfb() { if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi; }
trap stop_xvfb EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $display_file ]] && break; sleep 0.1; done
[[ -s $display_file ]] || { echo "test: Xvfb did not start"; exit 1; }
export ZTX_TEST_DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"
unset DISPLAY WAYLAND_DISPLAY
# The session-bus library (SDL's screen-saver and input-method link) keeps its
# data until the process ends; only that is not reported as a leak.
export LSAN_OPTIONS="suppressions=$root/tests/gfx/lsan.supp:print_suppressions=0"

# The sanitizer runtime's watch on __tls_get_addr guesses where a library's
# thread-local block starts from the block's address; for the JIT library the
# GL driver loads at run time, that guess sometimes reads a stray word, and the
# leak check at exit then crashes scanning a range that does not exist. Without
# the watch, those blocks are still scanned, as the heap chunks they are.
status=0
echo "== sanitizer build (ASan + UBSan) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1
echo "== release build =="
ctest --test-dir build --output-on-failure -j"$jobs" || status=1
echo "== fuzz targets (clang, fixed runs over the corpus) =="
bash tools/fuzz.sh || status=1
exit $status
