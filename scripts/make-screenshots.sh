#!/bin/sh
# Takes a screenshot of each page of the real editor, with the shipped example
# open and its group reported, on a virtual screen of the given size.
# Usage: make-screenshots.sh [WIDTHxHEIGHT] [output folder] [file prefix]
#   e.g. make-screenshots.sh 1280x900 docs           (the pictures of the README)
#        make-screenshots.sh 1024x768 /tmp/small small-
# Needs the build (build/src/stroveleditor), xvfb-run, xdotool and ImageMagick's
# import (scripts/install-deps.sh installs them).
set -eu
size="${1:-1280x900}"
out="${2:-docs}"
prefix="${3:-}"
root="$(cd "$(dirname "$0")/.." && pwd)"
editor="$root/build/src/stroveleditor"
example="$root/examples/gum_end_gauge_50mm.strovel"

if [ -z "${STROVEL_SHOTS_INSIDE:-}" ]; then
    [ -x "$editor" ] || { echo "build the editor first: $editor" >&2; exit 1; }
    mkdir -p "$out"
    out="$(cd "$out" && pwd)"
    STROVEL_SHOTS_INSIDE=1 exec xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$size" "$out" "$prefix"
fi

# settings of this run only, so that the window starts as a new user sees it
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
unset QT_QPA_PLATFORM
"$editor" "$example" &
pid=$!
trap 'kill $pid 2>/dev/null; rm -rf "$XDG_CONFIG_HOME"' EXIT

window=""
for _ in $(seq 50); do
    window="$(xdotool search --name "Strovel Editor - Version " 2>/dev/null | head -1)" || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the editor's window did not appear" >&2; exit 1; }
sleep 1
xdotool windowfocus --sync "$window"

# Positions inside the window, from its top-left corner (the fusion style's
# layout at this font); the pictures are checked by eye.
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.4
}
shot() {
    sleep 0.6
    import -window "$window" "$out/$prefix$1.png"
    echo "$out/$prefix$1.png"
}

# Budget Components: an item of the first component selected
xdotool key alt+c
click 125 150
shot components
xdotool key alt+v
shot variables
xdotool key alt+g
click 100 162
shot groups
# Report: the example's group chosen in the group chooser
xdotool key alt+r
sleep 0.4
click 190 128
xdotool key Down Return
sleep 1.5
shot report
xdotool key alt+l
shot log
# Report Groups again, last, so that the other pictures show the example as
# shipped: one correlated pair, the two thermal rows
xdotool key alt+g
click 100 162
click 200 681
xdotool type --delay 60 "Thermal - E"
xdotool key Return
click 590 681
xdotool type --delay 60 "Thermal - T"
xdotool key Return
click 850 681
xdotool type --delay 60 "0.25"
xdotool key Return
shot groups
