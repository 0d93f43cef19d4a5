#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*_fuzz.cpp) with clang, coverage,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs
# each over its corpus (tests/fuzz/corpus/<name>/, kept as regression cases)
# plus a fixed number of new inputs from a fixed seed. New inputs the fuzzer
# keeps go to a scratch folder, never into the repository. Fails when a target
# finds a crash, a sanitizer report or a broken invariant; the input that did
# it is left in build-fuzz/findings/.
#
#   tools/fuzz.sh [RUNS]     (default 20000 runs per target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
seed=20261216
cd "$root"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTX_FUZZ=ON \
  -DZTX_TESTS=OFF -DZTX_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target ztx_fuzz_targets >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ztxfuzz.XXXXXX")
# The file targets write a small file on every run: in memory when possible.
fuzz_tmp=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && fuzz_tmp=/dev/shm
trap 'rm -rf "$scratch"' EXIT
mkdir -p build-fuzz/findings
status=0
for source in tests/fuzz/*_fuzz.cpp; do
  target=$(basename "$source" .cpp)
  name=${target%_fuzz}
  corpus=tests/fuzz/corpus/$name
  mkdir -p "$scratch/$name"
  log=build-fuzz/findings/$name.log
  # Every run opens a channel with a 64 KiB buffer: a small quarantine and no
  # fill of fresh blocks keep the file targets at thousands of runs a second.
  if TMPDIR=$fuzz_tmp ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=8:max_malloc_fill_size=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "build-fuzz/tests/fuzz/$target" -runs="$runs" -seed="$seed" -max_len=4096 -timeout=10 \
       -artifact_prefix=build-fuzz/findings/"$name"- "$scratch/$name" "$corpus" >"$log" 2>&1; then
    done_line=$(grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs)' "$log" | tail -1)
    echo "fuzz $name: no finding; $done_line"
  else
    echo "fuzz $name: FAILED (see $log)"
    tail -30 "$log"
    status=1
  fi
done
exit $status
