#!/bin/sh
# Puts the state of a source tree into a new bare repository as the branch
# `state`: the tree's commit with the changes to tracked files and the
# untracked files that .gitignore does not exclude, which is what the tree
# would hold once committed. The tree's own index and branch stay as they
# are. A tree without git history (an unpacked source tarball) gives its
# files, less what .gitignore excludes, as a commit dated the time that its
# packaging/source-commit records, with that file unfilled again, as in the
# commit the tarball was made from: a release of the state then names the
# state's own commit. Says on standard output what it took. With CLONE,
# the state is cloned there too: the scratch tree that a test or a pass of
# mutants changes without touching the source tree.
#   tree_state.sh SOURCE_TREE BARE_REPOSITORY [CLONE]
set -eu
repo=$2 clone=${3:-}
# git names the tree's top by its physical path: a tree reached through a
# symlinked folder is the same tree.
src=$(cd "$1" && pwd -P)
. "$(dirname "$0")/lib.sh"
git_identity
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
    recorded=$src/packaging/source-commit
    made_from=$(sed -n 's/^commit=\([0-9a-f]\{40\}\)$/\1/p' "$recorded")
    if [ -n "$made_from" ]; then
        time=$(sed -n 's/^time=//p' "$recorded")
        export GIT_AUTHOR_DATE="@$time" GIT_COMMITTER_DATE="@$time"
        # shellcheck disable=SC2016 # git archive's placeholders
        unfilled=$(sed -e 's/^commit=.*/commit=$Format:%H$/' -e 's/^time=.*/time=$Format:%ct$/' "$recorded" |
            git hash-object -w --stdin)
        git update-index --cacheinfo "100644,$unfilled,packaging/source-commit"
    fi
    commit=$(echo "the tree" | git commit-tree "$(git write-tree)")
    git update-ref refs/heads/state "$commit"
    echo "building $src, which has no git history, as commit $commit" \
        "${made_from:+(the files of commit $made_from, dated its time)}"
    unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
fi
rm -f "$index"
[ -z "$clone" ] || git clone -q -b state "$repo" "$clone"
