#!/bin/sh
# A release that fails, or that is stopped, leaves no dist/ (not even the one
# of an earlier release) and no folder in /tmp: one of a commit whose Windows
# code does not compile, which fails once the tarball is made and every tree
# configured, and one of the tree's state, stopped by SIGTERM once its
# tarball is made.
#
#     check_failed_release.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/pelquin-failed-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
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
# left WHAT PID: what the release of process PID left in $tree/dist and /tmp.
left() {
    if [ -e "$tree/dist" ]; then
        echo "$1 leaves dist/: $(ls "$tree/dist" | tr '\n' ' ')"
        status=1
    fi
    for folder in "/tmp/pelquin-release.$2".*; do
        [ ! -e "$folder" ] || { echo "$1 leaves $folder"; rm -rf "$folder"; status=1; }
    done
}

clone broken
echo '#error the release of a commit that does not build' >>"$tree/src/odbc_seam_windows.cpp"
git -C "$tree" commit -q -a -m "does not build"
(cd "$tree" && exec sh tools/release.sh) >"$work/broken.log" 2>&1 &
pid=$!
got=0
wait $pid || got=$?
if [ $got -eq 0 ] || ! grep -q '^release.sh: build-win32 failed' "$work/broken.log"; then
    echo "the release of a commit that does not build ends with status $got, not at build-win32:"
    cat "$work/broken.log"
    status=1
fi
left "a release that failed at build-win32" $pid

clone stopped
(cd "$tree" && exec sh tools/release.sh) >"$work/stopped.log" 2>&1 &
pid=$!
tries=0
until grep -qs "pelquin-$version.tar.gz: [0-9]* bytes" "$work/stopped.log" || [ $tries -eq 600 ]; do
    sleep 0.2
    tries=$((tries + 1))
done
kill -TERM $pid
got=0
wait $pid || got=$?
[ $got -eq 143 ] || { echo "the release stopped by SIGTERM ends with status $got, not 143:"; cat "$work/stopped.log"; status=1; }
left "a release stopped by SIGTERM once its tarball is made" $pid

[ $status -eq 0 ] && echo "a release that fails or is stopped leaves no dist/ and nothing in /tmp"
exit $status
