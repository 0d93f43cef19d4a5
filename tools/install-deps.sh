#!/usr/bin/env bash
# Installs what is missing, nothing else (apt-get update runs only when a
# Debian package is missing):
#   tools/install-deps.sh --run   what building and running the programs need:
#                                 a C++ compiler, CMake and the libraries
#                                 (LZO, libpng, libjpeg, zlib, SDL2, OpenGL,
#                                 libmpv for music and movies)
#   tools/install-deps.sh         everything the tests and benchmarks need too:
#                                 GoogleTest, OpenSSL, xmllint, Perl's ISAAC,
#                                 ImageMagick (the image tests' oracle),
#                                 nginx, Python, curl and iproute2 (the network tests' servers
#                                 and oracles, the download benchmark's reference),
#                                 Node.js and the
#                                 npm "sitemap" package in .deps/ (its XML schema
#                                 checks the sitemap files; its command is the
#                                 benchmark's reference), and the Boost Graph
#                                 Library (the path benchmark's reference), sox (makes the
#                                 sound tests' WAV files and decodes them as their oracle), GLM
#                                 (the 3D tests' independent matrices), ffmpeg (makes the
#                                 movies of the movie tests and the movie example)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

run_packages=(build-essential cmake pkg-config liblzo2-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
              libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dri libmpv-dev)
test_packages=(libgtest-dev libgmock-dev libssl-dev libxml2-utils libmath-random-isaac-perl
               imagemagick nodejs npm xvfb xdotool libx11-6 python3 time
               clang libclang-rt-14-dev nginx-light curl iproute2
               libboost-graph-dev sox libglm-dev ffmpeg)

case "${1:-}" in
  --run) packages=("${run_packages[@]}"); with_npm=0 ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}"); with_npm=1 ;;
  *) echo "usage: tools/install-deps.sh [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A machine may carry its own Node.js outside Debian's packages: keep it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]+"${missing[@]}"}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

((with_npm)) || exit 0
npm_dir="$root/.deps/npm"
if [[ ! -f "$npm_dir/node_modules/sitemap/schema/sitemap.xsd" ]]; then
  echo "install-deps: installing npm sitemap@9 into .deps/npm"
  mkdir -p "$npm_dir"
  (cd "$npm_dir" && npm install --silent --no-audit --no-fund --prefix "$npm_dir" sitemap@9 >/dev/null)
fi
