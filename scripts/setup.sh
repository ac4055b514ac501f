#!/usr/bin/env bash
# Installs what building and testing Flarewave needs on Debian 12, when it is missing.
set -euo pipefail

packages=(cmake ninja-build g++ g++-multilib pkg-config qt6-base-dev libgl-dev
          libluajit-5.1-dev libpugixml-dev liblo-dev libasound2-dev libsndfile1-dev libgtest-dev libgmock-dev libbenchmark-dev
          ola libola-dev iproute2 util-linux trayer desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin xvfb xauth xdotool x11-utils openbox wmctrl x11-xserver-utils imagemagick python3 tesseract-ocr clang libclang-rt-14-dev
          mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 dpkg-dev xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The OLA daemon only serves the network output tests, inside a namespace of their own: it must
# not run as a system service, or it would talk Art-Net on the real network.
if command -v systemctl >/dev/null && [ -d /run/systemd/system ] && systemctl is-enabled olad >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo systemctl disable --now olad >/dev/null 2>&1 || true
fi
