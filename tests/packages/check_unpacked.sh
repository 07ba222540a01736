#!/bin/sh
# What a Debian package and an RPM hold alike, checked where one is unpacked:
# the description, the documents as they read where installed, the example
# configuration as the tree has it, and the program's ELF class, machine and
# hardening.
# UNSTRIPPED is the build's program before the package stripped it.
# Usage: check_unpacked.sh ROOT SOURCE ELF_CLASS ELF_MACHINE DESCRIPTION UNSTRIPPED
set -eu
root=$1 source=$2 class=$3 machine=$4 description=$5 unstripped=$6
fail() {
    echo "$@"
    exit 1
}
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
for document in examples/odbc.ini examples/odbcinst.ini examples/user.ini; do
    cmp "$source/$document" "$docs/$document" || fail "$document is not the tree's"
done
# The README and the driver managers' page, as they read where installed.
python3 "$(dirname "$0")/check_installed_docs.py" "$docs" "$source" ||
    fail "the installed documents do not read well where they are"
program=$root/usr/bin/pelquin
header=$(readelf -h "$program")
echo "$header" | grep -q "Class: *$class\$" || fail "not $class:" "$header"
echo "$header" | grep -q "Machine: *$machine\$" || fail "not $machine:" "$header"
sh "$(dirname "$0")/check_hardening.sh" "$program" "$unstripped" || fail "the program is not hardened"
