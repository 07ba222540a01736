#!/bin/sh
# The part of tools/test-debian.sh that runs in a mount namespace of its
# own (unshare --mount): mounts what the tests need in the root made of
# Debian's packages, runs a command there as a login would (the setup of the
# test command's packages, then the test command with the release's
# packages, `sh tools/test.sh --installed-packages`), and unmounts whatever
# happens. Nothing mounted here is seen outside it, and it all goes with the
# namespace's last process.
#
#     sh tools/test-debian-root.sh ROOT COMMAND...
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
me=test-debian-root.sh
. "$top/tools/lib.sh"
[ $# -ge 2 ] || { echo "usage: sh tools/test-debian-root.sh ROOT COMMAND..." >&2; exit 2; }
root=$1
shift
mounted=""
unmount() {
    stop_child
    # What a failed test left running in the root would hold its mounts.
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] &&
            kill -9 "${process#/proc/}" 2>/dev/null
    done
    for point in $mounted; do
        umount -R "$point" 2>/dev/null || umount -R -l "$point" ||
            echo "$me: could not unmount $point" >&2
    done
    mounted=""
}
trap unmount EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# mount_at POINT MOUNT-ARGUMENTS...: the last mounted is the first unmounted.
mount_at() {
    point=$root/$1
    shift
    mount "$@" "$point"
    mounted="$point $mounted"
}
# The root a mount point of its own, as a system's / is, so that a
# test's own mount namespace (unshare --mount) can make it private.
mount --bind "$root" "$root"
mounted=$root
mount_at proc -t proc proc
mount_at sys --rbind /sys
mount_at dev --bind /dev
# Pseudo-terminals of the root's own, with their multiplexer in place of
# the machine's.
mount_at dev/pts -t devpts -o newinstance,gid=5,mode=0620,ptmxmode=0666 devpts
mount_at dev/ptmx --bind "$root/dev/pts/ptmx"
# faketime's semaphores, and Wine's shared memory.
mount_at dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
status=0
# A login's environment, with the locale that every Debian has: Wine
# reads a Windows program's command line in the locale's character set.
background chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" "$@" || status=$?
exit $status
