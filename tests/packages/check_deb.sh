#!/bin/sh
# Builds the Debian package of one tree under the umask 077, checks its
# architecture, its dependencies and suggestions, its program's ELF class,
# machine and hardening, the mode of every entry and the documents it
# carries, unpacks it into a temporary root, runs the tool from there on the
# example configuration it installs (through the launcher, if one is given, with the
# emulator's -L ROOT, if one is given),
# and has lintian look at it, its notes included.
# Usage: check_deb.sh BUILD SOURCE ARCHITECTURE ELF_CLASS ELF_MACHINE [LAUNCHER [ROOT]]
set -eu
build=$1 source=$2 arch=$3 class=$4 machine=$5 launcher=${6:-} root=${7:-}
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
# odbcinst, which the README's troubleshooting runs, is not needed to list.
suggests=$(dpkg-deb -f "$deb" Suggests)
[ "$suggests" = odbcinst ] || fail "Suggests: '$suggests', not odbcinst"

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
-rw-r--r-- root/root ./usr/share/doc/pelquin/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/pelquin/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/pelquin/copyright
-rw-r--r-- root/root ./usr/share/doc/pelquin/driver-managers.md.gz
drwxr-xr-x root/root ./usr/share/doc/pelquin/examples/
-rw-r--r-- root/root ./usr/share/doc/pelquin/examples/odbc.ini
-rw-r--r-- root/root ./usr/share/doc/pelquin/examples/odbcinst.ini
-rw-r--r-- root/root ./usr/share/doc/pelquin/examples/user.ini
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/pelquin.1.gz
EOF
)
[ "$entries" = "$expected" ] || fail "unexpected entries:" "$entries"

dpkg-deb -x "$deb" "$work/root"
sh "$(dirname "$0")/check_unpacked.sh" "$work/root" "$source" "$class" "$machine" \
    "$(dpkg-deb -f "$deb" Description)" \
    "$(sed -n 's/^program=//p' "$build/tree.facts")" || exit 1
program=$work/root/usr/bin/pelquin
sh "$(dirname "$0")/check_label.sh" "$program" deb "$arch" || exit 1
docs=$work/root/usr/share/doc/pelquin
# The manual page's examples run on the installed example configuration:
# every file its examples point the driver managers at is in the package.
named=$(gzip -dc "$work/root/usr/share/man/man1/pelquin.1.gz" | sed -n 's/^\$ export //p' |
    tr ' ' '\n' | sed -n 's/^[A-Z]*INI=//p' | sort -u)
[ -n "$named" ] || fail "the manual page's examples set no driver manager's file"
for path in $named; do
    case $path in
    /usr/share/doc/pelquin/examples*) [ -e "$work/root$path" ] ||
        fail "the manual page's examples name $path, which the package does not install" ;;
    *) fail "the manual page's examples name $path, not the installed examples" ;;
    esac
done
examples=$docs/examples
set --
[ -z "$root" ] || set -- -L "$root"
# shellcheck disable=SC2086 # the launcher is a command and its options
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" $launcher "$@" "$program" -b 2>/dev/null)
expected=$(printf 'notes\nreports\ninventory\nledger')
[ "$out" = "$expected" ] || fail "unexpected listing:" "$out"

# lintian exits 0 when it finds nothing, 1 for errors, warnings and (with
# -I) the notes, among them the hardening ones and the sections a Debian
# strip removes, and otherwise when it could not check the package; a check
# it could not run it reports and skips.
command -v lintian >/dev/null || fail "lintian not found"
status=0
report=$(TMPDIR=$work lintian -I --fail-on error,warning,info "$deb" 2>&1) || status=$?
[ -z "$report" ] || echo "$report"
case $status in
0) ;;
1) fail "lintian found errors, warnings or notes" ;;
*) fail "lintian could not check the package (status $status)" ;;
esac
if echo "$report" | grep -q '^skipping check'; then fail "lintian skipped checks"; fi
echo ok
