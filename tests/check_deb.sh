#!/bin/sh
# Builds the Debian package, unpacks it into a temporary root, runs the tool
# from there on the example configuration, and has lintian look at it.
set -eu
build=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$(ls "$work"/out/pelquin_*.deb)
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | grep -q 'libodbc2' || { echo "no dependency on libodbc2"; exit 1; }
dpkg-deb -x "$deb" "$work/root"
test -x "$work/root/usr/bin/pelquin"
test -s "$work/root/usr/share/man/man1/pelquin.1.gz" || { echo "no manual page"; exit 1; }
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" "$work/root/usr/bin/pelquin" -b 2>/dev/null)
expected=$(printf 'notes\nreports\ninventory\nledger')
[ "$out" = "$expected" ] || { echo "unexpected listing:"; echo "$out"; exit 1; }
if command -v lintian >/dev/null; then
    report=$(lintian "$deb" 2>/dev/null || true)
    echo "$report"
    if echo "$report" | grep -q '^E:'; then exit 1; fi
fi
echo ok
