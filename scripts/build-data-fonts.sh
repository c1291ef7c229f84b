#!/usr/bin/env bash
# Bakes the demo content's bitmap fonts from the DejaVu faces of Debian's
# fonts-dejavu-core:
#   /usr/share/fonts/truetype/dejavu/*.ttf  ->  OUT/DataPC/Fonts/*.fnt
# Usage: build-data-fonts.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
faces=${HALCYRA_FONT_DIR:-/usr/share/fonts/truetype/dejavu}
: "$src"

for face in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSerif-Bold.ttf; do
    if [ ! -f "$faces/$face" ]; then
        echo "build-data-fonts: $faces/$face is missing (install fonts-dejavu-core)" >&2
        exit 1
    fi
done

mkdir -p "$out/DataPC/Fonts"
# name  face  pixel size
while read -r name face size; do
    "$tool" font bake "$faces/$face" "$size" "$out/DataPC/Fonts/$name.fnt"
done <<'LIST'
Arial16 DejaVuSans.ttf 16
Arial25 DejaVuSans.ttf 25
Fury DejaVuSerif-Bold.ttf 32
lithoB16 DejaVuSans-Bold.ttf 16
lithoB40 DejaVuSans-Bold.ttf 40
LIST
echo "build-data-fonts: 5 fonts"
