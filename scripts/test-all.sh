#!/bin/sh
# Installs what is missing, builds every program, test, fuzz target and
# benchmark (tests under AddressSanitizer + UBSan, with clang when present so
# the fuzz targets are real libFuzzer programs), runs all tests under their
# own Xvfb (the keyboard layout tests under their own Xvnc) with leak checks
# on, then (with clang) runs every fuzz target of a separate fuzz build from
# its seeds for a short while.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
if command -v clang++ >/dev/null 2>&1; then
  export CC=clang CXX=clang++
fi
# Warnings are errors here (VT_WERROR=OFF in the environment for a compiler
# newer than CI's); g++ warns about other things than clang, so the programs
# are built with it too.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=ON -DVT_WERROR="${VT_WERROR:-ON}"
cmake --build build-test -j"$(nproc)"
if command -v g++ >/dev/null 2>&1; then
  CC=gcc CXX=g++ cmake -S . -B build-gcc-release -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF \
    -DVT_WINDOWS=OFF -DVT_WERROR="${VT_WERROR:-ON}"
  cmake --build build-gcc-release -j"$(nproc)" --target Vantorile KRY BHY
fi
XVFB_PID=""
XVNC_PID=""
trap 'for p in $XVFB_PID $XVNC_PID; do kill $p 2>/dev/null || true; done' EXIT
# The first free X display number from $1 on.
free_display() {
  d=$1
  while [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ]; do d=$((d+1)); done
  echo $d
}
# Waits up to 60 s for the X server at $1 to answer (a busy machine starts
# it slowly).
wait_display() {
  i=0
  while ! xdpyinfo -display "$1" >/dev/null 2>&1; do
    i=$((i+1))
    [ $i -ge 600 ] && { echo "no X server answers at $1" >&2; return 1; }
    sleep 0.1
  done
}
# The tests type through xdotool: letters count by the letter on the key, but
# digits and punctuation by their place, with the US characters of that place,
# so a display kept with VT_KEEP_DISPLAY must use the US layout.
n=89
if [ -z "$VT_KEEP_DISPLAY" ] || [ -z "$DISPLAY" ]; then
  n=$(free_display 90)
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:$n
  wait_display :$n
fi
# The layout tests switch the keyboard layout for every client of their
# server, and Debian's Xvfb goes back to the US layout whenever its last client
# leaves: they get a TigerVNC server of their own, which keeps it (no VNC
# port: no one watches it).
if [ -z "$VT_LAYOUT_DISPLAY" ]; then
  m=$(free_display $((n+1)))
  Xvnc :$m -geometry 1920x1080 -depth 24 -SecurityTypes None -localhost -rfbport -1 >/dev/null 2>&1 &
  XVNC_PID=$!
  export VT_LAYOUT_DISPLAY=:$m
  wait_display :$m
fi
# The programs run for hours: a leak is a fault. What libraries keep for the
# life of the process by design is listed, with the reason, in the file below.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
(cd build-test && ctest -j"$(nproc)" --output-on-failure) || status=$?
for p in $XVFB_PID $XVNC_PID; do kill $p 2>/dev/null || true; done
XVFB_PID=""
XVNC_PID=""

# Fuzzing: the fuzz build instruments every reader for coverage (and is a
# sanitizer build); only the fuzz targets are built there.
if [ "$CXX" = clang++ ] && [ -z "$VT_SKIP_FUZZ" ]; then
  # Light optimisation and line tables only: quick to build, quick to run,
  # and every finding still comes with a stack of file and line.
  cmake -S . -B build-fuzz -DVT_FUZZ=ON -DVT_BENCH=OFF -DVT_WINDOWS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only"
  cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
  sh scripts/fuzz-run.sh build-fuzz "${VT_FUZZ_SECONDS:-20}" || status=$?
fi
exit $status
