#!/usr/bin/env bash
# Installs what the build, the tests and the tools need on Debian 12.
# Runs apt-get update only when something is missing; non-interactive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  clang-format clang-tidy
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libpugixml-dev zlib1g-dev libpng-dev
  librsvg2-dev libcairo2-dev libmp3lame-dev libmpg123-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  fonts-vlgothic fonts-mplus
  xvfb xauth xdotool
  libgl1-mesa-dri libglx-mesa0
  python3 python3-matplotlib python3-numpy python3-pil
  emscripten node-acorn dpkg-dev fonttools chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
