#!/bin/sh
# The main job: Zephyra removes the noise from the shipped sample photograph,
# silently through plughost with its built-in preset "Default", and writes
# the result next to it (replacing the result of an earlier demo).
#
# The demo keeps Zephyra's settings (the accepted licence agreement, the
# last-used values) in a folder of its own inside the build folder, never in
# your own settings. Zephyra runs only once its licence agreement is
# accepted: from a terminal it shows the agreement and asks; without one,
# ACCEPT_LICENSE=yes (or TARVELLO_ACCEPT_LICENSE=yes in the environment)
# says that you have read and accept
# build/Plug-ins/Zephyra.plugin/Contents/Resources/ZPlicense.rtf, and Zephyra
# stores the acceptance as its dialog's Accept would.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
plughost="$build/host/app/plughost"

FILTER="Zephyra"
PRESET="Default"
input="$root/samples/building.jpg"
output="$root/samples/building-out.jpg"

XDG_DATA_HOME="$build/demo-home"
export XDG_DATA_HOME
if [ "${ACCEPT_LICENSE:-}" = yes ]; then
  TARVELLO_ACCEPT_LICENSE=yes
  export TARVELLO_ACCEPT_LICENSE
fi

status=0
"$plughost" run "$FILTER" "$input" "$output" --preset "$PRESET" --overwrite || status=$?
if [ "$status" -eq 8 ] && [ ! -f "$XDG_DATA_HOME/Tarvello/ZP/5.0/Settings/Preferences.xml" ]; then
  echo "demo: Zephyra's licence agreement was not accepted. Run 'make demo' from a terminal to read" >&2
  echo "      and accept it, or 'make demo ACCEPT_LICENSE=yes' once you have read" >&2
  echo "      build/Plug-ins/Zephyra.plugin/Contents/Resources/ZPlicense.rtf." >&2
fi
[ "$status" -eq 0 ] || exit "$status"
echo "demo: $FILTER (preset \"$PRESET\") filtered samples/building.jpg; the result is $output"
