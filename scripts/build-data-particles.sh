#!/usr/bin/env bash
# Builds the particle effects of the demo content:
#   SRC/particles/*.ps                 ->  OUT/DataPC/ParticleSystems/ (definition text, copied)
#   sprites drawn by the tool          ->  OUT/DataPC/Textures/Particles/*.tex
# Every system is checked with "particles info" on the way, so a file the game
# would refuse stops the build.
# Usage: build-data-particles.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

mkdir -p "$out/DataPC/ParticleSystems" "$out/DataPC/Textures/Particles"
# name  sprite  cell size  grid (variants)
while read -r name sprite size columns rows; do
    "$tool" particles sprite "$sprite" "$out/DataPC/Textures/Particles/$name.tex" --size "$size" --grid "$columns" "$rows"
done <<'SPRITES'
Dot     dot     64  1 1
Spark   spark   64  2 2
Smoke   smoke   64  2 2
Flame   flame   64  2 2
Feather feather 64  2 2
Streak  streak  64  1 1
Ring    ring    64  1 1
SPRITES

systems=0
for file in "$src"/particles/*.ps; do
    [ -f "$file" ] || continue
    "$tool" particles info "$file" > /dev/null
    cp "$file" "$out/DataPC/ParticleSystems/"
    systems=$((systems + 1))
done
echo "build-data-particles: $systems particle systems, 7 sprite textures"
