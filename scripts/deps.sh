#!/bin/sh
# Installs the Debian packages Vantorile builds and tests with (as root),
# skipping the update when everything is already there.
set -e
PKGS="build-essential cmake pkg-config clang libclang-rt-14-dev libx11-dev libxext-dev libxtst-dev libxdamage-dev
 libfreetype-dev libfontconfig-dev fonts-dejavu-core liblodepng-dev libdeflate-dev zlib1g-dev
 libzstd-dev libgtest-dev libbenchmark-dev xvfb xauth xdotool xclip x11-utils x11-apps
 g++-mingw-w64-x86-64 wine64 wine chromium x11vnc
 tigervnc-standalone-server x11-xkb-utils"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
