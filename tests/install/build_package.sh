#!/bin/sh
# Makes the Debian package of the build with CPack into a fresh folder, for the
# tests that read it (package_contents, package_lintian).
# Usage: build_package.sh <build folder> <package folder>
# Exit status 77: dpkg-deb or dpkg-shlibdeps (dpkg-dev) is not installed.
set -u
build="$1"
out="$2"
for tool in dpkg-deb dpkg-shlibdeps cpack; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1); then
    echo "FAIL: cpack failed" >&2
    cat "$out/cpack.log" >&2
    exit 1
fi
set -- "$out"/*.deb
if [ ! -f "$1" ] || [ $# -ne 1 ]; then
    echo "FAIL: cpack made no single package: $*" >&2
    exit 1
fi
echo "PASS: made $(basename "$1")"
