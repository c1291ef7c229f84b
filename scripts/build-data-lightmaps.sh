#!/usr/bin/env bash
# Bakes the lightmap atlases of every level the levels step copied:
#   OUT/DataPC/Levels/E1/L1.txt  ->  OUT/DataPC/Textures/Lightmaps/Lightmap_L1_<n>.tex
# where the loader looks for them. Draft quality keeps `make data` quick;
#   HALCYRA_LIGHTMAP_QUALITY=final make data
# bakes the shipping quality. A level without a shadow-casting sun gets no
# atlases (the game loads it without lightmaps). Runs after the levels step
# (see build-data.sh): it reads the copied levels and the built models.
# Usage: build-data-lightmaps.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
out=${3:?output data root}
quality=${HALCYRA_LIGHTMAP_QUALITY:-draft}

[ -d "$out/DataPC/Levels" ] || exit 0
levels=0
while IFS= read -r level; do
    start=$(date +%s%N)
    "$tool" lightmap bake "$level" --data "$out" --quality "$quality" > /dev/null
    ms=$((($(date +%s%N) - start) / 1000000))
    printf 'build-data-lightmaps: %s (%s) %d.%03d s\n' "${level#"$out/DataPC/"}" "$quality" $((ms / 1000)) $((ms % 1000))
    levels=$((levels + 1))
done < <(find "$out/DataPC/Levels" -name '*.txt' -type f | sort)
echo "build-data-lightmaps: $levels levels"
