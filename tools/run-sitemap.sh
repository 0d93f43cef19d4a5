#!/usr/bin/env bash
# Builds linkatlasbuilder and runs it on a list of addresses.
#   tools/run-sitemap.sh [LIST] [OUTDIR]
# LIST defaults to examples/urllist.txt, OUTDIR to build/run. The program reads
# urllist.txt from its own folder and writes its sitemaps there, so the
# executable and the list are placed together in OUTDIR first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=$(realpath "${1:-$root/examples/urllist.txt}")
out=$(realpath -m "${2:-$root/build/run}")
cd "$root"
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target linkatlasbuilder
mkdir -p "$out"
cp build/linkatlasbuilder "$out/"
[[ "$list" == "$out/urllist.txt" ]] || cp "$list" "$out/urllist.txt"
status=0
"$out/linkatlasbuilder" || status=$?
ls -l "$out"/sitemap*.xml 2>/dev/null || true
exit $status
