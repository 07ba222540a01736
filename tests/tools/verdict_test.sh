#!/bin/sh
# The test command's verdict on a ctest run (tested, in tools/lib.sh): red
# when a test fails, when ctest fails though it says every test passed, and
# when it found no tests; green only when ctest passes and says that all
# did. Run on small test lists of its own.
#   verdict_test.sh SOURCE_TREE CTEST
set -eu
src=$(cd "$1" && pwd) ctest=$2
. "$src/tools/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# suite NAME TEST_STATUS...: a folder of ctest's tests, each ending with the
# status given.
suite() {
    mkdir "$work/$1"
    name=$1 number=0
    shift
    for status in "$@"; do
        number=$((number + 1))
        echo "add_test(test$number \"sh\" \"-c\" \"exit $status\")"
    done >"$work/$name/CTestTestfile.cmake"
}
suite one-fails 0 1 0
suite all-pass 0 0
suite none
# What a ctest that fails after its tests would say.
printf '#!/bin/sh\necho "100%% tests passed, 0 tests failed out of 1"\nexit 8\n' >"$work/fails-after"
chmod 0755 "$work/fails-after"
failures=0
# EXPECTED WHAT COMMAND...: the verdict on the command is EXPECTED, 0 or 1.
row() {
    want=$1 what=$2
    shift 2
    got=0
    tested "$work/log" "$@" >"$work/out" 2>&1 || got=1
    if [ "$got" = "$want" ] && cmp -s "$work/out" "$work/log"; then
        echo "$what: verdict $got"
    else
        echo "$what: verdict $got, not $want, or the log is not what ctest printed:"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}
row 1 "a suite with one failing test" "$ctest" --test-dir "$work/one-fails"
row 0 "a suite whose tests all pass" "$ctest" --test-dir "$work/all-pass"
row 1 "a suite with no tests" "$ctest" --test-dir "$work/none"
row 1 "a ctest that fails though it says every test passed" "$work/fails-after"
[ "$failures" -eq 0 ]
