#!/bin/sh
# What a Debian package and an RPM hold alike, checked where one is unpacked:
# the documents as the tree has them, and the program's ELF class, machine
# and hardening.
# UNSTRIPPED is the build's program before the package stripped it.
# Usage: check_unpacked.sh ROOT SOURCE ELF_CLASS ELF_MACHINE UNSTRIPPED
set -eu
root=$1 source=$2 class=$3 machine=$4 unstripped=$5
fail() {
    echo "$@"
    exit 1
}
docs=$root/usr/share/doc/pelquin
for document in README.md doc/driver-managers.md examples/odbc.ini examples/odbcinst.ini \
    examples/user.ini; do
    cmp "$source/$document" "$docs/${document#doc/}" || fail "$document is not the tree's"
done
program=$root/usr/bin/pelquin
header=$(readelf -h "$program")
echo "$header" | grep -q "Class: *$class\$" || fail "not $class:" "$header"
echo "$header" | grep -q "Machine: *$machine\$" || fail "not $machine:" "$header"
sh "$(dirname "$0")/check_hardening.sh" "$program" "$unstripped" || fail "the program is not hardened"
