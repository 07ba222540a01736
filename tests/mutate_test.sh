#!/bin/sh
# How tools/mutate.py picks its mutants: --check wherever it stands among
# the arguments checks alone, and only the mutants picked; the word picks a
# list, a file or a description that holds it as a whole word, not inside a
# longer one. Run on a copy of the pass in a tree of its own, whose lists
# hold a mutant that does not apply: a pass that checked it, or ran instead
# of checking, fails.
#   mutate_test.sh SOURCE_TREE PYTHON
set -eu
src=$1 python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/tools/mutants" "$tree/src"
cp "$src/tools/mutate.py" "$src/tools/tree_state.sh" "$src/tools/lib.sh" "$tree/tools/"
printf 'one\ntwo\nthree\n' >"$tree/src/text.c"
printf 'four\n' >"$tree/src/zip_text.c"
cat >"$tree/tools/mutants/alpha.txt" <<'LIST'
== the listing is cut short
file: src/text.c
- one
+ 1

== the listings are merged
file: src/text.c
- two
+ 2

== the entry is dropped
file: src/zip_text.c
- four
+
LIST
cat >"$tree/tools/mutants/beta.txt" <<'LIST'
== the count is off
file: src/text.c
- three
+ 3

== this one does not apply
file: src/text.c
- five
+ 5
LIST
(cd "$tree" && git init -q && git add . &&
    GIT_AUTHOR_NAME=pelquin GIT_AUTHOR_EMAIL=pelquin@example.org GIT_COMMITTER_NAME=pelquin \
        GIT_COMMITTER_EMAIL=pelquin@example.org git commit -q -m tree)
failures=0
# EXPECTED_STATUS EXPECTED_LAST_LINE ARGUMENTS...
row() {
    want_status=$1 want=$2
    shift 2
    status=0
    # A pass that runs leaves its scratch copy, if any, in the work folder.
    (cd "$work" && TMPDIR="$work" "$python" "$tree/tools/mutate.py" "$@") >"$work/out" 2>&1 || status=$?
    last=$(tail -n 1 "$work/out")
    if [ "$status" -eq "$want_status" ] && [ "$last" = "$want" ]; then
        echo "mutate.py $*: status $status, $last"
    else
        echo "mutate.py $*: status $status, not $want_status with \"$want\":"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}
row 0 "1 of 1 mutants apply" --check listing
row 0 "1 of 1 mutants apply" listing --check
row 0 "1 of 1 mutants apply" listings --check
row 1 "no mutant matches 'list'" --check list
row 1 "no mutant matches 'alph'" --check alph
row 0 "3 of 3 mutants apply" --check alpha
row 0 "1 of 1 mutants apply" zip --check
row 1 "1 of 2 mutants apply" beta --check
row 2 "usage: mutate.py [--check] [WORD]: one word at most, not: listing zip" --check listing zip
[ "$failures" -eq 0 ] || { echo "$failures rows failed"; exit 1; }
