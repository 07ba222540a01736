#!/bin/sh
# Builds and tests a copy of the tree as it is, committed or not, where a
# clone may well live: in a folder that no other account can enter, on a
# path with a space and a non-ASCII letter, under the umask 077, so that no
# file of it is readable by another account. There the native tree (without
# the Windows tests) and the iODBC tree build and run their tests.
#   check_anywhere.sh SOURCE_DIR [JOBS]
set -eu
src=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
umask 077
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/sp ace/dé/pelquin"
mkdir -p "$tree"
chmod 0700 "$work" "$work/sp ace" "$work/sp ace/dé" "$tree"

# The files git tracks or would track, as they are in the working tree; cp
# without -p gives them the modes that a clone under this umask has.
(cd "$src" && git ls-files -co --exclude-standard) | while IFS= read -r f; do
    if [ -f "$src/$f" ]; then
        mkdir -p "$tree/$(dirname "$f")"
        cp "$src/$f" "$tree/$f"
    fi
done
cd "$tree"
export GIT_AUTHOR_NAME=pelquin GIT_AUTHOR_EMAIL=pelquin@localhost
export GIT_COMMITTER_NAME=pelquin GIT_COMMITTER_EMAIL=pelquin@localhost
git -c init.defaultBranch=main init -q
git add -A
git -c commit.gpgsign=false commit -q -m "The tree as it was"

run() {
    echo "+ $*"
    "$@"
}
echo "in $tree, umask $(umask):"
run cmake --preset iodbc
run cmake --build --preset iodbc -j "$jobs"
run cmake --preset native -DPELQUIN_WINDOWS_TESTS=OFF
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
