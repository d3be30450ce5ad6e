#!/bin/sh
# The demo: each filter runs silently through plughost on a photograph that
# shows its work, and a comparison picture of its input and output (side by
# side, whole and as a 1:1 crop) is written next to the result:
# - Zephyra removes the noise from the shipped sample photograph, to which
#   the demo first adds Gaussian noise of sigma 10 (on 0..255, always the
#   same noise), with its built-in preset "Default";
# - Lustrova smooths the skin of the shipped portrait with its "Default";
# - Kestrix turns the sample photograph into a grainy black-and-white film
#   print with its built-in preset "Kodak Tri-X 400TX", and into a colour
#   print of a fast, coarse-grained colour film with "Fujicolor Superia 1600".
# Results, the noisy input and the pictures go into the samples folder
# (replacing those of an earlier demo).
#
# The demo keeps the filters' settings (the accepted licence agreements, the
# last-used values) in a folder of its own inside the build folder, never in
# your own settings. Each filter runs only once its licence agreement is
# accepted: from a terminal it shows the agreement and asks; without one,
# ACCEPT_LICENSE=yes (or TARVELLO_ACCEPT_LICENSE=yes in the environment)
# says that you have read and accept the agreements in the bundles
# (build/Plug-ins/<Filter>.plugin/Contents/Resources/<short name>license.rtf),
# and each filter stores the acceptance as its dialog's Accept would.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
plughost="$build/host/app/plughost"
pictures="$build/tools/demo/demo-pictures"
samples="$root/samples"

XDG_DATA_HOME="$build/demo-home"
export XDG_DATA_HOME
if [ "${ACCEPT_LICENSE:-}" = yes ]; then
  TARVELLO_ACCEPT_LICENSE=yes
  export TARVELLO_ACCEPT_LICENSE
fi

written=""

# run_filter FILTER SETTINGS-FOLDER LICENCE-FILE PRESET INPUT OUTPUT PICTURE
#            NOTE [CROP]: the filter's built-in PRESET on INPUT, written to
# OUTPUT, and the comparison picture PICTURE of the two, NOTE saying where
# the input came from, its crop at CROP (X,Y) or else at the input's most
# detailed area.
run_filter() {
  filter="$1" settings="$XDG_DATA_HOME/Tarvello/$2/Settings" licence="$3" preset="$4"
  input="$5" output="$6" picture="$7" note="$8" crop="${9:-}"
  status=0
  "$plughost" run "$filter" "$input" "$output" --preset "$preset" --overwrite || status=$?
  if [ "$status" -eq 8 ] && [ ! -f "$settings/Preferences.xml" ]; then
    echo "demo: $filter's licence agreement was not accepted. Run 'make demo' from a terminal to read" >&2
    echo "      and accept it, or 'make demo ACCEPT_LICENSE=yes' once you have read" >&2
    echo "      build/Plug-ins/$filter.plugin/Contents/Resources/$licence." >&2
  fi
  [ "$status" -eq 0 ] || exit "$status"
  echo "demo: $filter (preset \"$preset\") filtered ${input#"$root"/}; the result is $output"
  "$pictures" compare "$input" "$output" "$picture" --filter "$filter" --preset "$preset" --note "$note" \
    ${crop:+--crop "$crop"}
  echo "demo:   before and after: $picture"
  written="$written
  $picture"
}

# Zephyra needs noise to remove: the sample is a clean photograph, so the
# demo makes a noisy copy of it, as a camera would at a high sensitivity.
"$pictures" noise "$samples/building.jpg" "$samples/building-noisy.png" --sigma 10 --seed 1
echo "demo: Zephyra's input $samples/building-noisy.png is samples/building.jpg with Gaussian"
echo "      noise of sigma 10 (on 0..255) added by the demo"
run_filter Zephyra ZP/5.0 ZPlicense.rtf Default "$samples/building-noisy.png" "$samples/building-out.jpg" \
  "$samples/compare-zephyra.png" \
  "Input: building.jpg with Gaussian noise of sigma 10 added by the demo, as a camera makes it at a high ISO"
run_filter Lustrova LV/2.0 LVlicense.rtf Default "$root/plugins/filter/lustrova/tests/data/astronaut.png" \
  "$samples/astronaut-out.jpg" "$samples/compare-lustrova.png" "Input: the portrait astronaut.png" 112,0
run_filter Kestrix KX/2.0 KXlicense.rtf "Kodak Tri-X 400TX" "$samples/building.jpg" \
  "$samples/building-kestrix-bw-out.jpg" "$samples/compare-kestrix-bw.png" "Input: the sample photograph building.jpg"
run_filter Kestrix KX/2.0 KXlicense.rtf "Fujicolor Superia 1600" "$samples/building.jpg" \
  "$samples/building-kestrix-grain-out.jpg" "$samples/compare-kestrix-grain.png" \
  "Input: the sample photograph building.jpg"

echo "demo: the comparison pictures (input and output side by side, whole and as a 1:1 crop):$written"
