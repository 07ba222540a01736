#!/bin/sh
# Builds the Debian package of one tree under the umask 077, checks its
# architecture, its dependencies, its program's ELF class and machine and
# the mode of every entry, unpacks it into a temporary root, runs the tool
# from there on the example configuration (through the launcher, if one is
# given), and has lintian look at it.
# Usage: check_deb.sh BUILD EXAMPLES ARCHITECTURE ELF_CLASS ELF_MACHINE [LAUNCHER]
set -eu
build=$1 examples=$2 arch=$3 class=$4 machine=$5 launcher=${6:-}
fail() {
    echo "$@"
    exit 1
}
# The package's modes must not follow the builder's.
umask 077
# lintian cannot open what lies under a path with a letter beyond ASCII.
case ${TMPDIR:-/tmp} in
*[!A-Za-z0-9/._-]*) work=$(mktemp -d /tmp/pelquin-deb.XXXXXX) ;;
*) work=$(mktemp -d) ;;
esac
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
# The version the tree was configured with, from the facts it writes.
version=$(sed -n 's/^version=//p' "$build/tree.facts")
deb=$work/out/pelquin_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"):" "$(ls "$work/out")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "not labelled $arch"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libodbc2' || fail "no dependency on libodbc2"

# Every entry, with its mode and owner: folders 0755, the program 0755, the
# rest 0644, all root's; the licence is in the copyright file alone.
entries=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }')
expected=$(
    cat <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/pelquin
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/pelquin/
-rw-r--r-- root/root ./usr/share/doc/pelquin/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/pelquin/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/pelquin.1.gz
EOF
)
[ "$entries" = "$expected" ] || fail "unexpected entries:" "$entries"

dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/pelquin
header=$(readelf -h "$program")
echo "$header" | grep -q "Class: *$class\$" || fail "not $class:" "$header"
echo "$header" | grep -q "Machine: *$machine\$" || fail "not $machine:" "$header"
# shellcheck disable=SC2086 # the launcher is a command and its options
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" $launcher "$program" -b 2>/dev/null)
expected=$(printf 'notes\nreports\ninventory\nledger')
[ "$out" = "$expected" ] || fail "unexpected listing:" "$out"

# lintian exits 0 when it finds nothing, 1 for errors and warnings, and
# otherwise when it could not check the package; a check it could not run
# it reports and skips.
command -v lintian >/dev/null || fail "lintian not found"
status=0
report=$(TMPDIR=$work lintian --fail-on error,warning "$deb" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
case $status in
0) ;;
1) fail "lintian found errors or warnings" ;;
*) fail "lintian could not check the package (status $status)" ;;
esac
if echo "$report" | grep -q '^skipping check'; then fail "lintian skipped checks"; fi
echo ok
