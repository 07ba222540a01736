#!/bin/sh
# Builds the RPM, checks what it requires and holds, unpacks it into a
# temporary root, runs the tool from there on the example configuration,
# and has rpmlint look at it.
set -eu
build=$1 examples=$2 lint_config=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
rpm=$(ls "$work"/out/pelquin-*.rpm)
echo "package: $(basename "$rpm"), $(stat -c %s "$rpm") bytes"
requires=$(rpm -qp --requires "$rpm")
echo "$requires"
for needed in 'libodbc.so.2()(64bit)' 'libc.so.6()(64bit)'; do
    echo "$requires" | grep -qxF "$needed" || { echo "does not require $needed"; exit 1; }
done
files=$(rpm -qpl "$rpm")
expected=$(printf '%s\n' /usr/bin/pelquin /usr/share/doc/pelquin /usr/share/doc/pelquin/changelog.gz \
    /usr/share/doc/pelquin/copyright /usr/share/man/man1/pelquin.1.gz)
[ "$files" = "$expected" ] || { echo "unexpected files:"; echo "$files"; exit 1; }
mkdir "$work/root"
(cd "$work/root" && rpm2cpio "$rpm" | cpio -idm --quiet)
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" "$work/root/usr/bin/pelquin" -b 2>/dev/null)
[ "$out" = "$(printf 'notes\nreports\ninventory\nledger')" ] || { echo "unexpected listing:"; echo "$out"; exit 1; }
report=$(rpmlint -c "$lint_config" "$rpm" 2>&1 || true)
echo "$report"
if echo "$report" | grep -q ': E: '; then exit 1; fi
echo ok
