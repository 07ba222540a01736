#!/bin/sh
# A release that fails, or that is stopped, leaves no dist/ (not even the one
# of an earlier release) and no folder in /tmp, once every process it
# started has ended, and none of them runs on after it: one of a commit whose
# Windows code does not compile, which fails once the tarball is made and
# every tree configured; one of a commit that fails the release's check, once
# every artifact is made; and one of the tree's state, stopped by SIGTERM
# once its tarball is made. Each release runs in a process group of its own,
# which is how its processes are told from the others of the machine.
#
#     check_failed_release.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/pelquin-failed-release.XXXXXX)
# The process groups of the releases not yet seen to end: whatever ends the
# test, their processes end with it.
groups=""
# shellcheck disable=SC2154 # the loop's own variable
trap 'for group in $groups; do kill -s KILL -- "-$group" 2>/dev/null || true; done; rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
version=$(sh "$src/tools/version.sh")
sh "$here/../../tools/tree_state.sh" "$src" "$work/source.git"
. "$here/../../tools/lib.sh"
git_identity
status=0

# clone NAME: a clone of the state in $work/NAME, with a dist/ of before.
clone() {
    tree=$work/$1
    git clone -q -b state "$work/source.git" "$tree"
    mkdir "$tree/dist"
    echo "of an earlier release" >"$tree/dist/SHA256SUMS"
}
# release NAME: starts the release of the clone $work/NAME, its output in
# $work/NAME.log, in a session of its own: its process, $pid, leads the
# process group that holds every process it starts.
release() {
    (cd "$work/$1" && exec setsid sh tools/release.sh) >"$work/$1.log" 2>&1 &
    pid=$!
    groups="$groups $pid"
}
# running GROUP: the processes of the group that have not ended.
running() {
    ps -e -o pgid=,stat=,pid=,args= | awk -v group="$1" '$1 == group && $2 !~ /^Z/'
}
# left WHAT TREE PID: once the release of process PID has ended, what it
# left: processes of its group still running, which are then waited for (at
# most 10 minutes), so that what they go on to make is seen too; then what
# is in TREE/dist and /tmp.
left() {
    if [ -n "$(running "$3")" ]; then
        echo "$1 ends while processes it started run on:"
        running "$3"
        status=1
        tries=0
        while [ -n "$(running "$3")" ] && [ $tries -lt 600 ]; do
            sleep 1
            tries=$((tries + 1))
        done
        if [ -n "$(running "$3")" ]; then
            echo "still running after 10 minutes: killed"
            kill -s KILL -- "-$3"
            while [ -n "$(running "$3")" ]; do sleep 1; done
        fi
    fi
    groups=$(echo " $groups " | sed "s/ $3 / /")
    if [ -e "$2/dist" ]; then
        echo "$1 leaves dist/: $(ls "$2/dist" | tr '\n' ' ')"
        status=1
    fi
    for folder in "/tmp/pelquin-release.$3".*; do
        [ ! -e "$folder" ] || { echo "$1 leaves $folder"; rm -rf "$folder"; status=1; }
    done
}
# failed WHAT NAME PID STEP: the release of process PID ends failing at STEP,
# and leaves nothing.
failed() {
    got=0
    wait "$3" || got=$?
    if [ $got -eq 0 ] || ! grep -q "^release.sh: $4 failed" "$work/$2.log"; then
        echo "the release of $1 ends with status $got, not at $4:"
        cat "$work/$2.log"
        status=1
    fi
    left "the release of $1" "$work/$2" "$3"
}

# two_trees: the clone's commit has two Linux trees, the native one and one
# with a sysroot and an emulator, which the two releases that fail take:
# what a release leaves behind does not grow with the rows, and every
# further row is a whole tree built for nothing (a failed release waits for
# the trees still building).
two_trees() {
    awk -F '\t' '/^#/ || $1 == "tree" || $1 == "native" || $1 == "linux-s390x"' \
        "$tree/cmake/linux-targets.txt" >"$work/two-trees.txt"
    cp "$work/two-trees.txt" "$tree/cmake/linux-targets.txt"
}

# The release that fails its check makes every artifact first: it runs
# beside the other two.
clone unchecked
sed -i 's/^if __name__ == "__main__":$/if "--packages" not in sys.argv:\n    sys.exit("this commit fails the check")\n&/' \
    "$tree/tests/release/check_release.py"
two_trees
git -C "$tree" commit -q -a -m "fails the check"
release unchecked
unchecked=$pid

clone broken
echo '#error the release of a commit that does not build' >>"$tree/src/odbc_seam_windows.cpp"
two_trees
git -C "$tree" commit -q -a -m "does not build"
release broken
failed "a commit that does not build" broken $pid build-win32

clone stopped
release stopped
tries=0
until grep -qs "pelquin-$version.tar.gz: [0-9]* bytes" "$work/stopped.log" || [ $tries -eq 600 ]; do
    sleep 0.2
    tries=$((tries + 1))
done
[ "$(ps -o pgid= -p $pid | tr -d ' ')" = "$pid" ] ||
    { echo "the release runs in the process group $(ps -o pgid= -p $pid), not one of its own"; status=1; }
kill -TERM $pid
got=0
wait $pid || got=$?
[ $got -eq 143 ] || { echo "the release stopped by SIGTERM ends with status $got, not 143:"; cat "$work/stopped.log"; status=1; }
left "a release stopped by SIGTERM once its tarball is made" "$work/stopped" $pid

failed "a commit that fails the check" unchecked $unchecked check

[ $status -eq 0 ] && echo "a release that fails or is stopped leaves no dist/, nothing in /tmp and no process running"
exit $status
