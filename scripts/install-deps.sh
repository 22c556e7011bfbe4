#!/bin/sh
# Installs the Debian packages that building, running and testing need,
# and only those that are missing. Uses sudo when not run as root.
#
# The sanitizer stages need LLVM's symbolizer of the same version as clang
# (Debian's llvm-N, which has llvm-symbolizer-N): without it every sanitizer
# report is a list of bare addresses, the runtimes print notices about the
# missing tool on standard error, and suppressions by function name cannot
# match. clang's version is known only once clang is installed, so its
# runtime and LLVM are a second round.
set -eu

packages="build-essential cmake git pkg-config \
  qtbase5-dev qtbase5-dev-tools libqt5svg5 zlib1g-dev \
  fonts-dejavu-core fonts-liberation \
  xvfb xauth x11-utils desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin imagemagick xdotool \
  poppler-utils unzip \
  libbenchmark-dev \
  libboost-math-dev \
  hyperfine time valgrind python3 \
  clang clang-tidy clang-format"
# The Debian package (cpack with dpkg-shlibdeps) and the tests of its contents,
# metadata, manual pages and bash completion (tests/install/); Qt's SVG module
# for the scalable icons that tools/strovel_images draws.
packaging="dpkg-dev lintian appstream man-db bash-completion libqt5svg5-dev"
packages="$packages $packaging"
runtime_only=""

if [ "${1:-}" = "--runtime-only" ]; then
  packages="build-essential cmake git qtbase5-dev qtbase5-dev-tools zlib1g-dev libboost-math-dev fonts-dejavu-core fonts-liberation"
  runtime_only=1
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
updated=""

# install_missing PACKAGE...: installs those of the packages that are not
# installed yet
install_missing() {
  missing=""
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  if [ -z "$updated" ]; then
    $SUDO apt-get update -q
    updated=1
  fi
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
}

# shellcheck disable=SC2086
install_missing $packages
[ -n "$runtime_only" ] && exit 0

# clang's sanitizer runtimes and the symbolizer of its own version
major="$(clang -dumpversion | cut -d. -f1)"
install_missing "libclang-rt-$major-dev" "llvm-$major"
