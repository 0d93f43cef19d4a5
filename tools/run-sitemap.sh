#!/usr/bin/env bash
# Builds linkatlasbuilder and the debugger ztxdbg into build/, then runs the
# builder on a list of addresses.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: tools/run-sitemap.sh [LIST [FOLDER]]

Builds linkatlasbuilder and ztxdbg (in build/) and runs
  build/linkatlasbuilder -i LIST -o FOLDER
LIST    the list of addresses, one a line (default: examples/urllist.txt;
        - reads standard input)
FOLDER  where the sitemaps go (default: build/run); made when missing.
        Only sitemap files (sitemap.xml, sitemap2.xml, ...) are written there.

Installs only what building and running need (a C++ compiler, CMake, LZO
and zlib).
Exit status: the builder's (0 done, 3 a file problem, 9 too many addresses);
2 for wrong arguments, before anything is built.
TEXT
}

fail() { echo "run-sitemap: $1" >&2; echo "usage: tools/run-sitemap.sh [LIST [FOLDER]]  (--help for more)" >&2; exit "${2:-2}"; }

case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
(($# <= 2)) || fail "too many arguments"
for a in "$@"; do
  [[ $a == - || $a != -* ]] || fail "unknown option $a"
  [[ -n $a ]] || fail "an empty argument"
done

root=$(cd "$(dirname "$0")/.." && pwd)
list=${1:-$root/examples/urllist.txt}
folder=${2:-$root/build/run}
if [[ $list != - ]]; then
  [[ -e $list ]] || fail "no list at $list" 3
  [[ -f $list || -p $list ]] || fail "$list is not a file" 3
  [[ -r $list ]] || fail "$list cannot be read" 3
  list=$(realpath "$list")
fi
[[ ! -e $folder || -d $folder ]] || fail "$folder is not a folder" 3
folder=$(realpath -m "$folder")

cd "$root"
bash tools/install-deps.sh --run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTX_TESTS=OFF -DZTX_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target linkatlasbuilder ztxdbg >/dev/null
mkdir -p "$folder"
status=0
build/linkatlasbuilder -i "$list" -o "$folder" || status=$?
ls -l "$folder"/sitemap*.xml 2>/dev/null || true
exit $status
