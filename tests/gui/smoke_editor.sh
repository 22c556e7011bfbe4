#!/bin/sh
# Starts the real editor on a virtual X display and checks that its main
# window appears with the program's title, then stops it.
# Usage: smoke_editor.sh <path to stroveleditor>
set -u

if [ "$#" -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 <path to stroveleditor>" >&2
    exit 2
fi

# Run inside a display of our own; xvfb-run calls this script again with it.
if [ -z "${STROVEL_SMOKE_INSIDE:-}" ]; then
    STROVEL_SMOKE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$1"
fi

title="Strovel Editor - Version 7.1"
unset QT_QPA_PLATFORM
"$1" &
editor=$!

found=0
tries=0
while [ "$tries" -lt 100 ]; do
    if ! kill -0 "$editor" 2>/dev/null; then
        echo "FAIL: stroveleditor exited before its window appeared" >&2
        wait "$editor"
        exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" >/dev/null; then
        found=1
        break
    fi
    tries=$((tries + 1))
    sleep 0.2
done

# The program holds no unsaved data at start, so stopping it loses nothing.
kill "$editor" 2>/dev/null
wait "$editor" 2>/dev/null

if [ "$found" -ne 1 ]; then
    echo "FAIL: no window titled \"$title\" appeared" >&2
    exit 1
fi
echo "PASS: window \"$title\" appeared"
exit 0
