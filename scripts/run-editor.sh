#!/bin/sh
# Installs what is missing, builds everything, installs the editor's working
# folder outside the build tree and starts the editor from there. The
# working folder is $VANTORILE_HOME (default $HOME/Vantorile); the demos,
# packages, guides and page settings in it survive rebuilds, clean builds
# and updates: running this again replaces only the programs.
# Without a display it starts Xvfb and a VNC server on the loopback only.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
VANTORILE_HOME="${VANTORILE_HOME:-$HOME/Vantorile}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF
cmake --build build -j"$(nproc)"
cmake --install build --prefix "$VANTORILE_HOME"
echo "Vantorile's working folder: $VANTORILE_HOME"
echo "  your demos are kept in $VANTORILE_HOME/Demos, packages and HTML pages in Demo_Packages,"
echo "  guides in Demo_Guides, Keynote packages in Demo_Keynotes (set VANTORILE_HOME to choose another folder)"

if [ -z "$DISPLAY" ]; then
  Xvfb :77 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  export DISPLAY=:77
  tries=0
  until xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      echo "Xvfb did not start on :77" >&2
      exit 1
    fi
    sleep 0.1
  done
  # Only this machine can connect (-localhost), so no password is set.
  port=""
  if command -v x11vnc >/dev/null 2>&1; then
    port=$(x11vnc -display :77 -localhost -nopw -forever -shared -quiet -bg \
             -o "$PWD/build/x11vnc.log" 2>/dev/null | sed -n 's/^PORT=//p')
  fi
  if [ -n "$port" ]; then
    echo "No DISPLAY: the editor runs on the virtual display :77."
    echo "  See it with a VNC viewer on this machine: localhost:$port"
    echo "  From another machine: ssh -L $port:localhost:$port <this machine>, then a VNC viewer on localhost:$port"
  else
    echo "No DISPLAY: the editor runs on the virtual display :77, but no VNC server could start"
    echo "  (see build/x11vnc.log). A screenshot: xwd -root -display :77 -out shot.xwd"
  fi
fi
cd "$VANTORILE_HOME"
exec ./Vantorile
