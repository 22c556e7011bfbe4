#!/bin/sh
# Installs the build into a fresh folder and checks that both programs, the
# icons, the menu entry, the software-centre metadata, the budget file type,
# the manual pages and the bash completion land where a desktop and a shell
# find them: the menu entry is valid, names the installed program and icon and
# takes files; the file type is valid shared-mime-info, gives *.strovel files
# the type application/x-strovel with its icon, and the editor is the program
# for it.
# Usage: check_install.sh <build folder> <desktop id>
set -u
build="$1"
id="$2"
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
# width x height from the PNG's header chunk (two big-endian 32-bit numbers)
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

for file in bin/stroveleditor bin/strovel-report; do
    [ -x "$prefix/$file" ] || fail "$file is missing or not executable"
done
# The icon theme finds the program's icon by the entry's Icon= name and a file
# type's icon under the type's name, "/" turned into "-"; each at every size a
# menu, a panel or a file manager asks for, and scalable.
for size in 16 22 24 32 48 64 128 256; do
    for icon in apps/stroveleditor mimetypes/application-x-strovel; do
        file="$prefix/share/icons/hicolor/${size}x${size}/$icon.png"
        if ! is_png "$file"; then
            fail "the ${size}x${size} icon $icon is missing or not a PNG"
        else
            found="$(png_size "$file")"
            [ "$found" = "${size}x${size}" ] || fail "$icon in ${size}x${size} is $found pixels"
        fi
    done
done
for icon in apps/stroveleditor mimetypes/application-x-strovel; do
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/$icon.svg" 2>/dev/null ||
        fail "the scalable icon $icon is missing or not SVG"
done
for file in share/metainfo/$id.metainfo.xml \
    share/man/man1/stroveleditor.1.gz share/man/man1/strovel-report.1.gz \
    share/bash-completion/completions/strovel-report \
    share/doc/strovel-editor/copyright share/doc/strovel-editor/changelog.gz \
    share/doc/strovel-editor/examples/gum_end_gauge_50mm.strovel; do
    [ -s "$prefix/$file" ] || fail "$file is missing"
done

entry="$prefix/share/applications/$id.desktop"
if [ ! -f "$entry" ]; then
    echo "FAIL: the menu entry is missing" >&2
    exit 1
fi
grep -qx 'Exec=stroveleditor %F' "$entry" || fail "Exec does not start stroveleditor with the files"
grep -qx 'Icon=stroveleditor' "$entry" || fail "Icon does not name the icon"
# on X11 the window is matched to its entry by the WM_CLASS Qt gives it, the
# application's name
grep -qx 'StartupWMClass=stroveleditor' "$entry" || fail "StartupWMClass does not name the window"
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
        [ "$handler" = "$id.desktop" ] ||
            fail "budgets open with '$handler', not $id.desktop"
    fi
else
    echo "SKIP: xdg-mime or gio not installed, the type is not asked for"
fi

[ "$status" -eq 0 ] && echo "PASS: installed layout"
exit $status
