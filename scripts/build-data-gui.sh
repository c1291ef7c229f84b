#!/usr/bin/env bash
# Paints the interface pictures of the demo content with `halcyra-tool picture`:
#   SRC/gui/BrannixLogo.txt, kestrellogo.txt  ->  OUT/DataPC/Textures/GUI/ (the boot logos)
#   SRC/gui/CursorFull.txt, Relics.txt        ->  OUT/DataPC/Textures/GUI/ (cursor, loading spoke)
#   SRC/gui/Negro.txt                         ->  OUT/DataPC/Textures/Negro.tex
#   SRC/gui/hud/*.txt                         ->  OUT/DataPC/Textures/GUI/ (hearts, wings, fatigue bar)
#   SRC/gui/splash.txt, one per language      ->  OUT/DataPC/Textures/GUI/splash_{en,ge,fr,es,it}.tex
# Usage: build-data-gui.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
faces=${HALCYRA_FONT_DIR:-/usr/share/fonts/truetype/dejavu}

gui="$out/DataPC/Textures/GUI"
mkdir -p "$gui"
for name in BrannixLogo kestrellogo CursorFull Relics; do
    "$tool" picture "$src/gui/$name.txt" "$gui/$name.tex" --font-dir "$faces"
done
"$tool" picture "$src/gui/Negro.txt" "$out/DataPC/Textures/Negro.tex"
hud=0
for recipe in "$src"/gui/hud/*.txt; do
    "$tool" picture "$recipe" "$gui/$(basename "$recipe" .txt).tex" --font-dir "$faces"
    hud=$((hud + 1))
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# suffix  line of thanks
while IFS='|' read -r suffix line; do
    sed "s/@TAGLINE@/$line/" "$src/gui/splash.txt" > "$work/splash_$suffix.txt"
    "$tool" picture "$work/splash_$suffix.txt" "$gui/splash_$suffix.tex" --font-dir "$faces"
done <<'LIST'
en|Thank you for playing
ge|Danke fürs Spielen
fr|Merci d'avoir joué
es|Gracias por jugar
it|Grazie per aver giocato
LIST
echo "build-data-gui: 2 logos, 5 splash pictures, cursor, loading spoke, black, $hud display pictures"
