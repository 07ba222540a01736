#!/bin/sh
# Fails when a package's architecture label does not fit its program, told
# by what the packaging tools themselves know, not by the targets' table that
# gave the label: for a .deb, the GNU type that dpkg-architecture gives the
# label, whose binutils must read the program as their own default format,
# and the program's loader, which must be one that the label's C library
# installs, as dpkg knows it: the architecture's libc6 where it is
# installed, or else the cross compilers' libc6-LABEL-cross, which holds the
# same loader for a sysroot tree (armhf's and armel's programs are both
# 32-bit Arm, but only armhf's loader, ld-linux-armhf.so.3, takes
# hard-float programs); and a 32-bit Arm program's float ABI, which must be
# the label's as dpkg names it (eabihf: hard-float; eabi: soft-float), as
# readelf reads it from the ELF header's flags; for an RPM, rpm's
# platform file of the label, whose word size must be the program's ELF
# class, and the label's processor as GNU's config.sub names it (rpm's
# ppc64le is GNU's powerpc64le), whose byte order dpkg knows, and which the
# binutils of one of dpkg's architectures of that processor must read the
# program as their own default format: ppc64's and ppc64le's programs are
# both 64-bit POWER, but of either byte order.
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
    owners=$(dpkg -S "*/${loader##*/}" 2>/dev/null | sed -n 's/^\([^/]*\): .*/\1/p' | tr -d ' ' |
        tr ',' '\n' | grep -E '^libc6(:[^:]*|-[a-z0-9]*-cross)$' | sort -u | paste -s -d ' ' -)
    echo " $owners " | grep -qE " (libc6:$label|libc6-$label-cross) " ||
        fail "labelled $label, but its loader $loader is ${owners:-no C library's} (as dpkg knows)"
    abi=$(dpkg-architecture -a "$label" -q DEB_HOST_ARCH_ABI 2>/dev/null)
    flags=$(readelf -h "$program" | sed -n 's/^ *Flags: *//p')
    case $abi in
    eabihf) float=hard-float ;;
    eabi) float=soft-float ;;
    *) float="" ;;
    esac
    [ -z "$float" ] || case $flags in
        *"$float ABI"*) ;;
        *) fail "labelled $label, whose ABI ($abi) is $float, but the program's flags are ${flags:-none}" ;;
        esac ;;
rpm)
    macros=/usr/lib/rpm/platform/$label-linux/macros
    [ -f "$macros" ] || fail "rpm knows no architecture $label (no $macros)"
    bits=$(sed -n 's/^%__isa_bits[[:space:]]*//p' "$macros")
    class=$(readelf -h "$program" | sed -n 's/^ *Class: *ELF//p')
    [ "$class" = "$bits" ] || fail "labelled $label, a $bits-bit architecture, but the program is ELF$class"
    canonical=$(sh /usr/share/misc/config.sub "$label-linux" 2>&1) ||
        fail "config.sub knows no processor $label: $canonical"
    facts=$(dpkg-architecture -t "${canonical%%-*}-linux-gnu" 2>&1) ||
        fail "dpkg knows no processor ${canonical%%-*}: $facts"
    cpu=$(echo "$facts" | sed -n 's/^DEB_HOST_ARCH_CPU=//p')
    endian=$(echo "$facts" | sed -n 's/^DEB_HOST_ARCH_ENDIAN=//p')
    data=$(readelf -h "$program" | sed -n 's/^ *Data: .* \([a-z]*\) endian$/\1/p')
    [ "$data" = "$endian" ] ||
        fail "labelled $label, a $endian-endian processor ($cpu), but the program is ${data:-of no byte order}-endian"
    tried="" own=""
    for arch in $(dpkg-architecture -L --match-wildcard "any-gnu-linux-$cpu"); do
        gnu=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null) || continue
        command -v "$gnu-objdump" >/dev/null || continue
        wanted=$("$gnu-ld" --print-output-format)
        format=$("$gnu-objdump" -f "$program" 2>&1 | sed -n 's/.*file format //p')
        [ "$format" = "$wanted" ] && own=$gnu && break
        tried="$tried $gnu ($wanted)"
    done
    [ -n "$own" ] || fail "labelled $label, but the binutils of its processor ($cpu) read the program as" \
        "${format:-nothing}, not as their own:${tried:- none is installed}" ;;
*) fail "usage: check_label.sh PROGRAM deb|rpm LABEL" ;;
esac
echo "label $label fits the program"
