#!/usr/bin/env bash
# Builds the demo's sound effects from their recipes (the music is rendered
# from scores by build-data-music.sh):
#   SRC/audio/Sounds/NAME.txt  ->  OUT/DataPC/Sounds/NAME.wav   (played as "Sounds/NAME.snd")
#   SRC/audio/Sounds/DIR/NAME.txt -> OUT/DataPC/Sounds/DIR/NAME.wav (the heroine's voice is "Sounds/VaelVoice/")
# Usage: build-data-audio.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
sounds=0
while IFS= read -r recipe; do
    rel=${recipe#"$src/audio/Sounds/"}
    mkdir -p "$out/DataPC/Sounds/$(dirname "$rel")"
    "$tool" sfx gen "$recipe" "$out/DataPC/Sounds/${rel%.txt}.wav"
    sounds=$((sounds + 1))
done < <(find "$src/audio/Sounds" -name '*.txt' -type f 2>/dev/null | sort)
if [ "$sounds" -eq 0 ]; then
    echo "build-data-audio: no recipes under $src/audio/Sounds" >&2
    exit 1
fi
echo "build-data-audio: $sounds sound effects"
