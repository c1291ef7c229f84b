#!/usr/bin/env bash
# Builds the demo's models and their procedural textures from recipes:
#   SRC/models/NAME.txt  ->  OUT/DataPC/Models/NAME.mdl
#                            OUT/DataPC/Textures/... (the recipe's IMAGES)
# One treasure model serves all twenty treasure ids: TesoroB to TesoroT are
# copies of TesoroA. Models/Error.mdl is required: the game falls back on it
# whenever a model cannot be loaded.
# Usage: build-data-models.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

models=0
mkdir -p "$out/DataPC/Models"
for recipe in "$src"/models/*.txt; do
    [ -f "$recipe" ] || continue
    "$tool" model build "$recipe" "$out/DataPC/Models/$(basename "$recipe" .txt).mdl" --textures "$out/DataPC"
    models=$((models + 1))
done
if [ ! -f "$out/DataPC/Models/Error.mdl" ]; then
    echo "build-data-models: no Error recipe under $src/models (the game's fallback model)" >&2
    exit 1
fi
if [ -f "$out/DataPC/Models/TesoroA.mdl" ]; then
    for id in B C D E F G H I J K L M N O P Q R S T; do
        cp "$out/DataPC/Models/TesoroA.mdl" "$out/DataPC/Models/Tesoro$id.mdl"
    done
fi
echo "build-data-models: $models models"
