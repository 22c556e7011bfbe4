#!/bin/sh
# The manual pages of both programs render without a warning from man (as
# lintian renders them, and as `man --warnings -l` does), have the sections a
# reader looks for, and name every option the program's --help names.
# Usage: check_man_pages.sh <build folder> <version>
# Exit status 77: man (man-db) is not installed.
set -u
build="$1"
version="$2"

if ! command -v man >/dev/null 2>&1; then
    echo "SKIP: man is not installed"
    exit 77
fi

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8

for program in src/stroveleditor cli/strovel-report; do
    name="$(basename "$program")"
    page="$build/package-files/$name.1.gz"
    if [ ! -s "$page" ]; then
        fail "$page was not made"
        continue
    fi
    MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$work/errors"
    [ -s "$work/errors" ] && fail "$name.1 has warnings: $(cat "$work/errors")"
    MANWIDTH=80 man --warnings -l "$page" >"$work/text" 2>"$work/errors" ||
        fail "man cannot show $name.1"
    [ -s "$work/errors" ] && fail "$name.1 has warnings: $(cat "$work/errors")"

    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$section" "$work/text" || fail "$name.1 has no section $section"
    done
    grep -q "^Strovel Editor $version " "$work/text" ||
        fail "$name.1 does not name version $version in its footer"

    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
        "$build/$program" --help >"$work/help" 2>/dev/null ||
        fail "$name --help failed"
    for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u); do
        grep -q -- "$option" "$work/text" || fail "$name.1 does not name $option"
    done
done

[ "$status" -eq 0 ] && echo "PASS: manual pages"
exit $status
