#!/bin/sh
# Builds the Debian package or the RPM of one tree under the umask 077 and
# checks it: its architecture, what it depends on and suggests, the mode and
# owner of every entry (and the RPM's licence and document marks); then,
# unpacked into a temporary root, what the two hold alike: the description
# in the README's words, the documents as they read where installed, the
# example configuration as the tree has it, the program's ELF class,
# machine, label and hardening, the manual page's examples, and the tool run
# from there on the example configuration it installs (through the
# launcher, if one is given, with the emulator's -L ROOT, if one is given);
# last, lintian or rpmlint looks at it.
# Usage: check_package.sh deb|rpm BUILD SOURCE ARCHITECTURE ELF_CLASS ELF_MACHINE [LAUNCHER [ROOT]]
# rpmlint reads PELQUIN_RPMLINT_CONFIG, by default SOURCE/packaging/rpmlint.toml.
set -eu
format=$1 build=$2 source=$3 arch=$4 class=$5 machine=$6 launcher=${7:-} emulator_root=${8:-}
here=$(dirname "$0")
fail() {
    echo "$@"
    exit 1
}
case $format in
deb) ;;
rpm)
    lint_config=${PELQUIN_RPMLINT_CONFIG:-$source/packaging/rpmlint.toml}
    [ -f "$lint_config" ] || fail "no rpmlint configuration $lint_config"
    ;;
*) fail "usage: check_package.sh deb|rpm BUILD SOURCE ARCHITECTURE ELF_CLASS ELF_MACHINE [LAUNCHER [ROOT]]" ;;
esac
# The package's modes must not follow the builder's.
umask 077
# lintian cannot open what lies under a path with a letter beyond ASCII, and
# rpmbuild cannot work in a folder whose path has a space.
case ${TMPDIR:-/tmp} in
*[!A-Za-z0-9/._-]*) work=$(mktemp -d "/tmp/pelquin-$format.XXXXXX") ;;
*) work=$(mktemp -d) ;;
esac
trap 'rm -rf "$work"' EXIT
# A step's output is kept, and shown when it fails.
# shellcheck disable=SC2034 # me and logs are read by lib.sh
me=check_package.sh logs=$work
# shellcheck source=tools/lib.sh
. "$here/../../tools/lib.sh"
# The version the tree was configured with, from the facts it writes.
version=$(sed -n 's/^version=//p' "$build/tree.facts")
case $format in
deb) package=$work/out/pelquin_${version}_$arch.deb generator=DEB ;;
rpm) package=$work/out/pelquin-$version-1.$arch.rpm generator=RPM ;;
esac
logged cpack cpack -G "$generator" --config "$build/CPackConfig.cmake" -B "$work/out" || exit 1
[ -f "$package" ] || fail "no $(basename "$package"):" "$(ls "$work/out")"
echo "package: $(basename "$package"), $(stat -c %s "$package") bytes"

# Every entry with its mode and owner: folders 0755, the program 0755, the
# rest 0644, all root's; in the .deb the licence is in the copyright file
# alone.
case $format in
deb)
    label=$(dpkg-deb -f "$package" Architecture)
    depends=$(dpkg-deb -f "$package" Depends)
    echo "Depends: $depends"
    echo "$depends" | grep -q 'libodbc2' || fail "no dependency on libodbc2"
    # odbcinst, which the README's troubleshooting runs, is not needed to list.
    suggests=$(dpkg-deb -f "$package" Suggests) wanted=odbcinst
    entries=$(dpkg-deb -c "$package" | awk '{ print $1, $2, $6 }')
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
    ;;
rpm)
    label=$(rpm -qp --qf '%{ARCH}' "$package")
    # rpm marks the libraries of a 64-bit program with (64bit).
    case $class in
    ELF64) bits='()(64bit)' ;;
    *) bits='' ;;
    esac
    requires=$(rpm -qp --requires "$package")
    echo "$requires"
    for needed in "libodbc.so.2$bits" "libc.so.6$bits"; do
        echo "$requires" | grep -qxF "$needed" || fail "does not require $needed"
    done
    if [ -z "$bits" ] && echo "$requires" | grep -qF '(64bit)'; then
        fail "a 32-bit program that requires 64-bit libraries"
    fi
    # unixODBC's tools (odbcinst, isql), which the README's troubleshooting runs.
    suggests=$(rpm -qp --suggests "$package") wanted=unixODBC
    entries=$(rpm -qp --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$package")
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
    licences=$(rpm -qpL "$package")
    [ "$licences" = /usr/share/licenses/pelquin/LICENSE ] || fail "unexpected licence files:" "$licences"
    # Every file under the documents' folder is marked as a document (%doc).
    undocumented=$(rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILENAMES}\n]' "$package" |
        awk '$3 ~ "^/usr/share/doc/pelquin/" && $2 !~ /^d/ && $1 !~ /d/ { print $3 }')
    [ -z "$undocumented" ] || fail "not marked as documents:" "$undocumented"
    ;;
esac
[ "$label" = "$arch" ] || fail "labelled '$label', not $arch"
[ "$suggests" = "$wanted" ] || fail "suggests '$suggests', not $wanted"
[ "$entries" = "$expected" ] || fail "unexpected entries:" "$entries"

root=$work/root
mkdir "$root"
case $format in
deb)
    logged unpack dpkg-deb -x "$package" "$root" || exit 1
    description=$(dpkg-deb -f "$package" Description)
    ;;
rpm)
    # shellcheck disable=SC2016 # the inner shell's own arguments
    logged unpack sh -c 'cd "$1" && rpm2cpio "$2" | cpio -idm --quiet' sh "$root" "$package" || exit 1
    cmp "$root/usr/share/licenses/pelquin/LICENSE" "$source/LICENSE" || fail "the licence is not the tree's"
    description=$(rpm -qp --qf '%{DESCRIPTION}' "$package")
    ;;
esac

# The description says what a line holds in the README's words: the name of
# the data source's driver, which ODBC calls the driver's description but
# which is no driver's Description= line.
phrase="with the name of its driver"
opening=$(sed -n '3,/^$/p' "$source/README.md" | tr -s ' \n' '  ')
case $opening in *"$phrase"*) ;; *) fail "the README's opening no longer says '$phrase'" ;; esac
case $(printf '%s' "$description" | tr -s ' \n' '  ') in
*"$phrase"*) ;;
*) fail "the description does not say '$phrase', as the README does:" "$description" ;;
esac
docs=$root/usr/share/doc/pelquin
examples=$docs/examples
for document in examples/odbc.ini examples/odbcinst.ini examples/user.ini; do
    cmp "$source/$document" "$docs/$document" || fail "$document is not the tree's"
done
# The README and the driver managers' page, as they read where installed.
python3 "$here/check_installed_docs.py" "$docs" "$source" ||
    fail "the installed documents do not read well where they are"
program=$root/usr/bin/pelquin
header=$(readelf -h "$program")
echo "$header" | grep -q "Class: *$class\$" || fail "not $class:" "$header"
echo "$header" | grep -q "Machine: *$machine\$" || fail "not $machine:" "$header"
# The hardening is read against the build's program before the package
# stripped it.
sh "$here/check_hardening.sh" "$program" "$(sed -n 's/^program=//p' "$build/tree.facts")" ||
    fail "the program is not hardened"
sh "$here/check_label.sh" "$program" "$format" "$arch" || exit 1
# The manual page's examples run on the installed example configuration:
# every file its examples point the driver managers at is in the package.
named=$(gzip -dc "$root/usr/share/man/man1/pelquin.1.gz" | sed -n 's/^\$ export //p' |
    tr ' ' '\n' | sed -n 's/^[A-Z]*INI=//p' | sort -u)
[ -n "$named" ] || fail "the manual page's examples set no driver manager's file"
for path in $named; do
    case $path in
    /usr/share/doc/pelquin/examples*) [ -e "$root$path" ] ||
        fail "the manual page's examples name $path, which the package does not install" ;;
    *) fail "the manual page's examples name $path, not the installed examples" ;;
    esac
done
set --
[ -z "$emulator_root" ] || set -- -L "$emulator_root"
# shellcheck disable=SC2086 # the launcher is a command and its options
out=$(ODBCSYSINI="$examples" ODBCINI="$examples/user.ini" $launcher "$@" "$program" -b 2>/dev/null)
[ "$out" = "$(printf 'notes\nreports\ninventory\nledger')" ] || fail "unexpected listing:" "$out"

case $format in
deb)
    # lintian exits 0 when it finds nothing, 1 for errors, warnings and
    # (with -I) the notes, among them the hardening ones and the sections a
    # Debian strip removes, and otherwise when it could not check the
    # package; a check it could not run it reports and skips.
    command -v lintian >/dev/null || fail "lintian not found"
    status=0
    report=$(TMPDIR=$work lintian -I --fail-on error,warning,info "$package" 2>&1) || status=$?
    [ -z "$report" ] || echo "$report"
    case $status in
    0) ;;
    1) fail "lintian found errors, warnings or notes" ;;
    *) fail "lintian could not check the package (status $status)" ;;
    esac
    if echo "$report" | grep -q '^skipping check'; then fail "lintian skipped checks"; fi
    ;;
rpm)
    # rpmlint exits 0 when it finds no error, 64 for errors, and otherwise
    # when it could not check the package; the report names the
    # configuration it read. The warnings accepted: no-url-tag, since
    # pelquin has no home page to name; no-manual-page-for-binary, since
    # rpmlint 2.4 keeps the manual pages' section number in place of their
    # name and so reports every program (the file list above holds the
    # manual page).
    command -v rpmlint >/dev/null || fail "rpmlint not found"
    status=0
    report=$(rpmlint -c "$lint_config" "$package" 2>&1) || status=$?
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
    # The description carries the language C. rpmlint 2.7 checks its
    # spelling as en_US; 2.4 has no dictionary for C and checks none of it.
    # Which of the two this one does, asked of rpmlint's own spell checker.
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
    ;;
esac
echo ok
