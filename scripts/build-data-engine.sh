#!/usr/bin/env bash
# Builds the engine's own data of the demo content:
#   SRC/Shaders/*.vs, *.fs                  ->  OUT/DataPC/Shaders/ (GLSL sources, copied)
#   ramps generated here                    ->  OUT/DataPC/Textures/FX/Gradient.tex, GradientDOF.tex
#   a glow strip generated here             ->  OUT/DataPC/Textures/ElectricRay.tex
# The engine does not start without the two gradients.
# Usage: build-data-engine.sh TOOL SRC OUT
set -euo pipefail
tool=${1:?halcyra-tool path}
src=${2:?source folder (data-src)}
out=${3:?output data root}

shaders=0
mkdir -p "$out/DataPC/Shaders"
for file in "$src"/Shaders/*.vs "$src"/Shaders/*.fs; do
    [ -f "$file" ] || continue
    cp "$file" "$out/DataPC/Shaders/"
    shaders=$((shaders + 1))
done
if [ "$shaders" -eq 0 ]; then
    echo "build-data-engine: no shader sources under $src/Shaders" >&2
    exit 1
fi

# A 256 x 1 grey ramp as an uncompressed 8-bit grey TGA, dark to bright from
# left to right.
write_ramp_tga() {
    local path=$1 i
    {
        printf '\000\000\003\000\000\000\000\000\000\000\000\000\000\001\001\000\010\000'
        for ((i = 0; i < 256; i++)); do
            printf "\\$(printf '%03o' "$i")"
        done
    } > "$path"
}

# An 8 x 16 RGBA TGA for electric rays: across the strip (rows) a white core
# fading through pale blue to transparent edges; along it (columns) constant.
write_glow_tga() {
    local path=$1 x y d a g
    {
        printf '\000\000\002\000\000\000\000\000\000\000\000\000\010\000\020\000\040\010'
        for ((y = 0; y < 16; y++)); do
            # distance from the middle in 1/16ths of the half width, squared falloff
            d=$(( (2 * y + 1 - 16) < 0 ? (16 - 2 * y - 1) : (2 * y + 1 - 16) ))
            a=$(( 255 * (16 - d) * (16 - d) / 256 ))
            g=$(( 160 + 95 * (16 - d) / 16 ))
            for ((x = 0; x < 8; x++)); do
                printf "\\$(printf '%03o' 255)\\$(printf '%03o' "$g")\\$(printf '%03o' "$g")\\$(printf '%03o' "$a")"
            done
        done
    } > "$path"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/DataPC/Textures/FX"
write_ramp_tga "$work/ramp.tga"
"$tool" tex from-image "$work/ramp.tga" "$out/DataPC/Textures/FX/Gradient.tex" --format rgba --clamp
# Depth of field: sharp near the focus (left), fully blurred far from it (right).
"$tool" tex from-image "$work/ramp.tga" "$out/DataPC/Textures/FX/GradientDOF.tex" --format rgba --clamp
write_glow_tga "$work/glow.tga"
"$tool" tex from-image "$work/glow.tga" "$out/DataPC/Textures/ElectricRay.tex" --format rgba
echo "build-data-engine: $shaders shader sources, 2 gradient textures, the electric-ray texture"
