#!/bin/sh
# The main job: a filter run through plughost on the shipped sample
# photograph, writing the result next to it.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
plughost="$build/host/app/plughost"

# The filter the demo runs and the extra plug-ins folder it comes from.
# Until the first product filter is built, the host tests' TestInvert
# fixture stands in for it. For a product filter: FILTER=<Name>, EXTRA=""
# (products are in the build's own plug-ins folder).
FILTER="TestInvert"
EXTRA="--plugins $build/test-plugins"

input="$root/samples/building.jpg"
output="$root/samples/building-out.jpg"

# shellcheck disable=SC2086
"$plughost" $EXTRA run "$FILTER" "$input" "$output"
echo "demo: $FILTER filtered samples/building.jpg; the result is $output"
