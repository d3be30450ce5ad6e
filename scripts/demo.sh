#!/bin/sh
# The demo: silently through plughost, Zephyra removes the noise from the
# shipped sample photograph with its built-in preset "Default", and Lustrova
# smooths the skin of the shipped portrait with its own "Default"; each
# result is written into the samples folder (replacing the result of an
# earlier demo).
#
# The demo keeps the filters' settings (the accepted licence agreements, the
# last-used values) in a folder of its own inside the build folder, never in
# your own settings. Each filter runs only once its licence agreement is
# accepted: from a terminal it shows the agreement and asks; without one,
# ACCEPT_LICENSE=yes (or TARVELLO_ACCEPT_LICENSE=yes in the environment)
# says that you have read and accept
# build/Plug-ins/Zephyra.plugin/Contents/Resources/ZPlicense.rtf and
# build/Plug-ins/Lustrova.plugin/Contents/Resources/LVlicense.rtf, and each
# filter stores the acceptance as its dialog's Accept would.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
plughost="$build/host/app/plughost"

XDG_DATA_HOME="$build/demo-home"
export XDG_DATA_HOME
if [ "${ACCEPT_LICENSE:-}" = yes ]; then
  TARVELLO_ACCEPT_LICENSE=yes
  export TARVELLO_ACCEPT_LICENSE
fi

# run_filter FILTER SETTINGS-FOLDER LICENCE-FILE INPUT OUTPUT: the filter's
# "Default" on INPUT, written to OUTPUT.
run_filter() {
  filter="$1" settings="$XDG_DATA_HOME/Tarvello/$2/Settings" licence="$3" input="$4" output="$5"
  status=0
  "$plughost" run "$filter" "$input" "$output" --preset Default --overwrite || status=$?
  if [ "$status" -eq 8 ] && [ ! -f "$settings/Preferences.xml" ]; then
    echo "demo: $filter's licence agreement was not accepted. Run 'make demo' from a terminal to read" >&2
    echo "      and accept it, or 'make demo ACCEPT_LICENSE=yes' once you have read" >&2
    echo "      build/Plug-ins/$filter.plugin/Contents/Resources/$licence." >&2
  fi
  [ "$status" -eq 0 ] || exit "$status"
  echo "demo: $filter (preset \"Default\") filtered ${input#"$root"/}; the result is $output"
}

run_filter Zephyra ZP/5.0 ZPlicense.rtf "$root/samples/building.jpg" "$root/samples/building-out.jpg"
run_filter Lustrova LV/2.0 LVlicense.rtf "$root/plugins/filter/lustrova/tests/data/astronaut.png" \
  "$root/samples/astronaut-out.jpg"
