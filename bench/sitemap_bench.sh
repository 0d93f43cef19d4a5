#!/usr/bin/env bash
# Sitemap builder speed, measured in one run on the same generated list:
#   - the npm "sitemap" command-line tool, version 9, reading the list from stdin;
#   - sitemap_baseline: one buffered stream in, one buffered stream out, same bytes;
#   - linkatlasbuilder.
# Every address carries "http://", so all three do the same work. Each tool runs
# RUNS times (default 3); the best wall time counts. Prints the times, the ratios
# and linkatlasbuilder's peak memory.
#
# With --gzip it measures compressed output instead:
#   - the npm tool with its --gzip option;
#   - linkatlasbuilder, then "gzip -6" of the files it wrote (the same
#     compression level as the builder's), timed together;
#   - linkatlasbuilder --gzip.
# and checks that gzip -d gives back exactly the plain run's files.
#
#   bench/sitemap_bench.sh [--gzip] [ADDRESSES] [RUNS]     (default 1000000 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gzip_run=0
if [[ ${1:-} == --gzip ]]; then gzip_run=1; shift; fi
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

if ((gzip_run)); then
  mkdir -p "$work/gz" "$work/plaingz"
  cp build/linkatlasbuilder "$work/gz/"
  cp build/linkatlasbuilder "$work/plaingz/"
  t_npm=$(best_time npm sh -c "'$npm_tool' --gzip < '$work/urllist.txt' > '$work/npm/sitemap.xml.gz'")
  t_plain=$(cd "$work/plaingz" && best_time plaingz sh -c "./linkatlasbuilder -q -i '$work/urllist.txt' && gzip -6 -f sitemap*.xml")
  t_gz=$(cd "$work/gz" && best_time gz ./linkatlasbuilder -q --gzip -i "$work/urllist.txt")
  # Both compressed sets must hold the bytes of a plain run.
  (cd "$work/ztx" && ./linkatlasbuilder -q)
  for f in "$work"/ztx/sitemap*.xml; do
    name=$(basename "$f")
    gzip -d -c "$work/gz/$name.gz" | cmp -s - "$f" || { echo "linkatlasbuilder --gzip differs: $name.gz"; exit 1; }
    gzip -d -c "$work/plaingz/$name.gz" | cmp -s - "$f" || { echo "plain + gzip differs: $name.gz"; exit 1; }
  done
  files=$(ls "$work"/gz/sitemap*.xml.gz | wc -l)
  printf 'addresses              %d (%d compressed sitemap files)\n' "$count" "$files"
  printf 'npm sitemap 9 --gzip             %8.2f s  (%d KiB)\n' "$t_npm" $(( $(stat -c %s "$work/npm/sitemap.xml.gz") / 1024 ))
  printf 'linkatlasbuilder + gzip -6       %8.2f s  (%d KiB)\n' "$t_plain" $(( $(cat "$work"/plaingz/*.gz | wc -c) / 1024 ))
  printf 'linkatlasbuilder --gzip          %8.2f s  (%d KiB)   peak memory %d MiB\n' "$t_gz" \
    $(( $(cat "$work"/gz/*.gz | wc -c) / 1024 )) $(( $(cat "$work/gz.rss") / 1024 ))
  awk -v n="$t_npm" -v p="$t_plain" -v z="$t_gz" 'BEGIN {
    printf "npm / linkatlasbuilder --gzip           %6.2fx  (reach: at least 5x)\n", n / z;
    printf "linkatlasbuilder --gzip / plain + gzip  %6.2fx  (reach: at most 1.1x)\n", z / p }'
  exit 0
fi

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
