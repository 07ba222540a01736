#!/bin/sh
# Sets up, builds and tests every build of pelquin: the native one, the
# Linux ones of cmake/linux-targets.txt (under their emulators where this
# machine cannot run them), the Windows ones under Wine, the one linked to
# iODBC, the native one again under the sanitizers, and the fuzz target.
#
# It all runs in a clone of the tree as it is, uncommitted changes included,
# where a clone may well live: on a path with a space and a non-ASCII letter,
# in a folder that no other account can enter, under the umask 077
# (build/anywhere/, kept between runs; tree.PassesAnywhere checks that the
# suite ran so). The trees build side by side, then the suite tree, whose
# tests run those of every other tree, beside the iODBC, sanitizer and fuzz
# tests. Each step's output is in build/logs/, and shown when it fails; the
# suite's, and that of the installed-* tests, goes to the terminal too.
#
#     sh tools/test.sh [--installed-packages FOLDER]
#
# --installed-packages, for a throwaway root alone (tools/test-debian.sh):
# then each of the release's .deb files in FOLDER is installed in turn, and
# the case table run against the installed program (the installed-* tests).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
installed=""
case ${1:-} in
--installed-packages) installed=$(cd "$2" && pwd) ;;
"") ;;
*) echo "usage: sh tools/test.sh [--installed-packages FOLDER]" >&2; exit 2 ;;
esac
sh "$top/tools/setup.sh" test
# The run's budget of jobs, as tools/release.sh takes it: so many compiler
# jobs at once over all the trees' builds, and tests at once over the runs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
case $jobs in
*[!0-9]* | "" | 0) echo "test.sh: CMAKE_BUILD_PARALLEL_LEVEL is no count of jobs: $jobs" >&2; exit 2 ;;
esac

umask 077
place=$top/build/anywhere
tree="$place/sp ace é/pelquin"
logs=$top/build/logs
mkdir -p "$logs" "$(dirname "$tree")"
chmod 0700 "$place" "$(dirname "$tree")"
rm -rf "$place/source.git"
sh "$top/tools/tree_state.sh" "$top" "$place/source.git"
if [ -d "$tree/.git" ]; then
    # The clone of the last run, and its build trees, brought to this state.
    git -C "$tree" fetch -q "$place/source.git" state
    git -C "$tree" checkout -q -f FETCH_HEAD
    git -C "$tree" clean -q -f -d
else
    git clone -q -b state "$place/source.git" "$tree"
fi
cd "$tree"
# The release that release.Reproducible builds first is kept for
# tools/test-debian.sh, which installs its packages.
export PELQUIN_KEEP_RELEASE="$top/build/tested-release"

# step NAME COMMAND...: runs the command, its output in NAME's log, which it
# shows when the command fails; settle PID... stops when one failed.
me=test.sh
. "$top/tools/lib.sh"
step() {
    logged "$@" && echo "test.sh: $1: done"
}
tree() {
    cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs"
}

# Every tree first, side by side: the suite tree's tests run the others too.
# The builds share the budget through one make's job server: each tree is
# a target of that make, whose cmake --build, given no -j of its own, takes
# its jobs from it (CMAKE_BUILD_PARALLEL_LEVEL would give it one).
built=""
for preset in win32 win64 iodbc $(sh tools/targets.sh --cross tree) asan fuzz; do
    built="$built build-$preset"
    # shellcheck disable=SC2016 # the make rule's own text
    printf 'build-%s:\n\t+@. "$$lib" && logged $@ sh -c %s sh %s && echo "test.sh: $@: done"\n' \
        "$preset" "'cmake --preset \"\$\$1\" && cmake --build --preset \"\$\$1\"'" "$preset"
done >"$place/trees.mk"
echo ".PHONY: all$built" >>"$place/trees.mk"
echo "all:$built" >>"$place/trees.mk"
env -u CMAKE_BUILD_PARALLEL_LEVEL -u MAKEFLAGS -u MFLAGS lib="$top/tools/lib.sh" me="$me" logs="$logs" \
    make -j "$jobs" -f "$place/trees.mk" all || exit 1
step build-suite tree suite

# The iODBC, sanitizer and fuzz tests beside the suite, each run with a
# quarter of the budget (at least one job). The suite takes all of it: most
# of its tests wait on Wine or an emulator more than they compute, and one
# budget's worth of them keeps the cores busy. With a budget of 4 jobs or
# more the three run at once: one after another, they outlasted the suite
# on 6 cores (200 s of them at one job to its 140 s). Below it, three more
# jobs would be more than the budget itself, and one after another they end
# long before the suite (measured on 2 cores).
side=$((jobs / 4))
[ "$side" -gt 0 ] || side=1
others=""
if [ "$jobs" -ge 4 ]; then
    for preset in iodbc asan fuzz; do
        step "test-$preset" ctest --preset "$preset" -j "$side" &
        others="$others $!"
    done
else
    {
        failed=0
        for preset in iodbc asan fuzz; do
            step "test-$preset" ctest --preset "$preset" -j "$side" || failed=1
        done
        exit $failed
    } &
    others=$!
fi
status=0
echo "test.sh: the suite, in $tree:"
tested "$logs/test-suite.log" ctest --preset suite -j "$jobs" || status=1
# shellcheck disable=SC2086 # process numbers
settle $others
# Each test that did not run is one that tests/skips/skips.txt lets skip here.
python3 tests/skips/check_skips.py tests/skips/skips.txt "$logs/test-suite.log" \
    "$logs/test-iodbc.log" "$logs/test-asan.log" "$logs/test-fuzz.log" || status=1
[ $status = 0 ] || { echo "test.sh: the suite failed"; exit 1; }
if [ -n "$installed" ]; then
    step build-installed sh -c 'cmake --preset suite -DPELQUIN_INSTALLED_PACKAGES="$1" &&
        cmake --build --preset suite -j "$2"' sh "$installed" "$jobs"
    tested "$logs/test-installed.log" ctest --preset suite -R '^installed-' -j "$jobs" ||
        { echo "test.sh: the installed packages' tests failed"; exit 1; }
    # Their skips are declared apart: only this run has them.
    python3 tests/skips/check_skips.py tests/skips/installed.txt "$logs/test-installed.log"
fi
echo "test.sh: every test passed"
