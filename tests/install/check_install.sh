#!/bin/sh
# Installs the build into a fresh folder and checks that both programs, the
# icons, the menu entry and the budget file type land where a desktop finds
# them: the menu entry is valid, names the installed program and icon and takes
# files; the file type is valid shared-mime-info, gives *.strovel files the type
# application/x-strovel with its icon, and the editor is the program for it.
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
fail() {
    echo "FAIL: $*" >&2
    status=1
}
is_png() {
    head -c 8 "$1" 2>/dev/null | od -An -c | grep -q 'P   N   G'
}

for file in bin/stroveleditor bin/strovel-report; do
    [ -x "$prefix/$file" ] || fail "$file is missing or not executable"
done
is_png "$prefix/share/icons/hicolor/64x64/apps/stroveleditor.png" ||
    fail "the 64x64 program icon is missing or not a PNG"
# the icon theme finds a file type's icon under the type's name, "/" turned into "-"
is_png "$prefix/share/icons/hicolor/64x64/mimetypes/application-x-strovel.png" ||
    fail "the 64x64 icon of the budget file type is missing or not a PNG"

entry="$prefix/share/applications/stroveleditor.desktop"
if [ ! -f "$entry" ]; then
    echo "FAIL: the menu entry is missing" >&2
    exit 1
fi
grep -qx 'Exec=stroveleditor %F' "$entry" || fail "Exec does not start stroveleditor with the files"
grep -qx 'Icon=stroveleditor' "$entry" || fail "Icon does not name the icon"
grep -qx 'MimeType=application/x-strovel;' "$entry" || fail "the entry does not take budget files"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses the menu entry"
else
    echo "SKIP: desktop-file-validate not installed"
fi

package="$prefix/share/mime/packages/stroveleditor.xml"
if [ ! -f "$package" ]; then
    echo "FAIL: the file type is not installed under share/mime/packages" >&2
    exit 1
fi
if ! command -v update-mime-database >/dev/null 2>&1; then
    echo "FAIL: update-mime-database (shared-mime-info) is not installed" >&2
    exit 1
fi
# The desktop's search path, with the installed prefix first and nothing of the user's.
export XDG_DATA_HOME="$prefix/nowhere"
export XDG_DATA_DIRS="$prefix/share:/usr/share"
# update-mime-database checks the XML against the shared-mime-info schema and
# says so on standard error; any such word fails the test.
messages="$(update-mime-database "$prefix/share/mime" 2>&1)" ||
    fail "update-mime-database failed: $messages"
[ -z "$messages" ] || fail "update-mime-database complains: $messages"
type_file="$prefix/share/mime/application/x-strovel.xml"
[ -f "$type_file" ] || fail "the database holds no application/x-strovel"
grep -q 'pattern="\*.strovel"' "$type_file" || fail "the type does not claim *.strovel"
grep -q 'name="application-x-strovel"' "$type_file" || fail "the type does not name its icon"
grep -q '^application/x-strovel application/xml$' "$prefix/share/mime/subclasses" ||
    fail "the type is not known as a kind of XML"

# Asked as a desktop asks: by the file type database of the installed prefix only.
sample="$prefix/gum budget.strovel"
cp "$(dirname "$0")/../../examples/gum_end_gauge_50mm.strovel" "$sample"
if command -v xdg-mime >/dev/null 2>&1 && command -v gio >/dev/null 2>&1; then
    found="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$sample")"
    [ "$found" = "application/x-strovel" ] ||
        fail "xdg-mime gives the budget the type '$found', not application/x-strovel"
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$prefix/share/applications" ||
            fail "update-desktop-database failed"
        handler="$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default application/x-strovel)"
        [ "$handler" = "stroveleditor.desktop" ] ||
            fail "budgets open with '$handler', not stroveleditor.desktop"
    fi
else
    echo "SKIP: xdg-mime or gio not installed, the type is not asked for"
fi

[ "$status" -eq 0 ] && echo "PASS: installed layout"
exit $status
