#!/bin/sh
# Passes when the suite runs where a clone may well live, as tools/test.sh
# runs it: the source tree on a path with a space and a letter beyond ASCII,
# inside a folder that no other account can enter, its files made under the
# umask 077, readable by their owner alone, and every other tree's facts
# naming its files by that whole path. Every test of such a run has read
# its paths (the trees' facts, the Wine prefixes, the packages, the
# release) from such a place.
#   check_anywhere.sh SOURCE_DIR
set -eu
src=$1
fail() {
    echo "$@"
    echo "the suite did not run where a clone may live; sh tools/test.sh runs it there"
    exit 1
}
case $src in
*" "*) ;;
*) fail "no space in the source tree's path: $src" ;;
esac
printf '%s' "$src" | LC_ALL=C grep -q '[^ -~]' || fail "no letter beyond ASCII in the source tree's path: $src"
closed=""
dir=$src
while [ "$dir" != / ] && [ -z "$closed" ]; do
    case $(stat -c %a "$dir") in *00) closed=$dir ;; esac
    dir=$(dirname "$dir")
done
[ -n "$closed" ] || fail "no folder on the way to $src is closed to other accounts"
mode=$(stat -c %a "$src/CMakeLists.txt")
[ "$mode" = 600 ] || fail "the tree's files were not made under the umask 077: CMakeLists.txt has mode $mode"
trees=0
for facts in "$src"/build/*/tree.facts; do
    [ -f "$facts" ] || continue
    program=$(sed -n 's/^program=//p' "$facts")
    case $program in
    "$src"/build/*) trees=$((trees + 1)) ;;
    *) fail "$facts names its program as \"$program\", not by the tree's path" ;;
    esac
done
[ $trees -gt 1 ] || fail "no other tree's facts under $src/build"
echo "the suite runs in $src (closed from $closed), under the umask 077, with $trees trees"
