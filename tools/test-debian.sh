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
#     sh tools/test-debian.sh [--here-too] [RELEASE]   (RELEASE: trixie unless given)
#
# --here-too, as .ci/run runs it: the test command runs on this machine
# first, while the root is made and the packages that the tests need are
# installed in it, which keeps fewer than two cores busy; the release that
# it keeps is the one installed in the root.
#
# It needs root, for the root's mounts and chroot: as another user it says
# so and does nothing more (with --here-too, once the test command has run
# here), and under CI (the variable CI set, as .ci/run sets it) it fails at
# once. Nothing is kept: the root, its mounts and the release's build go
# when it ends, and the test command run here with all it started, whether
# the tests pass, fail, or it is interrupted. The root takes up to 20 GB of
# disk, under /var/tmp.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)

me=test-debian.sh
. "$top/tools/lib.sh"
fail() {
    echo "test-debian.sh: $*" >&2
    exit 1
}

here_too=0
if [ "${1:-}" = --here-too ]; then
    here_too=1
    shift
fi
case ${1:-} in
-*) echo "usage: sh tools/test-debian.sh [--here-too] [RELEASE]" >&2; exit 2 ;;
esac
release=${1:-trixie}

# here_test: sh tools/test.sh on this machine, in a session and process
# group of its own that it leads, so that when this is stopped, the test
# command ends with every process it started; stop_here ends it so.
here=""
here_test() {
    setsid sh "$top/tools/test.sh" &
    here=$!
    ran=0
    wait "$here" || ran=$?
    here=""
    [ $ran -eq 0 ] || fail "the test command failed here"
}
stop_here() {
    [ -n "$here" ] || return 0
    kill -s TERM -- "-$here" 2>/dev/null || true
    wait "$here" 2>/dev/null || true
    here=""
}

if [ "$(id -u)" -ne 0 ]; then
    why="a root of Debian $release takes chroot and mounts, which only root may make; run this as root"
    # A CI's run is green only with the other release's tests.
    [ -z "${CI:-}" ] || fail "$why (under CI, where it may not skip)"
    if [ $here_too = 1 ]; then
        trap stop_here EXIT
        trap 'exit 130' INT
        trap 'exit 143' TERM
        here_test
    fi
    echo "test-debian.sh: skipped: $why" >&2
    exit 0
fi
sh "$top/tools/setup.sh" debian-root

# On the disk, not in a /tmp that may be memory: the root and its builds
# take gigabytes.
work=$(mktemp -d /var/tmp/pelquin-debian.XXXXXX)
maker=""
cleanup() {
    stop_child
    stop_here
    if [ -n "$maker" ]; then
        kill -TERM "$maker" 2>/dev/null || true
        wait "$maker" 2>/dev/null || true
    fi
    # The mounts were the namespace's alone; should one be seen here, the
    # root stays, rather than take the machine's files with it.
    if grep -qF " $work/" /proc/mounts; then
        echo "test-debian.sh: $work still has mounts; left in place" >&2
    else
        # Its hundreds of thousands of files go faster many folders at
        # once; what those could not remove, the last rm says.
        find "$work" -mindepth 3 -maxdepth 3 -print0 |
            xargs -0 -r -n 16 -P "$(nproc)" rm -rf --one-file-system || true
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
root=$work/root

# The tree's state, as the tests here see it, as a commit.
sh "$top/tools/tree_state.sh" "$top" "$work/source.git"

# The root, made beside whatever runs here, its output in a log of its own
# shown when it fails: Debian's minimal base, a clone of the state, and the
# packages that the test command installs, installed by it.
# The root is thrown away at the end: dpkg need not wait for each file to
# reach the disk. The build machine's architecture, and i386 for Wine's
# 32-bit side.
native=$(sh "$top/tools/targets.sh" --native deb)
echo "test-debian.sh: making a root of Debian $release"
(
    # What runs is ended, and waited for, when this is stopped.
    trap 'stop_child; exit 143' TERM
    background mmdebstrap --quiet --variant=minbase --architectures="$native",i386 \
        --dpkgopt=force-unsafe-io "$release" "$root"
    git clone -q -b state "$work/source.git" "$root/pelquin"
    background unshare --mount --propagation private sh "$top/tools/test-debian-root.sh" "$root" \
        sh /pelquin/tools/setup.sh test
) >"$work/root.log" 2>&1 &
maker=$!

if [ $here_too = 1 ]; then
    echo "test-debian.sh: sh tools/test.sh here, on $(. /etc/os-release && echo "$PRETTY_NAME")," \
        "while the root is made"
    here_test
fi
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

made=0
wait "$maker" || made=$?
maker=""
[ $made -eq 0 ] || { cat "$work/root.log"; fail "the root of Debian $release could not be made"; }
echo "test-debian.sh: the root of Debian $release is made, with the packages the tests need"
mkdir "$root/pelquin-release"
cp "$packages"/*.deb "$root/pelquin-release/"
# The release that made them, whose missing architectures they lack.
sh "$top/tools/targets.sh" --release >"$root/pelquin-release/made-on"
rm -rf "$work/release"

echo "test-debian.sh: sh tools/test.sh in Debian $release ($(. "$root/etc/os-release" &&
    echo "$PRETTY_NAME"))"
status=0
# The root's mounts, and the test command in it, in a mount namespace of
# their own (tools/test-debian-root.sh).
background unshare --mount --propagation private sh "$top/tools/test-debian-root.sh" "$root" \
    sh /pelquin/tools/test.sh --installed-packages /pelquin-release || status=$?
if [ $status -eq 0 ]; then
    echo "test-debian.sh: the tests and the release's packages pass on Debian $release"
else
    echo "test-debian.sh: tests failed on Debian $release" >&2
fi
exit $status
