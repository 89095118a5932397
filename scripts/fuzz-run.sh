#!/bin/sh
# Runs every fuzz target of a fuzz build (cmake -DVT_FUZZ=ON, target
# fuzz_targets) from its seed corpus in fuzz/corpus/<target>/ for a while,
# several at once, with leak checks on. Fails when a target reports a crash,
# a sanitizer finding, a leak, a time-out or running out of memory; the
# finding's input is kept and named in the output.
#   sh scripts/fuzz-run.sh [build dir] [seconds each] [targets at once]
set -e
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
jobs=${3:-$(nproc)}
out=$(mktemp -d "${TMPDIR:-/tmp}/vt_fuzzrun_XXXXXX")
export VT_SOURCE_DIR="$PWD" FUZZ_OUT="$out" FUZZ_SECONDS="$seconds"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
targets=$(find "$build/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
[ -n "$targets" ] || { echo "no fuzz targets in $build/fuzz"; exit 1; }
echo "$targets" | xargs -P "$jobs" -n 1 sh -c '
  name=$(basename "$1")
  mkdir -p "$FUZZ_OUT/$name"
  if "$1" -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=3000 -close_fd_mask=1 \
       -print_final_stats=1 -artifact_prefix="$FUZZ_OUT/$name-" \
       "$FUZZ_OUT/$name" "$VT_SOURCE_DIR/fuzz/corpus/$name" >"$FUZZ_OUT/$name.log" 2>&1; then
    runs=$(sed -n "s/^stat::number_of_executed_units: *//p" "$FUZZ_OUT/$name.log")
    echo "fuzz $name: ${runs:-?} inputs in ${FUZZ_SECONDS} s, nothing found"
  else
    echo "fuzz $name: FAILED (log $FUZZ_OUT/$name.log)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$FUZZ_OUT/$name.log" | head -20
    touch "$FUZZ_OUT/failed"
  fi
' sh
if [ -e "$out/failed" ]; then
  echo "fuzzing found faults; inputs and logs in $out"
  exit 1
fi
rm -rf "$out"
