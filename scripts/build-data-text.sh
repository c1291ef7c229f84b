#!/usr/bin/env bash
# Builds the localised text files of the demo content:
#   SRC/text/<Language>/<File>.txt (UTF-8)  ->  OUT/DataPC/Text/<Language>/<File>.txt (UTF-16 LE)
# Usage: build-data-text.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}
count=0
for file in "$src"/text/*/*.txt; do
    [ -f "$file" ] || continue
    language=$(basename "$(dirname "$file")")
    "$tool" text build "$file" "$out/DataPC/Text/$language/$(basename "$file")"
    count=$((count + 1))
done
if [ "$count" -eq 0 ]; then
    echo "build-data-text: no text sources under $src/text" >&2
    exit 1
fi
echo "build-data-text: $count text files"
