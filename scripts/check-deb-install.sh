#!/bin/sh
# Installs the Debian package in a fresh Debian 12 (bookworm) made by
# debootstrap in a folder, as a user would (apt-get install ./PACKAGE.deb),
# runs both programs there, removes the package again and checks that nothing
# of it is left: no file of the package, and the desktop's file type and menu
# databases, which the triggers of shared-mime-info and desktop-file-utils
# refresh, know the budget type and the menu entry while the package is
# installed and no longer once it is removed.
#
# Usage: scripts/check-deb-install.sh [PACKAGE.deb]
#   Without a package, builds one in build-deb/ (a release build with Debian's
#   hardening flags, without the tests) and checks that.
#   STROVEL_DEBIAN_MIRROR: the archive to bootstrap from (default
#   http://deb.debian.org/debian). KEEP_ROOT=1 keeps the Debian root folder.
#   JOBS: parallel jobs of the build (default: all cores).
# Needs root (debootstrap and chroot), and installs debootstrap if missing.
set -eu
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    exec sudo -E "$0" "$@"
fi

if [ $# -ge 1 ]; then
    deb="$(readlink -f "$1")"
else
    ./scripts/install-deps.sh
    echo "check-deb-install: building the package in build-deb/"
    # the flags Debian builds its packages with, hardening among them
    DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_BUILD_MAINT_OPTIONS
    # (CMake reads no CPPFLAGS: the preprocessor's, _FORTIFY_SOURCE, go with the compiler's)
    cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DSTROVEL_BUILD_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
    cmake --build build-deb -j "${JOBS:-$(nproc)}" >/dev/null
    rm -f build-deb/*.deb
    (cd build-deb && cpack -G DEB >/dev/null)
    deb="$(readlink -f build-deb/strovel-editor_*.deb)"
    if command -v lintian >/dev/null 2>&1; then
        echo "check-deb-install: lintian"
        lintian --display-info "$deb" 2>&1 | grep -v 'running with root privileges' || true
    fi
fi
[ -f "$deb" ] || {
    echo "check-deb-install: no package '$deb'" >&2
    exit 2
}

if ! command -v debootstrap >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

work="$(mktemp -d /tmp/strovel-bookworm.XXXXXX)"
root="$work/root"
# shellcheck disable=SC2317 # called by the traps
cleanup() {
    if [ "${KEEP_ROOT:-0}" = 1 ]; then
        echo "check-deb-install: the Debian root is kept in $root"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# Every path of the root but those that change without a package (caches,
# logs, the package manager's own records, the temporary folders).
snapshot() {
    in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \
        -o -path /run -o -path /var/cache -o -path /var/log -o -path /var/lib/apt \
        -o -path /var/lib/dpkg -o -path /root \) -prune -o -print | sort >"$work/$1"
}
# apt-get in the root, where dpkg has no terminal for its output
apt_in_root() {
    in_root apt-get -y -q -o Dpkg::Use-Pty=0 "$@"
}
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

echo "check-deb-install: debootstrap --variant=minbase bookworm into $root"
if ! debootstrap --variant=minbase bookworm "$root" \
    "${STROVEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# What a desktop has: the databases of file types and menu entries, and man.
echo "check-deb-install: installing shared-mime-info, desktop-file-utils and man-db"
apt_in_root update >/dev/null
apt_in_root install shared-mime-info desktop-file-utils man-db >/dev/null

name="$(basename "$deb")"
cp "$deb" "$root/tmp/$name"
snapshot before

echo "check-deb-install: apt-get install ./$name"
# shellcheck disable=SC2016 # expanded by the root's shell
if ! in_root sh -c 'cd /tmp && exec apt-get -y -q -o Dpkg::Use-Pty=0 install "./$1"' sh "$name" \
    >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    exit 1
fi
grep -E '^(Setting up strovel|Processing triggers for)' "$work/install.log" || true
echo "check-deb-install: $(grep -c '^Setting up' "$work/install.log") packages set up"

echo "check-deb-install: strovel-report --help"
in_root strovel-report --help >"$work/help" || fail "strovel-report --help failed"
head -n 3 "$work/help"
example=/usr/share/doc/strovel-editor/examples/gum_end_gauge_50mm.strovel
in_root strovel-report "$example" --group "End gauge 50 mm" >"$work/report" ||
    fail "the report of the example failed"
grep '^U ' "$work/report" || fail "the report of the example has no U line"
# the PDF needs fonts and Qt's offscreen platform from the dependencies
in_root strovel-report "$example" --group "End gauge 50 mm" --pdf /tmp/gauge.pdf ||
    fail "the PDF export failed"
head -c 5 "$root/tmp/gauge.pdf" | grep -q '%PDF-' || fail "the PDF export wrote no PDF"
mkdir -m 700 "$root/tmp/runtime"
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime stroveleditor --version ||
    fail "stroveleditor --version failed"
in_root man -P cat strovel-report 2>/dev/null | grep -Eq 'strovel-report +- +report and export' ||
    fail "man strovel-report does not show the page"
grep -qx 'application/x-strovel' "$root/usr/share/mime/types" ||
    fail "the file type database does not know application/x-strovel after the install"
grep -q '^application/x-strovel=org.strovel.StrovelEditor.desktop;' \
    "$root/usr/share/applications/mimeinfo.cache" ||
    fail "the menu database does not open budgets with the editor after the install"
in_root dpkg -L strovel-editor | sort >"$work/package"
snapshot installed

echo "check-deb-install: apt-get remove strovel-editor"
apt_in_root remove strovel-editor >/dev/null
# shellcheck disable=SC2016 # dpkg-query's own ${field}
state="$(in_root dpkg-query -W -f='${db:Status-Abbrev}' strovel-editor 2>/dev/null || true)"
case "$state" in
    i* | c* | h* | u* | t* | w* | f*) fail "strovel-editor is left in the state '$state'" ;;
esac
snapshot after
# The package's paths still there that were not there before it came and that
# no other package owns.
comm -12 "$work/package" "$work/after" | comm -23 - "$work/before" >"$work/kept"
left=""
while IFS= read -r path; do
    in_root dpkg -S "$path" >/dev/null 2>&1 || left="$left $path"
done <"$work/kept"
[ -z "$left" ] || fail "left of the package:$left"
mentions="$(comm -13 "$work/before" "$work/after" | grep -i strovel || true)"
[ -z "$mentions" ] || fail "left after the removal: $mentions"
grep -qx 'application/x-strovel' "$root/usr/share/mime/types" &&
    fail "the file type database still knows application/x-strovel"
grep -q 'org.strovel.StrovelEditor' "$root/usr/share/applications/mimeinfo.cache" &&
    fail "the menu database still names the editor"
if [ -f "$root/usr/share/icons/hicolor/icon-theme.cache" ] &&
    grep -q stroveleditor "$root/usr/share/icons/hicolor/icon-theme.cache"; then
    fail "the icon cache still names the editor's icon"
fi
echo "check-deb-install: $(grep -c . "$work/package") paths of the package installed," \
    "$(comm -23 "$work/installed" "$work/after" | grep -c .) paths gone with its removal," \
    "$(comm -13 "$work/before" "$work/after" | grep -c .) paths of its dependencies stay"

# the dependencies too, so that the root could take the package again
apt_in_root autoremove --purge >/dev/null 2>&1 || true
if [ "$status" -eq 0 ]; then
    echo "PASS: $name installs, runs and removes cleanly in Debian 12"
fi
exit $status
