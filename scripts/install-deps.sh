#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing, benchmarking and the Kiosk demo need
# (xdotool and Xlib drive the Kiosk's end-to-end tests, imagemagick takes the demo's screenshots,
# mate-backgrounds brings the demo's photographs, and the JPEG library's headers let a fuzz target
# check our cleaned JPEG files against the library that FreeImage decodes them with).
# Packages already present are skipped; apt-get update runs once, and only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libglew-dev libfreeimage-dev libjpeg-dev libfltk1.3-dev libstb-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  clang libclang-rt-14-dev
  xdotool imagemagick mate-backgrounds libx11-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
