#!/bin/sh
# faketime, which dates the Windows installers, keeps its clock in /dev/shm
# and fails with no word of why where that is not writable (a root made by
# hand): the installers' build must say so. A read-only tmpfs on /dev/shm,
# in a mount namespace of the test's own, stands in for such a machine.
# Usage: check_msi_shm.sh BUILD_SH WIN32_EXE WIN64_EXE VERSION
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$1 win32=$2 win64=$3 version=$4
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
