#!/bin/sh
# Installs what is missing, builds every program, test, fuzz target and
# benchmark (tests under AddressSanitizer + UBSan, with clang when present so
# the fuzz targets are real libFuzzer programs), and runs all tests under
# their own Xvfb.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
if command -v clang++ >/dev/null 2>&1; then
  export CC=clang CXX=clang++
fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=ON
cmake --build build-test -j"$(nproc)"
XVFB_PID=""
if [ -z "$VT_KEEP_DISPLAY" ] || [ -z "$DISPLAY" ]; then
  n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n+1)); done
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:$n
  sleep 1
fi
export ASAN_OPTIONS=detect_leaks=0
status=0
(cd build-test && ctest -j"$(nproc)" --output-on-failure) || status=$?
[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null || true
exit $status
