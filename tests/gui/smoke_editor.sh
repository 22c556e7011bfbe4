#!/bin/sh
# Starts the real editor on a virtual X display, once without a file and once
# with a budget named on the command line, and checks that its main window
# appears with the title naming the budget, then stops it.
# Usage: smoke_editor.sh <path to stroveleditor> <budget file> <version>
set -u

if [ "$#" -ne 3 ] || [ ! -x "$1" ] || [ ! -f "$2" ] || [ -z "$3" ]; then
    echo "usage: $0 <path to stroveleditor> <budget file> <version>" >&2
    exit 2
fi

# Run inside a display of our own; xvfb-run calls this script again with it.
if [ -z "${STROVEL_SMOKE_INSIDE:-}" ]; then
    STROVEL_SMOKE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# settings of this run only, never the user's
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
unset QT_QPA_PLATFORM

# Runs the editor with the arguments after the title and waits for a window of that title.
expect_window() {
    title="$1"
    shift
    "$editor_program" "$@" &
    editor=$!
    found=0
    tries=0
    while [ "$tries" -lt 100 ]; do
        if ! kill -0 "$editor" 2>/dev/null; then
            echo "FAIL: stroveleditor exited before its window appeared" >&2
            wait "$editor"
            return 1
        fi
        if xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" >/dev/null; then
            found=1
            break
        fi
        tries=$((tries + 1))
        sleep 0.2
    done
    # The program holds no unsaved data here, so stopping it loses nothing.
    kill "$editor" 2>/dev/null
    wait "$editor" 2>/dev/null
    if [ "$found" -ne 1 ]; then
        echo "FAIL: no window titled \"$title\" appeared" >&2
        return 1
    fi
    echo "PASS: window \"$title\" appeared"
}

editor_program="$1"
version="$3"
status=0
expect_window "Untitled - Strovel Editor - Version $version" || status=1
expect_window "$(basename "$2") - Strovel Editor - Version $version" "$2" || status=1
exit $status
