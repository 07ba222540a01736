#!/bin/sh
# tree_state.sh takes a clone's state as a commit on the clone's HEAD, and
# the changes not committed with it, however the clone is reached: by its
# own path, or through a symlinked folder, as `sh tools/test.sh` run from a
# symlinked path hands it on. A clone taken for a tree with no git history
# would be one commit without parents, dated now.
#   tree_state_test.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd)
. "$src/tools/lib.sh"
git_identity
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/real"
ln -s real "$work/link"
clone=$work/real/clone
git init -q "$clone"
mkdir "$clone/packaging"
cp "$src/packaging/source-commit" "$clone/packaging/"
echo one >"$clone/file"
git -C "$clone" add file packaging
git -C "$clone" commit -q -m one
head=$(git -C "$clone" rev-parse HEAD)
failures=0
# PATH CHANGED EXPECTED_PARENT: the state of the clone reached by PATH,
# with an untracked file when CHANGED is 1, is HEAD itself or, with the
# change, a commit whose parent is HEAD.
row() {
    rm -rf "$work/state.git"
    [ "$2" = 0 ] || echo two >"$clone/untracked"
    sh "$src/tools/tree_state.sh" "$1" "$work/state.git" >"$work/out" 2>&1 || {
        echo "$1: tree_state.sh failed:"; cat "$work/out"; failures=$((failures + 1)); return; }
    if [ "$2" = 0 ]; then
        got=$(git -C "$work/state.git" rev-parse state)
    else
        got=$(git -C "$work/state.git" rev-parse --verify -q 'state^' || echo "no parent")
        git -C "$work/state.git" cat-file -e state:untracked 2>/dev/null || got="$got, without the change"
    fi
    if [ "$got" = "$head" ]; then
        echo "$1 (changed: $2): $(cat "$work/out")"
    else
        echo "$1 (changed: $2): the state is not on HEAD $head but $got: $(cat "$work/out")"
        failures=$((failures + 1))
    fi
    rm -f "$clone/untracked"
}
row "$clone" 0
row "$clone" 1
row "$work/link/clone" 0
row "$work/link/clone" 1
[ "$failures" -eq 0 ]
