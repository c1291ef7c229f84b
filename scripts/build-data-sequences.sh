#!/usr/bin/env bash
# Paints the pictures of the level scenes' furniture with `halcyra-tool picture`:
#   SRC/gui/sequences/ButtonA.txt  ->  OUT/DataPC/Textures/GUI/ButtonA.tex (the dialog's "continue" button)
# The bars and the message box use Textures/Negro.tex, painted by build-data-gui.sh.
# Usage: build-data-sequences.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

gui="$out/DataPC/Textures/GUI"
mkdir -p "$gui"
"$tool" picture "$src/gui/sequences/ButtonA.txt" "$gui/ButtonA.tex"
echo "build-data-sequences: continue button"
