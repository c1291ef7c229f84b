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
lithoB16 DejaVuSans-Bold.ttf 16
lithoB40 DejaVuSans-Bold.ttf 40
LIST

# Fury is the one font of the Japanese language, drawn from IPA Gothic
# (fonts-ipafont-gothic) so that kana, kanji and Latin letters match; DejaVu
# fills in the Latin letters it lacks. Of the Japanese characters it holds
# only those the Japanese texts use, so its pages stay few. 24 pixels keeps a
# line of 22 characters inside the films' 640-unit canvas.
cjk=${HALCYRA_CJK_FONT:-/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf}
if [ ! -f "$cjk" ]; then
    echo "build-data-fonts: $cjk is missing (install fonts-ipafont-gothic)" >&2
    exit 1
fi
latin=32-126,160-255,0x104-0x107,0x10C-0x10F,0x118-0x11B,0x141-0x144,0x147-0x148,0x158-0x15B,0x160-0x161,0x164-0x165,0x16E-0x16F,0x179-0x17E
japanese=$(cat "$src"/text/Japanese/*.txt | iconv -f UTF-8 -t UTF-32LE | od -An -v -tu4 | tr -s ' ' '\n' |
    awk '$1 > 255' | sort -nu | paste -sd, -)
"$tool" font bake "$cjk" 24 "$out/DataPC/Fonts/Fury.fnt" --chars "$latin${japanese:+,$japanese}" \
    --fallback "$faces/DejaVuSans-Bold.ttf"
echo "build-data-fonts: 5 fonts"
