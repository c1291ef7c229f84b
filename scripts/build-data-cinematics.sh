#!/usr/bin/env bash
# Builds the cinematic films of the demo content:
#   SRC/cinematics/stills/NAME.txt  ->  OUT/DataPC/Textures/Cinematics/NAME.tex (painted from the recipe)
#   SRC/cinematics/NAME.cin         ->  OUT/DataPC/Cinematics/NAME.cin and NAMEJapan.cin
# The game loads the files ending in "Japan.cin" for the Japanese language;
# the same films serve it, their texts come from its own text folder.
# Every film is checked with "cin info" against the built data.
# Usage: build-data-cinematics.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
stills=0
films=0
mkdir -p "$out/DataPC/Textures/Cinematics" "$out/DataPC/Cinematics"
for recipe in "$src"/cinematics/stills/*.txt; do
    [ -f "$recipe" ] || continue
    "$tool" picture "$recipe" "$out/DataPC/Textures/Cinematics/$(basename "$recipe" .txt).tex"
    stills=$((stills + 1))
done
for film in "$src"/cinematics/*.cin; do
    [ -f "$film" ] || continue
    name=$(basename "$film" .cin)
    cp "$film" "$out/DataPC/Cinematics/$name.cin"
    cp "$film" "$out/DataPC/Cinematics/${name}Japan.cin"
    # The music fragment runs before this one (it is late in build-data.sh): every piece must be there.
    report=$("$tool" cin info --data "$out" "$film")
    if grep -q '"playable": false' <<< "$report"; then
        echo "build-data-cinematics: $film names music the game cannot play" >&2
        exit 1
    fi
    films=$((films + 1))
done
if [ "$stills" -eq 0 ] || [ "$films" -eq 0 ]; then
    echo "build-data-cinematics: no stills or films under $src/cinematics" >&2
    exit 1
fi
echo "build-data-cinematics: $stills stills, $films films"
