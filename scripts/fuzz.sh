#!/bin/sh
# Runs every fuzz target of a fuzz build for a given time each, one after
# another (one worker each), starting from its seed corpus in
# fuzz/corpus/<target>. What the fuzzer adds to a corpus stays in the build
# folder. A crash, a sanitizer report, a failed check, a leak or an input that
# takes more than 10 s ends that target; its reproducer is kept in
# <build>/fuzz-artifacts/<target>/ and named here, and the script fails
# after running the others. Prints the executions of each target.
#
#   scripts/fuzz.sh BUILD SECONDS [TARGET...]
set -u
build=${1:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
seconds=${2:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
targets=${*:-$(cd "$root/fuzz/corpus" && find . -mindepth 1 -maxdepth 1 -type d | sed "s,^./,," | sort)}

failed=""
for target in $targets; do
  exe="$build/fuzz/$target"
  if [ ! -x "$exe" ]; then
    echo "fuzz: $exe is missing (build the fuzz targets first)" >&2
    failed="$failed $target"
    continue
  fi
  work="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  log="$build/fuzz-logs/$target.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  echo "fuzz: $target for $seconds s"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target FAILED after ${runs:-?} executions; reproducer:" >&2
    ls -1 "$artifacts"/* 2>/dev/null | sed 's/^/  /' >&2
    echo "  (run it again: $exe <file>; the whole log: $log)" >&2
    failed="$failed $target"
  else
    echo "fuzz: $target: ${runs:-?} executions in $seconds s, no finding"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
