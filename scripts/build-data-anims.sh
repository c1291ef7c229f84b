#!/usr/bin/env bash
# Builds the demo's animation clips and graphs; needs the models built first
# (the clips take their skeleton and link id from them):
#   SRC/anims/MODEL/NAME.txt  ->  OUT/DataPC/Anims/MODEL/NAME.anm  (skeleton of Models/MODEL.mdl)
#   SRC/animgraphs/NAME.ang   ->  OUT/DataPC/AnimGraphs/NAME.ang   (copied as is)
# Every graph is then loaded with the game's loader and checked against its
# model (Models/NAME.mdl): its clips must exist and fit that skeleton.
# Usage: build-data-anims.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

clips=0
for folder in "$src"/anims/*/; do
    [ -d "$folder" ] || continue
    model=$(basename "$folder")
    mdl="$out/DataPC/Models/$model.mdl"
    if [ ! -f "$mdl" ]; then
        echo "build-data-anims: $folder needs $mdl (build the models first)" >&2
        exit 1
    fi
    mkdir -p "$out/DataPC/Anims/$model"
    for recipe in "$folder"*.txt; do
        [ -f "$recipe" ] || continue
        "$tool" anim build "$recipe" "$out/DataPC/Anims/$model/$(basename "$recipe" .txt).anm" --model "$mdl"
        clips=$((clips + 1))
    done
done

graphs=0
if [ -d "$src/animgraphs" ]; then
    mkdir -p "$out/DataPC/AnimGraphs"
    for graph in "$src"/animgraphs/*.ang; do
        [ -f "$graph" ] || continue
        cp "$graph" "$out/DataPC/AnimGraphs/"
        "$tool" anim graph "$out" "AnimGraphs/$(basename "$graph")" > /dev/null
        graphs=$((graphs + 1))
    done
fi
echo "build-data-anims: $clips clips, $graphs graphs"
