#!/bin/sh
# The desktop's view of the program as one: the menu entry and the metainfo are
# valid (desktop-file-validate, appstreamcli validate without the network),
# carry the same id, offer the same file type as the shared-mime-info package
# defines, and the latest release of the metainfo and of the changelog is the
# version of the build.
# Usage: check_metadata.sh <source folder> <build folder> <desktop id> <version>
# Exit status 77: desktop-file-validate or appstreamcli is not installed.
set -u
source="$1"
build="$2"
id="$3"
version="$4"

entry="$source/resources/$id.desktop"
metainfo="$build/package-files/$id.metainfo.xml"
mime="$source/resources/stroveleditor-mime.xml"
changelog="$build/package-files/changelog"

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

messages="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $messages"
[ -z "$messages" ] || fail "desktop-file-validate complains: $messages"
if ! appstreamcli validate --no-net --explain "$metainfo"; then
    fail "appstreamcli refuses the metainfo"
fi

# The text of one element, the first that has it.
element() {
    sed -n "s|.*<$1[^>]*>\\([^<]*\\)</$1>.*|\\1|p" "$2" | head -n 1
}
[ "$(element id "$metainfo")" = "$id" ] ||
    fail "the metainfo's id is '$(element id "$metainfo")', not $id"
[ "$(element launchable "$metainfo")" = "$id.desktop" ] ||
    fail "the metainfo launches '$(element launchable "$metainfo")', not $id.desktop"
type="$(sed -n 's|.*<mime-type type="\([^"]*\)".*|\1|p' "$mime")"
[ -n "$type" ] || fail "the shared-mime-info package defines no type"
grep -qx "MimeType=$type;" "$entry" || fail "the menu entry does not take $type"
[ "$(element mediatype "$metainfo")" = "$type" ] ||
    fail "the metainfo provides '$(element mediatype "$metainfo")', not $type"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo has no default screenshot"
for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
    [ -f "$source/docs/$picture" ] || fail "the screenshot $picture is not in docs/"
done

release="$(sed -n 's|.*<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' "$metainfo" | head -n 1)"
case "$release" in
    "$version "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]) ;;
    *) fail "the metainfo's latest release is '$release', not $version with its date" ;;
esac
latest="$(sed -n '1s/^strovel-editor (\([^)]*\)).*/\1/p' "$changelog")"
[ "$latest" = "$version" ] ||
    fail "the changelog's latest entry is '$latest': add one for $version"
if command -v dpkg-parsechangelog >/dev/null 2>&1; then
    dpkg-parsechangelog -l "$changelog" >/dev/null || fail "dpkg-parsechangelog refuses the changelog"
fi

[ "$status" -eq 0 ] && echo "PASS: menu entry and metainfo"
exit $status
