#!/bin/sh
# Puts the state of a source tree into a new bare repository as the branch
# `state`: the tree's commit with the changes to tracked files and the
# untracked files that .gitignore does not exclude, which is what the tree
# would hold once committed. The tree's own index and branch stay as they
# are. A tree without git history gives its files, less what .gitignore
# excludes. Says on standard output what it took.
#   tree_state.sh SOURCE_TREE BARE_REPOSITORY
set -eu
src=$1 repo=$2
export GIT_AUTHOR_NAME=pelquin GIT_AUTHOR_EMAIL=pelquin@example.org
export GIT_COMMITTER_NAME=pelquin GIT_COMMITTER_EMAIL=pelquin@example.org
git init -q --bare "$repo"
index=$repo/state-index
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$src" ]; then
    cp "$(git -C "$src" rev-parse --absolute-git-dir)/index" "$index"
    GIT_INDEX_FILE=$index git -C "$src" add -A
    tree=$(GIT_INDEX_FILE=$index git -C "$src" write-tree)
    commit=$(git -C "$src" rev-parse HEAD)
    if [ "$tree" = "$(git -C "$src" rev-parse 'HEAD^{tree}')" ]; then
        echo "building commit $commit"
    else
        commit=$(echo "the working tree" | git -C "$src" commit-tree "$tree" -p "$commit")
        echo "building the working tree as commit $commit (on $(git -C "$src" rev-parse --short HEAD))"
    fi
    git -C "$src" push -q "$repo" "$commit:refs/heads/state"
else
    export GIT_DIR=$repo GIT_WORK_TREE=$src GIT_INDEX_FILE=$index
    git add -A
    commit=$(echo "the tree" | git commit-tree "$(git write-tree)")
    git update-ref refs/heads/state "$commit"
    echo "building $src, which has no git history, as commit $commit"
fi
rm -f "$index"
