#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# and only those that are missing. Uses sudo when not run as root.
set -eu

packages="build-essential cmake git pkg-config \
  qtbase5-dev qtbase5-dev-tools libqt5svg5 \
  fonts-dejavu-core fonts-liberation \
  xvfb xauth x11-utils desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin imagemagick xdotool \
  poppler-utils \
  libbenchmark-dev \
  libboost-math-dev \
  hyperfine time valgrind \
  clang clang-tidy libclang-rt-14-dev"
# The Debian package (cpack with dpkg-shlibdeps) and the tests of its contents,
# metadata, manual pages and bash completion (tests/install/); Qt's SVG module
# for the scalable icons that tools/strovel_images draws.
packaging="dpkg-dev lintian appstream man-db bash-completion libqt5svg5-dev"
packages="$packages $packaging"

if [ "${1:-}" = "--runtime-only" ]; then
  packages="build-essential cmake git qtbase5-dev qtbase5-dev-tools libboost-math-dev fonts-dejavu-core fonts-liberation"
fi

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# shellcheck disable=SC2086
$SUDO apt-get install -y -q --no-install-recommends $missing
