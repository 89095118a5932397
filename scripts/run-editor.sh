#!/bin/sh
# Installs what is missing, builds everything and starts the editor from its
# working folder (build/Vantorile). Without a display it starts Xvfb first.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF
cmake --build build -j"$(nproc)"
if [ -z "$DISPLAY" ]; then
  echo "No DISPLAY: starting Xvfb on :77 (connect a VNC viewer or take screenshots with xwd -root -display :77)"
  Xvfb :77 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  sleep 1
fi
cd build/Vantorile
exec ./Vantorile
