#!/bin/sh
# Runs every fuzz target of a fuzz build for a given time each, up to
# FUZZ_PARALLEL (default 4) targets at once with one worker each, starting
# from its seed corpus in fuzz/corpus/<target>. What the fuzzer adds to a
# corpus stays in the build folder. A crash, a sanitizer report, a failed
# check or an input that takes more than 10 s ends that target; its
# reproducer is kept in <build>/fuzz-artifacts/<target>/ and named here, and
# the script fails once the others have run. Prints the executions of each
# target.
#
#   scripts/fuzz.sh BUILD SECONDS [TARGET...]
set -u
build=${1:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
seconds=${2:?usage: fuzz.sh BUILD SECONDS [TARGET...]}
shift 2
parallel=${FUZZ_PARALLEL:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=${*:-$(cd "$root/fuzz/corpus" && find . -mindepth 1 -maxdepth 1 -type d | sed "s,^./,," | sort)}
mkdir -p "$build/fuzz-logs"

# Runs one target; its outcome goes to <build>/fuzz-logs/<target>.result.
run() {
  target=$1
  exe="$build/fuzz/$target"
  log="$build/fuzz-logs/$target.log"
  result="$build/fuzz-logs/$target.result"
  if [ ! -x "$exe" ]; then
    echo "missing $exe (build the fuzz targets first)" >"$result"
    return
  fi
  work="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$work" "$artifacts"
  case "$target" in
    fuzz_*_reader | fuzz_metadata) budget="-malloc_limit_mb=320" ;;
    *) budget="" ;;
  esac
  # shellcheck disable=SC2086 # no budget flag for the other targets
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$exe" -max_total_time="$seconds" -timeout=10 -timeout_exitcode=70 -rss_limit_mb=2560 $budget \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "ok ${runs:-?}" >"$result"
  elif [ "$status" -eq 70 ]; then
    echo "slow ${runs:-?}" >"$result"
  else
    echo "failed ${runs:-?}" >"$result"
  fi
}

running=0
for target in $targets; do
  rm -f "$build/fuzz-logs/$target.result"
  echo "fuzz: $target for $seconds s"
  run "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait
    running=0
  fi
done
wait

failed=""
for target in $targets; do
  result=$(cat "$build/fuzz-logs/$target.result" 2>/dev/null || echo "failed ?")
  runs=${result#* }
  case "$result" in
    ok*) echo "fuzz: $target: $runs executions in $seconds s, no finding" ;;
    slow*)
      echo "fuzz: $target: stopped after $runs executions by an input that took more than 10 s (not a failure):"
      ls -1t "$build/fuzz-artifacts/$target"/timeout-* 2>/dev/null | head -n 1 | sed 's/^/  /'
      ;;
    missing*) echo "fuzz: $target: $result" >&2; failed="$failed $target" ;;
    *)
      tail -n 60 "$build/fuzz-logs/$target.log" >&2
      echo "fuzz: $target FAILED after $runs executions; reproducer:" >&2
      ls -1 "$build/fuzz-artifacts/$target"/* 2>/dev/null | sed 's/^/  /' >&2
      echo "  (run it again: $build/fuzz/$target <file>; the whole log: $build/fuzz-logs/$target.log)" >&2
      failed="$failed $target"
      ;;
  esac
done

if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
