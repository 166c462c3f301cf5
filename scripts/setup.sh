#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quillhaven needs.
# Does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  libgl-dev libvulkan-dev libxkbcommon-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-shape0-dev libxcb-shm0-dev libxcb-xinput-dev libxcb-xtest0-dev
  libxcb-xfixes0-dev
  dbus dbus-x11 xvfb xauth xcompmgr openbox x11-utils
  fonts-dejavu-core openssl ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
