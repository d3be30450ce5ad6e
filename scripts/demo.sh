#!/bin/sh
# The main job: Zephyra removes the noise from the shipped sample photograph,
# silently through plughost with its built-in preset "Default", and writes
# the result next to it.
#
# The demo keeps Zephyra's settings (the accepted licence agreement, the
# last-used values) in a folder of its own inside the build folder, never in
# your own settings. Zephyra runs only once its licence agreement is
# accepted: from a terminal it shows the agreement and asks; without one,
# ACCEPT_LICENSE=yes says that you have read and accept
# build/Plug-ins/Zephyra.plugin/Contents/Resources/ZPlicense.rtf.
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
settings="$XDG_DATA_HOME/Tarvello/ZP/5.0/Settings"
# The preferences document exists only once the agreement was accepted.
if [ "${ACCEPT_LICENSE:-}" = yes ] && [ ! -f "$settings/Preferences.xml" ]; then
  mkdir -p "$settings"
  # 1886538849 is the preference 'prLa' (licence accepted); Zephyra fills in
  # every other preference with its default when it saves the document.
  printf '%s\r\n' \
    '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">' \
    '<rdf:Document rdf:about="" xmlns:zps="http://ns.tarvello.com/LV/2.0/prefs/">' \
    '<zps:VM_1886538849>' '<rdf:Seq>' '<rdf:_1>-1,1</rdf:_1>' '</rdf:Seq>' '</zps:VM_1886538849>' \
    >"$settings/Preferences.xml"
  printf '%s' '</rdf:Document></rdf:RDF>' >>"$settings/Preferences.xml"
fi

status=0
"$plughost" run "$FILTER" "$input" "$output" --preset "$PRESET" || status=$?
if [ "$status" -eq 8 ] && [ ! -f "$settings/Preferences.xml" ]; then
  echo "demo: Zephyra's licence agreement was not accepted. Run 'make demo' from a terminal to read" >&2
  echo "      and accept it, or 'make demo ACCEPT_LICENSE=yes' once you have read" >&2
  echo "      build/Plug-ins/Zephyra.plugin/Contents/Resources/ZPlicense.rtf." >&2
fi
[ "$status" -eq 0 ] || exit "$status"
echo "demo: $FILTER (preset \"$PRESET\") filtered samples/building.jpg; the result is $output"
