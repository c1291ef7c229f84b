#!/usr/bin/env bash
# Builds the demo's sound effects from their recipes (the music is rendered
# from scores by build-data-music.sh):
#   SRC/audio/Sounds/NAME.txt  ->  OUT/DataPC/Sounds/NAME.wav   (played as "Sounds/NAME.snd")
# Usage: build-data-audio.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
sounds=0
for recipe in "$src"/audio/Sounds/*.txt; do
    [ -f "$recipe" ] || continue
    "$tool" sfx gen "$recipe" "$out/DataPC/Sounds/$(basename "$recipe" .txt).wav"
    sounds=$((sounds + 1))
done
if [ "$sounds" -eq 0 ]; then
    echo "build-data-audio: no recipes under $src/audio/Sounds" >&2
    exit 1
fi
echo "build-data-audio: $sounds sound effects"
