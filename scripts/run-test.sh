#!/bin/sh
# Runs one test program as CTest starts it:
#
#   run-test.sh [--own-display] PROGRAM ARGS... [--window-manager=NAME]
#
# --own-display runs it on a virtual X server of its own (with-xvfb.sh);
# --window-manager=NAME, among the arguments (window tests are registered
# once more with it), runs it on a server of its own with that window
# manager. The program never sees either option.
set -eu

own=
if [ "${1:-}" = "--own-display" ]; then
  own=yes
  shift
fi
here=$(dirname "$0")

wm=
for arg in "$@"; do
  case "$arg" in
    --window-manager=*) wm=${arg#--window-manager=} ;;
  esac
done

if [ -z "$wm" ]; then
  if [ -n "$own" ]; then exec "$here/with-xvfb.sh" "$@"; fi
  exec "$@"
fi

# The same test runs without a window manager at the same time: it keeps
# its settings and scratch files apart, and its screenshots (in a folder
# named after the manager; the tests read this name).
export TARVELLO_WINDOW_MANAGER="$wm"
if [ -n "${XDG_DATA_HOME:-}" ]; then export XDG_DATA_HOME="${XDG_DATA_HOME%/}-$wm"; fi
if [ -n "${XDG_CONFIG_HOME:-}" ]; then export XDG_CONFIG_HOME="${XDG_CONFIG_HOME%/}-$wm"; fi

# The arguments again, less the option.
program=$1
shift
for arg in "$@"; do
  shift
  case "$arg" in
    --window-manager=*) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$here/with-xvfb.sh" --window-manager "$wm" "$program" "$@"
