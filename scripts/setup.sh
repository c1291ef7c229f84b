#!/usr/bin/env bash
# Installs every Debian package Halcyra builds, tests or runs with. Idempotent:
# apt-get is only called when something is missing.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    zlib1g-dev
    libglfw3-dev libglew-dev libglu1-mesa-dev libgl-dev
    libdevil-dev
    libopenal-dev libvorbis-dev libogg-dev
    libbullet-dev
    libfreetype-dev fonts-dejavu-core
    fonts-ipafont-gothic
    libpng-dev libjpeg62-turbo-dev libsndfile1-dev libsamplerate0-dev
    libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
    xvfb xauth
    abcmidi libfluidsynth-dev timgm6mb-soundfont
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
