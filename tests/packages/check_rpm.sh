#!/bin/sh
# Builds the RPM of one tree under the umask 077, checks its architecture,
# what it requires and suggests, its program's ELF class, machine and
# hardening, its licence and documents and the mode of every file, unpacks it
# into a temporary root, runs the tool from there on the example
# configuration it installs (through the launcher, if one is given, with the
# emulator's -L ROOT, if one is given), and has
# rpmlint look at it.
# Usage: check_rpm.sh BUILD SOURCE LINT_CONFIG ARCHITECTURE ELF_CLASS ELF_MACHINE [LAUNCHER [ROOT]]
set -eu
build=$1 source=$2 lint_config=$3 arch=$4 class=$5 machine=$6 launcher=${7:-} root=${8:-}
fail() {
    echo "$@"
    exit 1
}
[ -f "$lint_config" ] || fail "no rpmlint configuration $lint_config"
# The package's modes must not follow the builder's.
umask 077
# rpmbuild cannot work in a folder whose path has a space.
case ${TMPDIR:-/tmp} in
*[!A-Za-z0-9/._-]*) work=$(mktemp -d /tmp/pelquin-rpm.XXXXXX) ;;
*) work=$(mktemp -d) ;;
esac
trap 'rm -rf "$work"' EXIT
cpack -G RPM --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
# The version the tree was configured with, from the facts it writes.
version=$(sed -n 's/^version=//p' "$build/tree.facts")
rpm=$work/out/pelquin-$version-1.$arch.rpm
[ -f "$rpm" ] || fail "no $(basename "$rpm"):" "$(ls "$work/out")"
echo "package: $(basename "$rpm"), $(stat -c %s "$rpm") bytes"
[ "$(rpm -qp --qf '%{ARCH}' "$rpm")" = "$arch" ] || fail "not labelled $arch"

# rpm marks the libraries of a 64-bit program with (64bit).
case $class in
ELF64) bits='()(64bit)' ;;
*) bits='' ;;
esac
requires=$(rpm -qp --requires "$rpm")
echo "$requires"
for needed in "libodbc.so.2$bits" "libc.so.6$bits"; do
    echo "$requires" | grep -qxF "$needed" || fail "does not require $needed"
done
if [ -z "$bits" ] && echo "$requires" | grep -qF '(64bit)'; then
    fail "a 32-bit program that requires 64-bit libraries"
fi
# unixODBC's tools (odbcinst, isql), which the README's troubleshooting runs.
suggests=$(rpm -qp --suggests "$rpm")
[ "$suggests" = unixODBC ] || fail "suggests '$suggests', not unixODBC"

# Every file with its mode and owner: folders 0755, the program 0755, the
# rest 0644, all root's.
files=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$rpm")
expected=$(
    cat <<'EOF'
-rwxr-xr-x root:root /usr/bin/pelquin
drwxr-xr-x root:root /usr/share/doc/pelquin
-rw-r--r-- root:root /usr/share/doc/pelquin/README.md.gz
-rw-r--r-- root:root /usr/share/doc/pelquin/changelog.gz
-rw-r--r-- root:root /usr/share/doc/pelquin/copyright
-rw-r--r-- root:root /usr/share/doc/pelquin/driver-managers.md.gz
drwxr-xr-x root:root /usr/share/doc/pelquin/examples
-rw-r--r-- root:root /usr/share/doc/pelquin/examples/odbc.ini
-rw-r--r-- root:root /usr/share/doc/pelquin/examples/odbcinst.ini
-rw-r--r-- root:root /usr/share/doc/pelquin/examples/user.ini
drwxr-xr-x root:root /usr/share/licenses/pelquin
-rw-r--r-- root:root /usr/share/licenses/pelquin/LICENSE
-rw-r--r-- root:root /usr/share/man/man1/pelquin.1.gz
EOF
)
[ "$files" = "$expected" ] || fail "unexpected files:" "$files"
licences=$(rpm -qpL "$rpm")
[ "$licences" = /usr/share/licenses/pelquin/LICENSE ] || fail "unexpected licence files:" "$licences"
# Every file under the documents' folder is marked as a document (%doc).
undocumented=$(rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILENAMES}\n]' "$rpm" |
    awk '$3 ~ "^/usr/share/doc/pelquin/" && $2 !~ /^d/ && $1 !~ /d/ { print $3 }')
[ -z "$undocumented" ] || fail "not marked as documents:" "$undocumented"

mkdir "$work/root"
(cd "$work/root" && rpm2cpio "$rpm" | cpio -idm --quiet)
cmp "$work/root/usr/share/licenses/pelquin/LICENSE" "$source/LICENSE"
sh "$(dirname "$0")/check_unpacked.sh" "$work/root" "$source" "$class" "$machine" \
    "$(rpm -qp --qf '%{DESCRIPTION}' "$rpm")" \
    "$(sed -n 's/^program=//p' "$build/tree.facts")" || exit 1
program=$work/root/usr/bin/pelquin
sh "$(dirname "$0")/check_label.sh" "$program" rpm "$arch" || exit 1
docs=$work/root/usr/share/doc/pelquin
# The manual page's examples run on the installed example configuration.
examples=$docs/examples
set --
[ -z "$root" ] || set -- -L "$root"
# shellcheck disable=SC2086 # the launcher is a command and its options
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" $launcher "$@" "$program" -b 2>/dev/null)
[ "$out" = "$(printf 'notes\nreports\ninventory\nledger')" ] || fail "unexpected listing:" "$out"

# rpmlint exits 0 when it finds no error, 64 for errors, and otherwise when
# it could not check the package; the report names the configuration it
# read. The warnings accepted: no-url-tag, since pelquin has no home page to
# name; no-manual-page-for-binary, since rpmlint 2.4 keeps the manual pages'
# section number in place of their name and so reports every program (the
# file list above holds the manual page).
command -v rpmlint >/dev/null || fail "rpmlint not found"
status=0
report=$(rpmlint -c "$lint_config" "$rpm" 2>&1) || status=$?
echo "$report"
case $status in
0) ;;
64) fail "rpmlint found errors" ;;
*) fail "rpmlint could not check the package (status $status)" ;;
esac
echo "$report" | grep -qF "$lint_config" || fail "rpmlint did not read $lint_config"
echo "$report" | grep -q '^ *1 packages and 0 specfiles checked' || fail "rpmlint checked no package"
warnings=$(echo "$report" | grep ': W: ' |
    grep -v -e ': W: no-url-tag$' -e ': W: no-manual-page-for-binary pelquin$' || true)
[ -z "$warnings" ] || fail "rpmlint warnings:" "$warnings"
# The description carries the language C. rpmlint 2.7 checks its spelling
# as en_US; 2.4 has no dictionary for C and checks none of it. Which of the
# two this one does, asked of rpmlint's own spell checker.
interpreter=$(sed -n '1s/^#! *\([^ ]*\).*/\1/p' "$(command -v rpmlint)")
spelling=$("${interpreter:-python3}" -c '
from rpmlint.spellcheck import Spellcheck
print("checked" if Spellcheck().spell_check("A misspellt word", "{}", "C") else "unchecked")
' 2>/dev/null) || spelling=unknown
case $spelling in
checked) echo "rpmlint checked the description's spelling" ;;
unchecked) echo "this rpmlint checks the spelling of no text in the language C:" \
    "the description's spelling is not checked" ;;
*) echo "could not tell whether this rpmlint checks the description's spelling" ;;
esac
echo ok
