#!/bin/sh
# The main job: a filter run through plughost on the shipped sample photograph.
set -eu
build="${1:-build}"
echo "demo: plughost is not built yet"
