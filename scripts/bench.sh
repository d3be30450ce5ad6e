#!/bin/sh
# Runs every benchmark that was built.
set -eu
build="${1:-build}"
found=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $b"
  "$b"
done
[ "$found" -eq 1 ] || echo "no benchmarks built yet"
