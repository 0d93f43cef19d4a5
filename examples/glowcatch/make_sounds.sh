#!/usr/bin/env bash
# make_sounds.sh - makes the sound effects of the glowcatch example with sox:
# 22050 Hz, 16-bit, mono WAV files in the folder given as argument. Each effect
# has a main tone of its own (start 660 Hz, catch 1320 Hz, hit 196 Hz, game
# over 330 Hz), so a test can tell them apart in the captured output; and the
# music, a 4.5 s plucked tune the game loops.
set -euo pipefail
out=${1:?usage: make_sounds.sh OUTPUT_FOLDER}
mkdir -p "$out"
fmt=(-r 22050 -b 16 -c 1)
# A rising two-note call when a round starts.
sox -n "${fmt[@]}" "$out/start.wav" synth 0.1 sine 440 : synth 0.18 sine 660 fade 0 0.18 0.08 vol 0.7
# A short bright chime for a caught orb.
sox -n "${fmt[@]}" "$out/catch.wav" synth 0.14 sine 1320 fade 0 0.14 0.1 vol 0.6
# A dull knock for a rock on the cart.
sox -n "${fmt[@]}" "$out/hit.wav" synth 0.3 square 196 fade 0 0.3 0.25 vol 0.5
# A slow falling tone at the end of the game.
sox -n "${fmt[@]}" "$out/over.wav" synth 0.25 sine 440 : synth 0.5 sine 330 fade 0 0.5 0.3 vol 0.6
# The music: sixteen plucked notes, 0.28 s each, quieter than the effects. Its
# notes keep their first harmonics away from the effects' main tones.
tune=()
for note in C#4 F#4 G#4 F#4 A#4 G#4 F#4 C#4 B3 C#4 F#4 C#5 A#4 G#4 F#4 C#4; do
  ((${#tune[@]})) && tune+=(:)
  tune+=(synth 0.28 pluck "$note" vol 0.25)
done
sox -n "${fmt[@]}" "$out/tune.wav" "${tune[@]}"
