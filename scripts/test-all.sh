#!/bin/sh
# Installs what is missing, builds every program, test, fuzz target and
# benchmark (tests under AddressSanitizer + UBSan, with clang when present so
# the fuzz targets are real libFuzzer programs), runs all tests under their
# own Xvfb with leak checks on, then (with clang) runs every fuzz target of a
# separate fuzz build from its seeds for a short while.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
if command -v clang++ >/dev/null 2>&1; then
  export CC=clang CXX=clang++
fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=ON
cmake --build build-test -j"$(nproc)"
XVFB_PID=""
# The tests type through xdotool, and our windows read keys by their place
# (the US places): a display kept with VT_KEEP_DISPLAY must use the US layout.
if [ -z "$VT_KEEP_DISPLAY" ] || [ -z "$DISPLAY" ]; then
  n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n+1)); done
  Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:$n
  sleep 1
fi
# The programs run for hours: a leak is a fault. What libraries keep for the
# life of the process by design is listed, with the reason, in the file below.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
(cd build-test && ctest -j"$(nproc)" --output-on-failure) || status=$?
[ -n "$XVFB_PID" ] && kill $XVFB_PID 2>/dev/null || true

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
