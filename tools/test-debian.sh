#!/bin/sh
# Runs the test command, `sh tools/test.sh`, on another Debian release, as a
# new user there would: in a root made afresh from Debian's packages with
# mmdebstrap (amd64, with i386 as a second architecture), holding a clone of
# this tree as it is, uncommitted changes included. Then it installs the
# release's Debian packages there, built here by tools/release.sh from the
# same state, with apt-get, one after the other, and runs the case table
# against each installed /usr/bin/pelquin and that release's unixODBC: the
# amd64 one and each cross tree's of cmake/linux-targets.txt, under its
# emulator where it has one.
#
#     sh tools/test-debian.sh [RELEASE]      (RELEASE: trixie unless given)
#
# It needs root, for the root's mounts and chroot: as another user it says
# so and does nothing. Nothing is kept: the root, its mounts and the
# release's build go when it ends, whether the tests pass, fail, or it is
# interrupted. The root takes up to 12 GB of disk, under /var/tmp.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

# background COMMAND...: runs the command and waits for it, in a way that a
# signal to this shell interrupts, so that its trap runs at once: a shell
# runs no trap while a command in the foreground runs.
child=""
background() {
    "$@" &
    child=$!
    wait "$child" || { status=$?; child=""; return $status; }
    child=""
}
# stop_child: ends the command still running, if any, and waits for it.
stop_child() {
    [ -z "$child" ] || { kill -TERM "$child" 2>/dev/null; wait "$child" 2>/dev/null || true; }
    child=""
}

# Inside the root: the test command, then the release's packages.
if [ "${1:-}" = --inside ]; then
    exec sh /pelquin/tools/test.sh --installed-packages /pelquin-release
fi

# In a mount namespace of its own: mounts what the tests need, runs the
# inside part in the root, and unmounts whatever happens. Nothing mounted
# here is seen outside it, and it all goes with the namespace's last process.
if [ "${1:-}" = --mounted ]; then
    root=$2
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
                echo "test-debian.sh: could not unmount $point" >&2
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
        LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" sh /pelquin/tools/test-debian.sh --inside ||
        status=$?
    exit $status
fi

release=${1:-trixie}
if [ "$(id -u)" -ne 0 ]; then
    echo "test-debian.sh: skipped: a root of Debian $release takes chroot and mounts, which only" \
        "root may make; run this as root" >&2
    exit 0
fi
sh "$top/tools/setup.sh" debian-root

# On the disk, not in a /tmp that may be memory: the root and its builds
# take gigabytes.
work=$(mktemp -d /var/tmp/pelquin-debian.XXXXXX)
cleanup() {
    stop_child
    # The mounts were the namespace's alone; should one be seen here, the
    # root stays, rather than take the machine's files with it.
    if grep -qF " $work/" /proc/mounts; then
        echo "test-debian.sh: $work still has mounts; left in place" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
root=$work/root

# The tree's state, as the tests here see it, as a commit.
sh "$top/tests/release/tree_state.sh" "$top" "$work/source.git"

# The release of that state, made on this machine: the one that
# tools/test.sh's release.Reproducible built first and kept, where it is of
# the same files, or else built here.
kept=$top/build/tested-release
packages=$work/release/dist
if [ "$(cat "$kept/tree" 2>/dev/null)" = "$(git -C "$work/source.git" rev-parse 'state^{tree}')" ]; then
    echo "test-debian.sh: the release's packages from $kept, which tools/test.sh built of this state"
    packages=$kept
else
    git clone -q -b state "$work/source.git" "$work/release"
    echo "test-debian.sh: building the release on $(. /etc/os-release && echo "$PRETTY_NAME")"
    background sh "$work/release/tools/release.sh" >"$work/release.log" 2>&1 ||
        { cat "$work/release.log"; echo "test-debian.sh: the release failed" >&2; exit 1; }
    cat "$work/release.log"
fi

echo "test-debian.sh: making a root of Debian $release"
# The root is thrown away at the end: dpkg need not wait for each file to
# reach the disk.
# The build machine's architecture, and i386 for Wine's 32-bit side.
native=$(sh "$top/tools/targets.sh" --native deb)
background mmdebstrap --quiet --variant=minbase --architectures="$native",i386 \
    --dpkgopt=force-unsafe-io "$release" "$root"
git clone -q -b state "$work/source.git" "$root/pelquin"
mkdir "$root/pelquin-release"
cp "$packages"/*.deb "$root/pelquin-release/"
rm -rf "$work/release"

echo "test-debian.sh: sh tools/test.sh in Debian $release ($(. "$root/etc/os-release" &&
    echo "$PRETTY_NAME"))"
status=0
background unshare --mount --propagation private sh "$top/tools/test-debian.sh" --mounted "$root" ||
    status=$?
if [ $status -eq 0 ]; then
    echo "test-debian.sh: the tests and the release's packages pass on Debian $release"
else
    echo "test-debian.sh: tests failed on Debian $release" >&2
fi
exit $status
