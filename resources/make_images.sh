#!/bin/sh
# Redraws the PNG images of this folder and the theme icons of hicolor/ with
# tools/strovel_images.
# Usage: resources/make_images.sh [build folder]   (default: a temporary folder)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(mktemp -d)}
cmake -S "$here/../tools" -B "$build" >/dev/null
cmake --build "$build" --target strovel_images >/dev/null
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/strovel_images" "$here"
echo "images written to $here"
