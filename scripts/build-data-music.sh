#!/usr/bin/env bash
# Renders the demo's music from its scores (ABC notation, one tune per file)
# through abc2midi and the General MIDI soundfont, each as a seamless loop:
#   SRC/audio/scores/NAME.abc  ->  OUT/DataPC/Musics/NAME.ogg
# Scores render two at a time (HALCYRA_MUSIC_JOBS); the soundfont can be
# changed with HALCYRA_SOUNDFONT.
# Usage: build-data-music.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
jobs=${HALCYRA_MUSIC_JOBS:-2}
soundfont=${HALCYRA_SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}

scores=("$src"/audio/scores/*.abc)
if [ ! -f "${scores[0]}" ]; then
    echo "build-data-music: no scores under $src/audio/scores" >&2
    exit 1
fi
mkdir -p "$out/DataPC/Musics"
running=0
failed=0
for score in "${scores[@]}"; do
    "$tool" music render "$score" "$out/DataPC/Musics/$(basename "$score" .abc).ogg" \
        --soundfont "$soundfont" --loop &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
    echo "build-data-music: a score did not render (see above)" >&2
    exit 1
fi
echo "build-data-music: ${#scores[@]} music tracks"
