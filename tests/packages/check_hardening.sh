#!/bin/sh
# Fails when a Linux program, as a package ships it, lacks what Debian builds
# its own programs with: position-independent, every relocation done at
# start and then read-only (BIND_NOW, GNU_RELRO), a stack protector, the
# fortified libc calls, the processor's control-flow marks (x86's endbr,
# arm64's pointer authentication), and no .comment or .note section left by
# the compilers.
# With the build's unstripped program, UNSTRIPPED, also that the stack
# protector is as strong as Debian's: every unit's debug information records
# -fstack-protector-strong among the options it was compiled with (the
# weaker -fstack-protector leaves bare the functions whose locals are
# structures or arrays of more than characters; which functions those are
# after the optimiser differs from one compiler to the next).
# Usage: check_hardening.sh PROGRAM [UNSTRIPPED]
set -eu
program=$1 unstripped=${2:-}
status=0
fail() {
    echo "$@"
    status=1
}
machine=$(readelf -hW "$program" | sed -n 's/^ *Machine: *//p')
readelf -hW "$program" | grep -q '^ *Type: *DYN' || fail "not position-independent (not ET_DYN)"
dynamic=$(readelf -dW "$program")
echo "$dynamic" | grep -q '(FLAGS_1).*Flags:.* PIE' || fail "no PIE flag:" "$dynamic"
echo "$dynamic" | grep -q '(FLAGS_1).*Flags:.* NOW' || fail "no NOW flag (-z now):" "$dynamic"
echo "$dynamic" | grep -q '(FLAGS).*BIND_NOW' || fail "no BIND_NOW (-z now)"
readelf -lW "$program" | grep -q '^ *GNU_RELRO ' || fail "no GNU_RELRO segment (-z relro)"

# The libc calls it makes: fortified ones and no unfortified printf family.
# The name follows the section index, UND for an import; ppc64el's symbols
# carry a field more before it ("[<localentry>: 8]").
calls=$(readelf --dyn-syms -W "$program" |
    awk '{ for (i = 7; i < NF; i++) if ($i == "UND") { sub(/@.*/, "", $(i + 1)); print $(i + 1) } }')
echo "$calls" | grep -qx '__stack_chk_fail' || fail "no stack protector (__stack_chk_fail)"
fortified=$(echo "$calls" | grep -x '__.*_chk' | grep -vx '__stack_chk_fail' || true)
[ -n "$fortified" ] || fail "no fortified call (__printf_chk and the like)"
plain=$(echo "$calls" | grep -xE '(v?f?|v?s|v?sn)printf|memcpy|memmove|strcpy|strcat|read' |
    while read -r call; do echo "$fortified" | grep -qx "__${call}_chk" || echo "$call"; done)
case $plain in *printf*) fail "unfortified calls:" $plain ;; esac

sections=$(readelf -SW "$program" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
for section in .comment .note; do
    echo "$sections" | grep -qxF "$section" && fail "a $section section, which a Debian strip removes"
done

# The control-flow mark of the machine's row of the targets' table, looked
# for with that row's binutils; armhf and ppc64el have none that Debian
# builds with.
row=$(sh "$(dirname "$0")/../../tools/targets.sh" elf_machine gnu cf_mark cf_note | grep "^$machine	" || true)
# Two rows of one machine (armhf's and armel's 32-bit Arm) are told apart by
# the float ABI that the program's flags name, as dpkg names each GNU type's.
if [ "$(echo "$row" | wc -l)" -gt 1 ]; then
    flags=$(readelf -h "$program" | sed -n 's/^ *Flags: *//p')
    row=$(echo "$row" | while IFS='	' read -r _ gnu _ _; do
        case $(dpkg-architecture -t "$gnu" -q DEB_HOST_ARCH_ABI 2>/dev/null):$flags in
        eabihf:*hard-float*|eabi:*soft-float*) echo "$row" | grep -F "	$gnu	" ;;
        esac
    done)
    [ "$(echo "$row" | grep -c .)" -le 1 ] || row=$(echo "$row" | head -n 1)
fi
gnu=$(echo "$row" | cut -f 2) mark=$(echo "$row" | cut -f 3) note=$(echo "$row" | cut -f 4)
if [ -z "$row" ]; then
    fail "no row of cmake/linux-targets.txt for the machine $machine"
elif [ "$mark" = - ]; then
    marked="no control-flow mark on $machine"
else
    marks=$("$gnu-objdump" -d "$program" | grep -c "[[:space:]]$mark\$" || true)
    [ "$marks" -ge 3 ] || fail "$marks $mark instructions: not built with the control-flow protection"
    marked="$marks $mark"
fi
# Where the C library's start files carry control-flow properties (x86's
# IBT and SHSTK, arm64's BTI and PAC), a program built with the protection
# throughout carries each of them: the linker keeps a property only when
# every object has it. Their note's name is the row's (cf_note); start
# files with properties under another name are an architecture whose row
# does not say what to look for.
features() {
    readelf -n "$1" | sed -n "s/.* $2 feature: *//p" | tr ',' '\n' | tr -d ' '
}
if [ -n "$row" ]; then
    # gcc prints the bare name of a start file it does not have.
    start=$("$gnu-gcc" -print-file-name=Scrt1.o)
    [ -f "$start" ] || fail "$gnu-gcc has no start file Scrt1.o (it prints $start) to read the control-flow properties of"
    others=$(readelf -n "$start" | sed -n 's/.* \([^ ]*\) feature: .*/\1/p' | grep -vxF "$note" || true)
    [ -z "$others" ] || fail "the start files ($start) carry $others control-flow properties, which the row of" \
        "$machine does not name (cf_note of cmake/linux-targets.txt)"
    for feature in $(features "$start" "$note"); do
        features "$program" "$note" | grep -qx "$feature" ||
            fail "no $feature property, which the start files ($start) carry"
        marked="$marked, $feature"
    done
fi
if [ -n "$unstripped" ]; then
    producers=$(readelf --debug-dump=info "$unstripped" 2>/dev/null | sed -n 's/.*DW_AT_producer.*: \(GNU .*\)$/\1/p')
    units=$(echo "$producers" | grep -c . || true)
    weaker=$(echo "$producers" | grep -v -- '-fstack-protector-strong' || true)
    if [ "$units" -eq 0 ]; then
        fail "$unstripped has no debug information that records its options"
    elif [ -n "$weaker" ]; then
        fail "units compiled without -fstack-protector-strong:" "$weaker"
    else
        marked="$marked, -fstack-protector-strong in its $units units"
    fi
fi
[ $status = 1 ] || echo "hardened: PIE, BIND_NOW, GNU_RELRO, stack protector, $(echo $fortified), $marked"
exit $status
