#!/usr/bin/env bash
# Proves the layer-map check catches what it must and lets through what it may:
# the committed fixture trees first, then one tiny generated tree per table row.
#
#   usage: tests/layers/check-layers-test.sh [ROOT]   (ROOT: the repository)
set -uo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
check="$root/scripts/check-layers.sh"
fixture="$root/tests/layers/fixture"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs the check on a tree; sets output and status.
run_check() {
    output=$(bash "$check" "$1" 2>&1)
    status=$?
}

expect_line() {
    grep -qF -- "$2" <<<"$output" || fail "$1: no line '$2' in:"$'\n'"$output"
}

# --- Committed fixtures ---
# One upward include, one misplaced outside library and one unknown folder: each
# is listed with its file and line, and the count says three.
run_check "$fixture/violations"
[[ $status -eq 1 ]] || fail "violations fixture: exit $status, expected 1"
expect_line "violations fixture" 'engine/device/Device.cpp:2: engine/device may not include "engine/scene/Node.h" ('
expect_line "violations fixture" 'audio/Voice.cpp:2: audio may not include <GL/gl.h> (OpenGL:'
expect_line "violations fixture" 'gadgets/Gadget.cpp:1: gadgets holds sources (folder not in the layer map)'
expect_line "violations fixture" '3 layer map violations'

run_check "$fixture/clean"
sources=$(find "$fixture/clean" -type f | wc -l)
[[ $status -eq 0 ]] || fail "clean fixture: exit $status, expected 0:"$'\n'"$output"
expect_line "clean fixture" "layer map: $sources files checked"

# --- One rule per row ---
# Each row builds a tree holding FILE (a comment, then INCLUDE on line 2) and the
# empty files listed in ALSO, then expects EXPECT in the output ("clean" = exit 0).
#
# FILE | INCLUDE | ALSO | EXPECT
cases='
engine/textures/T.cpp | #include "engine/device/D.h" | engine/device/D.h | clean
engine/anim/A.cpp | #include "engine/draw2d/B.h" | engine/draw2d/B.h | engine/anim/A.cpp:2: engine/anim may not include "engine/draw2d/B.h" (
engine/scene/N.cpp | #include "engine/Engine.h" | engine/Engine.h | engine/scene/N.cpp:2: engine/scene may not include "engine/Engine.h" (
engine/Engine.cpp | #include "engine/models/M.h" | engine/models/M.h | clean
engine/newbie/X.cpp | #include "core/V.h" | core/V.h | engine/newbie/X.cpp:1: engine/newbie holds sources (folder not in the layer map)
engine/device/sub/X.cpp | #include "engine/device/D.h" | engine/device/D.h | clean
Main.cpp | #include "core/V.h" | core/V.h | Main.cpp:1: the repository root holds sources (folder not in the layer map)
game/world/W.cpp | #include "engine/scene/N.h" | engine/scene/N.h | clean
physics/P.cpp | #include "engine/scene/N.h" | engine/scene/N.h | physics/P.cpp:2: physics may not include "engine/scene/N.h" (
app/platform/W.cpp | #include "app/Shell.h" | app/Shell.h | app/platform/W.cpp:2: app/platform may not include "app/Shell.h" (
app/input/I.cpp | #include "app/platform/W.h" | app/platform/W.h | clean
app/settings/S.cpp | #include "app/Shell.h" | app/Shell.h | app/settings/S.cpp:2: app/settings may not include "app/Shell.h" (
tools/halcyra-tool/C.cpp | #include "app/settings/S.h" | app/settings/S.h | clean
tools/halcyra-tool/C.cpp | #include "app/Shell.h" | app/Shell.h | tools/halcyra-tool/C.cpp:2: tools may not include "app/Shell.h" (
core/C.cpp | #include "gadgets/G.h" | gadgets/G.h | core/C.cpp:2: core may not include "gadgets/G.h" (folder not in the layer map)
tests/app/T.cpp | #include "app/Shell.h" | app/Shell.h | clean
engine/scene/N.cpp | #include "N.h" | engine/scene/N.h | clean
engine/scene/N.cpp | #include "N.h" | N.h | engine/scene/N.cpp:2: engine/scene may not include "N.h" (folder not in the layer map)
engine/device/D.cpp | #include "../scene/N.h" | engine/scene/N.h | engine/device/D.cpp:2: engine/device may not include "../scene/N.h" (
engine/device/D.cpp |   #  include   "engine/scene/N.h" | engine/scene/N.h | engine/device/D.cpp:2: engine/device may not include "engine/scene/N.h" (
engine/device/D.cpp | #include <engine/scene/N.h> | engine/scene/N.h | engine/device/D.cpp:2: engine/device may not include <engine/scene/N.h> (
engine/scene/N.cpp | #include <engine/device/D.h> | engine/device/D.h | clean
tests/layers/fixture/physics/P.cpp | #include <btBulletDynamicsCommon.h> | - | clean
core/filesystem/F.cpp | #include <zlib.h> | - | clean
core/F.cpp | #include <zlib.h> | - | core/F.cpp:2: core may not include <zlib.h> (zlib:
tools/assetlib/audio/W.cpp | #include <vorbis/vorbisenc.h> | - | clean
tools/assetlib/W.cpp | #include <vorbis/vorbisenc.h> | - | tools/assetlib/W.cpp:2: tools may not include <vorbis/vorbisenc.h> (VorbisEncoder:
tests/audio/T.cpp | #include <vorbis/vorbisenc.h> | - | tests/audio/T.cpp:2: tests may not include <vorbis/vorbisenc.h> (VorbisEncoder:
ui/U.cpp | #include <btBulletDynamicsCommon.h> | - | ui/U.cpp:2: ui may not include <btBulletDynamicsCommon.h> (Bullet:
physics/P.cpp | #include <BulletCollision/CollisionShapes/btBoxShape.h> | - | clean
engine/scene/S.cpp | #include <GL/glew.h> | - | engine/scene/S.cpp:2: engine/scene may not include <GL/glew.h> (OpenGL:
tools/halcyra-tool/FontCommand.cpp | #include FT_FREETYPE_H | - | clean
engine/draw2d/Font.cpp | #include FT_FREETYPE_H | - | engine/draw2d/Font.cpp:2: engine/draw2d may not include FT_FREETYPE_H (FreeType:
engine/draw2d/Font.cpp | #include SOME_HEADER | - | engine/draw2d/Font.cpp:2: engine/draw2d may not include SOME_HEADER (outside library not in the layer map)
audio/A.cpp | #include <SDL2/SDL.h> | - | audio/A.cpp:2: audio may not include <SDL2/SDL.h> (outside library not in the layer map)
audio/A.cpp | #include <sys/stat.h> | - | clean
audio/A.cpp | #include <unordered_map> | - | clean
app/A.cpp | #include <gtest/gtest.h> | - | app/A.cpp:2: app may not include <gtest/gtest.h> (GoogleTest:
'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
row=0
while IFS='|' read -r file include also expect; do
    file=$(xargs <<<"$file")
    [[ -n $file ]] || continue
    row=$((row + 1))
    include=${include# }; include=${include% }
    expect=${expect# }
    tree="$work/$row"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// row %d\n%s\n' "$row" "$include" >"$tree/$file"
    for extra in $also; do
        [[ $extra == - ]] && continue
        mkdir -p "$tree/$(dirname "$extra")"
        : >"$tree/$extra"
    done
    run_check "$tree"
    if [[ $expect == clean ]]; then
        [[ $status -eq 0 ]] || fail "row $row ($file: $include): exit $status, expected 0:"$'\n'"$output"
    else
        [[ $status -eq 1 ]] || fail "row $row ($file: $include): exit $status, expected 1"
        expect_line "row $row" "$expect"
    fi
done <<<"$cases"

if [[ $failures -gt 0 ]]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "layer map check: fixtures and $row cases pass"
