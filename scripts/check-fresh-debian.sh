#!/bin/sh
# Runs the README's test command as a new user would, on a bare Debian 12:
# makes a minimal root with debootstrap (--variant=minbase bookworm: no
# compiler, no Qt, no LLVM), clones the committed branch into it and runs
# ./scripts/run-tests.sh there as root through chroot, with CI=true and no
# terminal, as CI runs it. Its exit status is the test command's.
#
#   sudo scripts/check-fresh-debian.sh [--branch NAME] [--root DIR] [--keep]
#
# --branch  the branch to clone (default: the one checked out here); only
#           what is committed on it is tested
# --root    where to make the root (default: a new folder under /var/tmp);
#           a root kept from an earlier run is used as it is, no longer fresh
# --keep    keep the root afterwards (it is removed by default)
#
# Needs root (debootstrap, mount, chroot) and Debian's mirror; installs
# debootstrap with apt-get when it is missing. Takes a while: the root, the
# packages of scripts/install-deps.sh, then every stage of the test command.
set -eu
cd "$(dirname "$0")/.."
repository="$(pwd)"

branch="$(git rev-parse --abbrev-ref HEAD)"
root=""
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
    --branch) branch="$2"; shift 2 ;;
    --root) root="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "check-fresh-debian: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "check-fresh-debian: needs root (debootstrap, mount, chroot)" >&2
    exit 2
fi
if ! command -v debootstrap >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi
if [ -z "$root" ]; then
    root="$(mktemp -d /var/tmp/strovel-fresh-debian.XXXXXX)"
fi
mkdir -p "$root"
root="$(cd "$root" && pwd)"
if [ "$root" = "/" ]; then
    echo "check-fresh-debian: the root cannot be /" >&2
    exit 2
fi
# as the / of a machine is: mktemp makes it 0700, and the tests that drop to
# the user nobody (permission bits do not bind root) could not reach anything
chmod 755 "$root"

# Unmounts whatever is mounted inside the root, deepest first, and removes
# the root unless it is kept. Never removes a root that still has something
# mounted in it, and never crosses into another file system while removing.
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    for _ in 1 2 3; do
        mounted="$(awk -v root="$root/" 'index($2, root) == 1 { print $2 }' /proc/mounts | sort -r)"
        [ -z "$mounted" ] && break
        for point in $mounted; do
            umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
        done
    done
    if awk -v root="$root/" 'index($2, root) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        echo "check-fresh-debian: something is still mounted in $root; left as it is" >&2
    elif [ -z "$keep" ]; then
        rm -rf --one-file-system "$root"
    else
        echo "check-fresh-debian: the root is kept in $root"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "check-fresh-debian: making a minimal Debian 12 in $root"
if [ ! -x "$root/bin/sh" ]; then
    debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log" 2>&1 || {
        tail -20 "$root.debootstrap.log" >&2
        exit 1
    }
    rm -f "$root.debootstrap.log"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

echo "check-fresh-debian: cloning $branch at $(git rev-parse --short "$branch")"
rm -rf "$root/root/strovel"
git clone --quiet --no-local --branch "$branch" "$repository" "$root/root/strovel"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
# the machine's /dev with what is mounted below it (pts, shm); as a slave, so
# that nothing mounted or unmounted in the root reaches the machine's own
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

echo "check-fresh-debian: running ./scripts/run-tests.sh in the root"
status=0
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI=true /bin/sh -c 'cd /root/strovel && ./scripts/run-tests.sh' </dev/null || status=$?
echo "check-fresh-debian: the test command exited with status $status"
exit $status
