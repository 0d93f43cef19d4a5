#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, only when missing:
# Debian packages (apt-get update runs only if something is missing) and the
# npm "sitemap" package (its XML schema checks the sitemap files; its command
# is the benchmark's reference), kept in .deps/ inside the checkout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libssl-dev
          libxml2-utils libmath-random-isaac-perl liblzo2-dev libpng-dev
          libjpeg62-turbo-dev zlib1g-dev libsdl2-dev libgl-dev libgl1-mesa-dri
          nodejs npm xvfb xdotool libx11-6 python3 time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A machine may carry its own Node.js outside Debian's packages: keep it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

npm_dir="$root/.deps/npm"
if [[ ! -f "$npm_dir/node_modules/sitemap/schema/sitemap.xsd" ]]; then
  echo "install-deps: installing npm sitemap@9 into .deps/npm"
  mkdir -p "$npm_dir"
  (cd "$npm_dir" && npm install --silent --no-audit --no-fund --prefix "$npm_dir" sitemap@9 >/dev/null)
fi
