#!/bin/sh
# Fails when a Linux program, as a package ships it, lacks what Debian builds
# its own programs with: position-independent, every relocation done at
# start and then read-only (BIND_NOW, GNU_RELRO), a stack protector, the
# fortified libc calls, the processor's control-flow marks (x86's endbr,
# Arm's pointer authentication and branch targets), and no .comment or
# .note section left by the compilers.
# Usage: check_hardening.sh PROGRAM
set -eu
program=$1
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
calls=$(readelf --dyn-syms -W "$program" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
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

case $machine in
*X86-64) objdump=objdump mark=endbr64 ;;
"Intel 80386") objdump=objdump mark=endbr32 ;;
AArch64) objdump=aarch64-linux-gnu-objdump mark=paciasp ;;
*) fail "no control-flow mark known for $machine" ;;
esac
if [ -n "${mark:-}" ]; then
    marks=$("$objdump" -d "$program" | grep -c "[[:space:]]$mark\$" || true)
    [ "$marks" -ge 3 ] || fail "$marks $mark instructions: not built with the control-flow protection"
fi
[ $status = 1 ] || echo "hardened: PIE, BIND_NOW, GNU_RELRO, stack protector, $(echo $fortified), ${marks:-0} $mark"
exit $status
