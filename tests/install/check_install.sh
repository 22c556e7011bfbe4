#!/bin/sh
# Installs the build into a fresh folder and checks that both programs, the
# icon and the menu entry land where a desktop finds them, and that the menu
# entry is valid and names the installed program and icon.
# Usage: check_install.sh <build folder>
set -u
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

if ! cmake --install "$build" --prefix "$prefix" >/dev/null; then
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

status=0
for file in bin/stroveleditor bin/strovel-report; do
    if [ ! -x "$prefix/$file" ]; then
        echo "FAIL: $file is missing or not executable" >&2
        status=1
    fi
done
icon="$prefix/share/icons/hicolor/64x64/apps/stroveleditor.png"
if ! head -c 8 "$icon" 2>/dev/null | od -An -c | grep -q 'P   N   G'; then
    echo "FAIL: the 64x64 icon is missing or not a PNG" >&2
    status=1
fi
entry="$prefix/share/applications/stroveleditor.desktop"
if [ ! -f "$entry" ]; then
    echo "FAIL: the menu entry is missing" >&2
    exit 1
fi
grep -qx 'Exec=stroveleditor' "$entry" || { echo "FAIL: Exec does not start stroveleditor" >&2; status=1; }
grep -qx 'Icon=stroveleditor' "$entry" || { echo "FAIL: Icon does not name the icon" >&2; status=1; }
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || status=1
fi
[ "$status" -eq 0 ] && echo "PASS: installed layout"
exit $status
