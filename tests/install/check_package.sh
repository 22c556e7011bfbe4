#!/bin/sh
# The Debian package made by build_package.sh: its control fields (name,
# version of the build, this machine's architecture, a maintainer, a
# description, dependencies found by dpkg-shlibdeps), no maintainer scripts
# (the triggers of the desktop's databases do their work), and its files,
# all under /usr, exactly those of package-files.txt.
# Usage: check_package.sh <package folder> <version>
# Exit status 77: dpkg-deb, or dpkg-shlibdeps for the package, is not installed.
set -u
out="$1"
version="$2"
for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
set -- "$out"/*.deb
deb="$1"
if [ ! -f "$deb" ]; then
    echo "FAIL: no package in $out (see package_build)" >&2
    exit 1
fi

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
field() {
    dpkg-deb -f "$deb" "$1"
}

[ "$(field Package)" = strovel-editor ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(basename "$deb")" = "strovel-editor_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the package file is called $(basename "$deb")"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field Architecture)'"
field Maintainer | grep -Eqx '[^<>]*[^ <>] <[^ <>@]+@[^ <>@]+>' ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
[ -n "$(field Homepage)" ] || fail "no Homepage"
[ -n "$(field Installed-Size)" ] || fail "no Installed-Size"
summary="$(field Description | head -n 1)"
case "$summary" in
    "" | strovel-editor* | [Aa]" "* | [Aa]n" "* | [Tt]he" "*)
        fail "the description's first line '$summary' is empty, starts with the name or an article" ;;
esac
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long text"
field Description | grep -q 'uncertainty budget' ||
    fail "the description does not say what the program is for"
# dpkg-shlibdeps names each library the binaries link, with its least version
# (zlib: the ODT package is rewritten with it)
depends="$(field Depends)"
for library in libc6 libstdc++6 libqt5core5a libqt5gui5 libqt5widgets5 libqt5xml5 libqt5printsupport5 zlib1g; do
    case ", $depends" in
        *", $library (>= "*) ;;
        *) fail "Depends does not name $library with its version: $depends" ;;
    esac
done

controls="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | tr '\n' ' ')"
[ "$controls" = "control md5sums " ] || fail "the control archive holds $controls"

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$out/paths"
grep -v '^\./usr/' "$out/paths" | grep -vx '\./' >"$out/outside"
[ -s "$out/outside" ] && fail "files outside /usr: $(cat "$out/outside")"
grep -v '/$' "$out/paths" | sed 's|^\./|/|' | sort >"$out/files"
sort "$(dirname "$0")/package-files.txt" >"$out/expected"
if ! diff -u "$out/expected" "$out/files" >"$out/difference"; then
    fail "the package's files differ from package-files.txt:
$(cat "$out/difference")"
fi

top="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/strovel-editor/changelog.gz | gzip -dc | head -n 1)"
case "$top" in
    "strovel-editor ($version) "*) ;;
    *) fail "the changelog's latest entry is '$top'" ;;
esac

[ "$status" -eq 0 ] && echo "PASS: package contents and control fields"
exit $status
