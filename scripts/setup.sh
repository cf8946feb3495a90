#!/usr/bin/env bash
# Installs the Debian packages the build, the run and the tests need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libqt6opengl6-dev qt6-webengine-dev libgl-dev
  libsodium-dev libkainjow-mustache-dev sqlite3 libsqlite3-dev libpq-dev
  postgresql poppler-utils xvfb xauth x11-apps imagemagick
  libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev
  fonts-dejavu-core
  dpkg-dev desktop-file-utils appstream
  pxlib-dev openssl
  strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
