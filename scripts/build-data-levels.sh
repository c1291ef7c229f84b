#!/usr/bin/env bash
# Copies the demo's levels and lints each one against the built data:
#   SRC/levels/E1/L1.txt  ->  OUT/DataPC/Levels/E1/L1.txt
# A lint error fails the build: a level that names a missing model or holds
# an unknown key would otherwise load quietly with the error model or defaults.
# It runs after the models are built (see build-data.sh).
# Usage: build-data-levels.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

[ -d "$src/levels" ] || exit 0
levels=0
failed=0
while IFS= read -r level; do
    rel=${level#"$src/levels/"}
    mkdir -p "$out/DataPC/Levels/$(dirname "$rel")"
    cp "$level" "$out/DataPC/Levels/$rel"
    if ! "$tool" level lint "$out/DataPC/Levels/$rel" --data "$out"; then
        failed=$((failed + 1))
    fi
    levels=$((levels + 1))
done < <(find "$src/levels" -name '*.txt' -type f | sort)
if [ "$failed" -ne 0 ]; then
    echo "build-data-levels: $failed of $levels levels have lint errors" >&2
    exit 1
fi
echo "build-data-levels: $levels levels"
