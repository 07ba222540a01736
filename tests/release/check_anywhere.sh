#!/bin/sh
# Builds and tests a copy of the tree as it is, committed or not, where a
# clone may well live: in a folder that no other account can enter, on a
# path with a space and a non-ASCII letter, under the umask 077, so that no
# file of it is readable by another account. There the native tree (without
# the Windows tests) and the iODBC tree build and run their tests.
#   check_anywhere.sh SOURCE_DIR [JOBS]
set -eu
src=$(cd "$1" && pwd -P)
jobs=${2:-$(nproc)}
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/sp ace/dé/pelquin"
mkdir -p "$(dirname "$tree")"
chmod 0700 "$work" "$work/sp ace" "$work/sp ace/dé"

# The tree as it would be once committed, cloned there: the clone's files
# get the modes that this umask gives them.
sh "$(dirname "$0")/tree_state.sh" "$src" "$work/source.git"
git clone -q -b state "$work/source.git" "$tree"
cd "$tree"

run() {
    echo "+ $*"
    "$@"
}
echo "in $tree, umask $(umask):"
run cmake --preset iodbc
run cmake --build --preset iodbc -j "$jobs"
run cmake --preset native
run cmake --build --preset native -j "$jobs"
# Both test runs, whatever the first gives.
status=0
run ctest --preset native -j "$jobs" || status=1
run ctest --preset iodbc -j "$jobs" || status=1
if [ $status -ne 0 ]; then
    echo "tests failed in $tree"
    exit 1
fi
echo "the native and the iODBC tests pass in $tree"
