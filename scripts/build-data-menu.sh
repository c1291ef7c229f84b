#!/usr/bin/env bash
# Paints the main menu's pictures with `halcyra-tool picture` and copies its
# preload list:
#   SRC/gui/menu/MenuTitulo.txt, laurel.txt, BlackHole.txt  ->  OUT/DataPC/Textures/
#   SRC/gui/menu/Relics_over.txt                            ->  OUT/DataPC/Textures/GUI/
#   SRC/gui/menu/PrecargaMenu.txt                           ->  OUT/DataPC/
# Usage: build-data-menu.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
faces=${HALCYRA_FONT_DIR:-/usr/share/fonts/truetype/dejavu}

mkdir -p "$out/DataPC/Textures/GUI"
for name in MenuTitulo laurel BlackHole; do
    "$tool" picture "$src/gui/menu/$name.txt" "$out/DataPC/Textures/$name.tex" --font-dir "$faces"
done
"$tool" picture "$src/gui/menu/Relics_over.txt" "$out/DataPC/Textures/GUI/Relics_over.tex" --font-dir "$faces"
cp "$src/gui/menu/PrecargaMenu.txt" "$out/DataPC/PrecargaMenu.txt"
echo "build-data-menu: title, laurel, black hole, lit relic spoke, preload list"
