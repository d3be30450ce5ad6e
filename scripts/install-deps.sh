#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that
# are missing. Needs root or sudo only when something is missing.
set -eu

# The last line is for `make fuzz`: clang with its sanitizer and libFuzzer
# runtimes, and llvm-symbolizer for readable reports.
packages="build-essential cmake ninja-build pkg-config
libgtk-3-dev libsoup-3.0-dev liblcms2-dev libpng-dev libtiff-dev libjpeg-dev
zlib1g-dev libdeflate-dev
libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev
xvfb xauth openbox fonts-dejavu-core groff-base
clang libclang-rt-dev llvm"

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

echo "Installing missing packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "error: these Debian packages are missing:$missing" >&2
  echo "error: run this as root or install sudo, or install them yourself:" >&2
  echo "  apt-get install$missing" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
