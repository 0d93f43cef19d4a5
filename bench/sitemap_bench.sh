#!/usr/bin/env bash
# Sitemap builder speed, measured in one run on the same generated list:
#   - the npm "sitemap" command-line tool, version 9, reading the list from stdin;
#   - sitemap_baseline: one buffered stream in, one buffered stream out, same bytes;
#   - linkatlasbuilder.
# Every address carries "http://", so all three do the same work. Each tool runs
# RUNS times (default 3); the best wall time counts. Prints the times, the ratios
# and linkatlasbuilder's peak memory.
#
#   bench/sitemap_bench.sh [ADDRESSES] [RUNS]     (default 1000000 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-1000000}
runs=${2:-3}
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTX_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)" --target linkatlasbuilder sitemap_baseline >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/ztxbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ztx" "$work/base" "$work/npm"
awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "http://www.site%d.example/section/%d/page-%d.html\n", i % 97, i % 1013, i }' \
  > "$work/urllist.txt"
cp build/linkatlasbuilder "$work/ztx/"
cp build/bench/sitemap_baseline "$work/base/"
cp "$work/urllist.txt" "$work/ztx/"
cp "$work/urllist.txt" "$work/base/"
npm_tool="$root/.deps/npm/node_modules/.bin/sitemap"

# best_time NAME COMMAND... : best wall seconds of $runs runs; peak RSS (KiB) of the best run in $work/NAME.rss
best_time() {
  local name=$1; shift
  local best="" rss=""
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@" >/dev/null 2>"$work/$name.err" || {
      echo "$name failed:"; cat "$work/$name.err"; exit 1; }
    read -r t m < "$work/$name.time"
    if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; rss=$m; fi
  done
  echo "$rss" > "$work/$name.rss"
  echo "$best"
}

t_npm=$(best_time npm sh -c "'$npm_tool' < '$work/urllist.txt' > '$work/npm/sitemap.xml'")
t_base=$(cd "$work/base" && best_time base ./sitemap_baseline)
t_ztx=$(best_time ztx "$work/ztx/linkatlasbuilder")

# The baseline must write exactly what linkatlasbuilder writes.
for f in "$work"/ztx/sitemap*.xml; do cmp -s "$f" "$work/base/$(basename "$f")" || { echo "baseline output differs: $(basename "$f")"; exit 1; }; done

files=$(ls "$work"/ztx/sitemap*.xml | wc -l)
printf 'addresses              %d (%d sitemap files)\n' "$count" "$files"
printf 'npm sitemap 9          %8.2f s\n' "$t_npm"
printf 'C++ baseline           %8.2f s\n' "$t_base"
printf 'linkatlasbuilder       %8.2f s   peak memory %d MiB\n' "$t_ztx" $(( $(cat "$work/ztx.rss") / 1024 ))
awk -v n="$t_npm" -v b="$t_base" -v z="$t_ztx" 'BEGIN {
  printf "npm / linkatlasbuilder       %6.2fx  (reach: at least 5x)\n", n / z;
  printf "linkatlasbuilder / baseline  %6.2fx  (reach: at most 1.3x)\n", z / b }'
