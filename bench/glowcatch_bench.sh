#!/usr/bin/env bash
# The game example's figures, on llvmpipe under a private Xvfb (1024x768x24):
#   - frame time of its busiest scene (every orb, rock and spark in flight, all
#     drawn, moved and tested for collisions) over N frames (default 600),
#     unpaced, mean and worst, against the 16.7 ms of a 60 fps frame; the
#     baseline is an empty frame (clear and present) of the same program in the
#     same run;
#   - start-up time from launch to the first presented frame of the game, the
#     one-file build (media unpacked from its own executable, decoded and
#     uploaded), against the same program without media (nothing to load).
# Each figure is the median of RUNS runs (default 5).
#
#   bench/glowcatch_bench.sh [FRAMES] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-600}
runs=${2:-5}
cd "$root"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target glowcatch_game >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/glowbench.XXXXXX")
xvfb_pid=""
cleanup() {
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "glowcatch_bench: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER= SDL_AUDIODRIVER=dummy TMPDIR="$work"
cp build/glowcatch "$work/glowcatch"
cp build/example_glowcatch "$work/bare"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# frame_figures MODE: "mean worst over" medians over the runs (over: frames above 16.7 ms).
frame_figures() {
  local means=() worsts=() overs=()
  for _ in $(seq "$runs"); do
    line=$("$work/glowcatch" "bench=$1" | grep '^bench ')
    means+=("$(sed -E 's/.*mean=([0-9.]+).*/\1/' <<<"$line")")
    worsts+=("$(sed -E 's/.*worst=([0-9.]+).*/\1/' <<<"$line")")
    overs+=("$(sed -E 's/.*over=([0-9]+).*/\1/' <<<"$line")")
  done
  echo "$(printf '%s\n' "${means[@]}" | median) $(printf '%s\n' "${worsts[@]}" | median) $(printf '%s\n' "${overs[@]}" | median)"
}

# start_ms PROGRAM: milliseconds from launch to its "shown" line (first frame presented).
start_ms() {
  local out=$work/start.out
  local t0 t1
  : >"$out"
  t0=$(date +%s%N)
  "$1" trace >"$out" 2>&1 &
  local pid=$!
  until grep -q '^shown ' "$out"; do
    kill -0 "$pid" 2>/dev/null || { echo "glowcatch_bench: $1 ended early" >&2; exit 1; }
    sleep 0.002
  done
  t1=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo $(((t1 - t0) / 1000000))
}

read -r busy_mean busy_worst busy_over < <(frame_figures "$frames")
read -r empty_mean empty_worst _ < <(frame_figures empty)
echo "busiest scene, $frames frames: mean $busy_mean ms, worst $busy_worst ms, $busy_over frames over 16.7 ms (mean $(awk -v m="$busy_mean" 'BEGIN { printf "%.0f", 100 * m / 16.667 }') % of the budget)"
echo "empty frame: mean $empty_mean ms, worst $empty_worst ms; busiest / empty $(awk -v a="$busy_mean" -v b="$empty_mean" 'BEGIN { printf "%.2f", a / b }')x"

game=() bare=()
for _ in $(seq "$runs"); do
  game+=("$(start_ms "$work/glowcatch")")
  bare+=("$(start_ms "$work/bare")")
done
g=$(printf '%s\n' "${game[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
echo "start-up to the first presented frame: game $g ms, without media $b ms ($(awk -v a="$g" -v b="$b" 'BEGIN { printf "%.2f", a / b }')x)"
