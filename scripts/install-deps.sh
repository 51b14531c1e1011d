#!/usr/bin/env bash
# Installs every package needed to build, run and test the reader on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config clang-format ccache
  qt6-base-dev qt6-base-dev-tools
  libsqlite3-dev libsqlite3-0
  libopencc-dev libuchardet-dev libespeak-ng-dev libpcaudio-dev
  libxcb1-dev libxcb-keysyms1-dev
  libzip-dev libxml2-dev
  # the glyph blending of the page font (FreeType's driver settings)
  libfreetype-dev
  # the sync password in the desktop's keyring
  qtkeychain-qt6-dev
  # run and test
  xvfb xauth xdotool x11-utils sqlite3
  # a window manager, for the side windows' frames under a real one
  openbox
  fonts-noto-cjk
  espeak-ng-data opencc
  qt6-image-formats-plugins
  qt6-translations-l10n
  desktop-file-utils
  imagemagick
  # the sync tests' WebDAV server: Apache httpd with mod_dav and mod_dav_fs
  apache2
  # drawing the icon's PNG sizes again (scripts/render-icons.sh)
  librsvg2-bin
  # the fuzz targets (scripts/test.sh --fuzz): clang and its libFuzzer runtime
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
