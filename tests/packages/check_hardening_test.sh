#!/bin/sh
# The hardening check on small programs of its own, built here with this
# machine's compiler: one built as Debian builds its programs passes, and
# each mistake below fails it, for the reason given. The start files come
# from a stand-in compiler where a case needs others than this machine's:
# none at all, or ones that carry the control-flow properties (as Debian
# 13's do, and Debian 12's do not).
# Usage: check_hardening_test.sh
set -eu
check=$(cd "$(dirname "$0")" && pwd)/check_hardening.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat >program.c <<'C'
#include <stdio.h>
int main(int argc, char **argv) {
    char line[64];
    snprintf(line, sizeof line, "%d %s", argc, argv[0]);
    return puts(line) < 0;
}
C
echo 'void unmarked(void) {}' >unmarked.c
hardening="-O2 -g -fPIE -pie -D_FORTIFY_SOURCE=2 -fcf-protection -Wl,-z,relro -Wl,-z,now"
build() { # NAME CC_ARGUMENTS...: NAME, unstripped, and NAME.stripped as the packages strip it
    name=$1
    shift
    gcc $hardening "$@" -o "$name" || exit 1
    strip --remove-section=.comment --remove-section=.note "$name" -o "$name.stripped" || exit 1
}
build hardened -fstack-protector-strong program.c
build weaker -fstack-protector program.c
gcc -c -fcf-protection=none unmarked.c || exit 1
build lacking -fstack-protector-strong program.c unmarked.o
build marked -fstack-protector-strong -Wl,-z,ibt -Wl,-z,shstk program.c
# Start files that carry both x86 properties.
gcc -c -fcf-protection -x c /dev/null -o marked-start.o || exit 1
# A stand-in compiler of the program's GNU type for each start file: gcc
# prints the bare name of one it does not have.
gnu=$(gcc -dumpmachine)
for start in Scrt1.o "$work/marked-start.o"; do
    mkdir -p "compiler-${start##*/}"
    printf '#!/bin/sh\necho "%s"\n' "$start" >"compiler-${start##*/}/$gnu-gcc"
    chmod 755 "compiler-${start##*/}/$gnu-gcc"
done

# name, program, start files (this machine's or a stand-in's), status, what
# the output must say.
status=0
while IFS='|' read -r name program start wanted said; do
    compiler=
    [ "$start" = own ] || compiler=$work/compiler-$start:
    got=0
    out=$(PATH=$compiler$PATH sh "$check" "$program.stripped" "$program" 2>&1) || got=$?
    if [ "$got" -ne "$wanted" ] || ! echo "$out" | grep -qF -- "$said"; then
        echo "$name: status $got, not $wanted, or no \"$said\" in:"
        echo "$out"
        status=1
    else
        echo "$name: as expected"
    fi
done <<'CASES'
built as Debian builds|hardened|own|0|-fstack-protector-strong in its 1 units
a unit with the weaker -fstack-protector|weaker|own|1|units compiled without -fstack-protector-strong
no start file to read the properties of|hardened|Scrt1.o|1|has no start file Scrt1.o (it prints Scrt1.o)
start files with IBT and SHSTK, a unit without|lacking|marked-start.o|1|no IBT property, which the start files
start files with IBT and SHSTK, and the program too|marked|marked-start.o|0|endbr64, IBT, SHSTK
CASES
exit $status
