#!/usr/bin/env bash
# Builds the demo data root from data-src/ with halcyra-tool:
#   data-src/DataPC/...        copied as loose files into OUT/DataPC/
#   data-src/packs/NAME/...    packed into OUT/DataPC/NAME.pak
#   scripts/build-data-*.sh    each converts its own sources into OUT/
# OUT is rebuilt from scratch every time, so it never holds stale files.
set -euo pipefail
tool=${1:?halcyra-tool}
src=${2:?data-src folder}
out=${3:?output data root}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out/DataPC" "$out/content2" "$out/DataEXT"

if [ -d "$src/DataPC" ]; then
    cp -R "$src/DataPC/." "$out/DataPC/"
fi
if [ -d "$src/packs" ]; then
    for pack in "$src"/packs/*/; do
        [ -d "$pack" ] || continue
        name=$(basename "$pack")
        "$tool" pak create "$out/DataPC/$name.pak" "$pack" --method zlib
    done
fi
# Fragments run in name order, except the ones listed in late: they read what
# the others build (the animation clips take their skeletons from the models, the
# level lint looks up the models the levels name, the films check the music pieces they name).
late="build-data-anims.sh build-data-levels.sh build-data-cinematics.sh"
late="$late build-data-lightmaps.sh" # bakes the levels the levels step copied
for step in "$here"/build-data-*.sh; do
    [ -e "$step" ] || continue
    case " $late " in *" $(basename "$step") "*) continue ;; esac
    bash "$step" "$tool" "$src" "$out"
done
for name in $late; do
    if [ -e "$here/$name" ]; then
        bash "$here/$name" "$tool" "$src" "$out"
    fi
done
echo "data: built $out"
