#!/bin/sh
# The case binary stops at once, saying what is wrong, where it cannot do
# what the description of the build under test asks, rather than test less
# in silence: a switch that is not 1 or 0, a word size that is not 32 or 64,
# a count of model cases that is no whole number above 0; a registry lock of
# the prefix that cannot be opened; a copy of the program for another
# account (as root) that cannot be made. Each row adds its lines to the
# native tree's description, whose tests pass as it is (the first row). A
# run that stops leaves none of its folders behind.
#   check_target_errors.sh CASE_BINARY DESCRIPTION
set -eu
binary=$1 base=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# NAME TESTS STATUS MESSAGE LINES: runs the case binary's TESTS against the
# native description with LINES added, expecting STATUS and MESSAGE among
# what it prints.
row() {
    { cat "$base"; printf '%b' "$5"; } >"$work/target"
    mkdir "$work/tmp"
    status=0
    PELQUIN_TARGET="$work/target" TMPDIR="$work/tmp" "$binary" --gtest_filter="$2" >"$work/out" 2>&1 ||
        status=$?
    left=$(ls -A "$work/tmp")
    rm -rf "$work/tmp"
    if [ -n "$left" ]; then
        echo "$1: status $status, and the run left its folders: $left"
        failures=$((failures + 1))
    elif [ "$status" -eq "$3" ] && grep -qF -- "$4" "$work/out"; then
        echo "$1: status $status, $4"
    else
        echo "$1: status $status, not $3 with \"$4\":"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}
wildcards=CommandLineWildcards.AreNotExpanded
row Valid $wildcards 0 "[  PASSED  ] 1 test" 'windows=0\nmemcheck=1\nemulated=0\nmodel_cases=7\n'
row SwitchYes $wildcards 2 "windows=yes: takes 1 or 0" 'windows=yes\n'
row SwitchTrue $wildcards 2 "memcheck=true: takes 1 or 0" 'memcheck=true\n'
row SwitchTwo $wildcards 2 "emulated=2: takes 1 or 0" 'emulated=2\n'
row SwitchEmpty $wildcards 2 "windows=: takes 1 or 0" 'windows=\n'
row WordBits48 $wildcards 2 "word_bits=48: takes 32 or 64" 'word_bits=48\n'
row WordBitsTrailing $wildcards 2 "word_bits=64x: takes 32 or 64" 'word_bits=64x\n'
row WordBitsSpace $wildcards 2 "word_bits= 64: takes 32 or 64" 'word_bits= 64\n'
row ModelCasesZero $wildcards 2 "model_cases=0: takes a whole number above 0" 'model_cases=0\n'
row ModelCasesNegative $wildcards 2 "model_cases=-3: takes a whole number above 0" 'model_cases=-3\n'
row ModelCasesTrailing $wildcards 2 "model_cases=12abc: takes a whole number above 0" 'model_cases=12abc\n'
row ModelCasesHuge $wildcards 2 "model_cases=99999999999: takes a whole number above 0" \
    'model_cases=99999999999\n'

# Where Wine's odbc32 reads the registry, the real-driver-manager tests take
# the prefix's lock, here a folder that cannot be opened as a file.
prefix="$work/prefix"
mkdir -p "$prefix/odbc-registry.lock"
echo registry >"$prefix/odbc32-lists"
row RegistryLock RealDriverManager.NoDriverInstalledListsNothing 2 \
    "cannot open the registry lock $prefix/odbc-registry.lock" "windows=1\nwine_prefix=$prefix\n"

# As root, a run as nobody takes a copy of the program, of one that is not
# there; another account runs the program where it is.
if [ "$(id -u)" -eq 0 ]; then
    row CopyFails 'Modes/FileAccess.DecidesWhatIsListed/OwnWritable' 2 \
        "cannot copy $work/missing/pelquin" "program=$work/missing/pelquin\n"
else
    echo "CopyFails: not root, so no run takes a copy of the program"
fi
[ "$failures" -eq 0 ] || { echo "$failures rows failed"; exit 1; }
