#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Voidreach 2 needs.
# Idempotent: does nothing (and says nothing) when everything is already there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries the program links
  zlib1g-dev libdeflate-dev libjpeg-dev libboost-dev
  # window, OpenGL context, events, input devices and message boxes
  libsdl2-dev
  # the font converter (tools/fontc) and the faces the bundled font is converted from
  libfreetype-dev fonts-dejavu-core
  # OpenAL's headers; the program loads libopenal1 (which this brings) at run time
  libopenal-dev
  # movie decoding
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  # OpenGL headers (the renderer loads its entry points from the context at run time)
  libgl-dev
  # tests that open a real window: a virtual X server and Mesa's software OpenGL (llvmpipe)
  xvfb xauth libgl1-mesa-dri
  # the display tests ask the X server for the program's windows (its client library)
  libxcb1-dev
  # tests that number reading ignores the process locale need a decimal-comma locale
  locales-all
  # the layer check
  python3
  # only the benchmarks compare against these
  libglm-dev libssl-dev lua5.1 libbullet-dev libjpeg-turbo-progs libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
