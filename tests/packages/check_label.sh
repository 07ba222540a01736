#!/bin/sh
# Fails when a package's architecture label does not fit its program, told
# by what the packaging tools themselves know, not by the targets' table that
# gave the label: for a .deb, the GNU type that dpkg-architecture gives the
# label, whose binutils must read the program as their own default format,
# and the program's loader, which must be one that the label's C library
# installs (as dpkg knows it: armhf's and armel's programs are both 32-bit
# Arm, but only armhf's loader takes hard-float programs); for an RPM, rpm's
# platform file of the label, whose word size must be the program's ELF
# class.
# Usage: check_label.sh PROGRAM deb|rpm LABEL
set -eu
program=$1 kind=$2 label=$3
fail() {
    echo "$@"
    exit 1
}
case $kind in
deb)
    gnu=$(dpkg-architecture -a "$label" -q DEB_HOST_GNU_TYPE 2>/dev/null) ||
        fail "dpkg knows no architecture $label"
    command -v "$gnu-objdump" >/dev/null || fail "no $gnu-objdump to read a program for $label"
    wanted=$("$gnu-ld" --print-output-format)
    format=$("$gnu-objdump" -f "$program" 2>&1 | sed -n 's/.*file format //p')
    [ "$format" = "$wanted" ] ||
        fail "labelled $label ($gnu, $wanted), but the program is ${format:-of no format $gnu knows}"
    loader=$(readelf -lW "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)]$/\1/p')
    [ -n "$loader" ] || fail "the program names no loader"
    owners=$(dpkg -S "*/${loader##*/}" 2>/dev/null | sed -n 's/^\(libc6:[^:]*\): .*/\1/p' | sort -u)
    echo "$owners" | grep -qx "libc6:$label" ||
        fail "labelled $label, but its loader $loader is ${owners:-no C library's} (as dpkg knows)" ;;
rpm)
    macros=/usr/lib/rpm/platform/$label-linux/macros
    [ -f "$macros" ] || fail "rpm knows no architecture $label (no $macros)"
    bits=$(sed -n 's/^%__isa_bits[[:space:]]*//p' "$macros")
    class=$(readelf -h "$program" | sed -n 's/^ *Class: *ELF//p')
    [ "$class" = "$bits" ] || fail "labelled $label, a $bits-bit architecture, but the program is ELF$class" ;;
*) fail "usage: check_label.sh PROGRAM deb|rpm LABEL" ;;
esac
echo "label $label fits the program"
