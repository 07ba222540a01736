#!/bin/sh
# faketime, which dates the Windows installers, keeps its clock in /dev/shm
# and fails with no word of why where that is not writable (a root made by
# hand): the installers' build must say so. A read-only tmpfs on /dev/shm,
# in a mount namespace of the test's own, stands in for such a machine.
# First, the build leaves nothing outside its output folder, whether it
# succeeds, fails or is stopped: nothing in its TMPDIR, and not its probe of
# /dev/shm (whose name holds the build's process id, so that the builds of
# other tests running beside this one are not taken for its own).
# Usage: check_msi_shm.sh BUILD_SH WIN32_EXE WIN64_EXE VERSION
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$1 win32=$2 win64=$3 version=$4

mkdir "$work/tmp"
nothing_left() { # PID HOW
    left=$(ls -A "$work/tmp"; ls -d /dev/shm/pelquin-msi."$1".* 2>/dev/null || true)
    [ -z "$left" ] || { echo "a build that $2 left: $left"; exit 1; }
}
for how in succeeded failed stopped; do
    input=$win32
    [ $how = failed ] && input=$work/missing.exe
    TMPDIR=$work/tmp SOURCE_DATE_EPOCH=1700000000 sh "$build" "$input" "$win64" "$version" \
        "$work/$how" >"$work/$how.out" 2>&1 &
    pid=$!
    if [ $how = stopped ]; then
        # Stopped once it is under way: its scratch folder made.
        tries=0
        while [ -z "$(ls -A "$work/tmp")" ] && [ $tries -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        kill -TERM $pid || true
    fi
    status=0
    wait $pid || status=$?
    case $how/$status in
    succeeded/0 | failed/[1-9]* | stopped/[1-9]*) ;;
    *) echo "the build that $how: status $status"; cat "$work/$how.out"; exit 1 ;;
    esac
    nothing_left $pid $how
done
echo "the build left nothing outside its output folder, whether it succeeded, failed or was stopped"
if [ "$(id -u)" -eq 0 ]; then
    namespace="unshare --mount"
else
    namespace="unshare --map-root-user --mount"
fi
$namespace true 2>/dev/null || { echo "skipped: no mount namespace to be had here"; exit 77; }
status=0
out=$(SOURCE_DATE_EPOCH=1700000000 $namespace \
    sh -c 'mount -t tmpfs -o ro tmpfs /dev/shm && exec sh "$@"' sh "$build" "$win32" "$win64" \
    "$version" "$work/out" 2>&1) || status=$?
echo "$out"
expected="faketime needs a writable /dev/shm"
[ "$status" -eq 2 ] && echo "$out" | grep -qF "$expected" ||
    { echo "expected status 2 and \"$expected\", got status $status"; exit 1; }
[ ! -e "$work/out" ] || [ -z "$(ls "$work/out")" ] || { echo "it made installers all the same"; exit 1; }
echo ok
