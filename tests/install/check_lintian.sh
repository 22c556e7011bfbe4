#!/bin/sh
# lintian finds neither an error nor a warning in the Debian package made by
# build_package.sh; what it says for information only is shown.
# Usage: check_lintian.sh <package folder>
# Exit status 77: lintian, or dpkg-shlibdeps for the package, is not installed.
set -u
out="$1"
for tool in lintian dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
set -- "$out"/*.deb
if [ ! -f "$1" ]; then
    echo "FAIL: no package in $out (see package_build)" >&2
    exit 1
fi
report="$(lintian --fail-on error,warning --display-info "$1" 2>&1)"
result=$?
printf '%s\n' "$report" | grep -v 'running with root privileges'
if [ "$result" -ne 0 ]; then
    echo "FAIL: lintian reports errors or warnings" >&2
    exit 1
fi
echo "PASS: lintian"
