#!/bin/sh
# Fails when the Windows program needs a DLL that not every Windows has, or
# imports the driver manager: odbc32.dll is not one of Windows' known DLLs,
# so an imported one is the first found in the program's own folder. The
# program keeps its loads to the system folder and loads it from there.
# Fails when it imports a call that Windows Vista or 7, which its manifest
# names, may lack, since a program that does so does not start there.
# Fails too when it lacks the protections Windows applies only to a program
# that asks for them: a randomised base (DYNAMIC_BASE, with the relocations
# that it needs), data that cannot run (NX_COMPAT) and, for a 64-bit
# program, a base anywhere in the address space (HIGH_ENTROPY_VA).
set -eu
objdump=$1 program=$2
headers=$("$objdump" -p "$program")
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no import table read from $program"; exit 1; }
status=0
for dll in $dlls; do
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | msvcrt.dll) echo "ok: $dll" ;;
    *) echo "needs $dll"; status=1 ;;
    esac
done
if echo "$headers" | grep -qi 'odbc32'; then
    echo "imports odbc32.dll"; status=1
fi
# binutils 2.44 writes "<none>" and the hint in hex where 2.40 wrote the hint
# alone.
imports() { # CALL
    echo "$headers" | grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+(<none>[[:space:]]+)?[0-9a-f]+[[:space:]]+$1\$"
}
for call in LoadLibraryExW GetProcAddress; do
    if imports $call; then echo "ok: $call"; else echo "does not call $call"; status=1; fi
done
# Windows Vista and 7 have these only with the update KB2533623; the
# program looks them up.
for call in SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory; do
    if imports $call; then
        echo "imports $call, which Vista and 7 lack without KB2533623"; status=1
    else
        echo "ok: no $call"
    fi
done

# objdump names each flag of DllCharacteristics on a line of its own.
echo "$headers" | grep -q '^DllCharacteristics' || { echo "no DllCharacteristics read"; exit 1; }
flags=$(echo "$headers" | sed -n '/^DllCharacteristics/,/^SizeOf/p' |
    sed -n 's/^[[:space:]]\{1,\}\([A-Z_]\{1,\}\)$/\1/p')
wanted="DYNAMIC_BASE NX_COMPAT"
echo "$headers" | grep -q '^Magic.*PE32+' && wanted="$wanted HIGH_ENTROPY_VA"
for flag in $wanted; do
    if echo "$flags" | grep -qx "$flag"; then
        echo "ok: $flag"
    else
        echo "no $flag in DllCharacteristics:" $flags
        status=1
    fi
done
if "$objdump" -h "$program" | grep -q '[[:space:]]\.reloc[[:space:]]'; then
    echo "ok: .reloc"
else
    echo "no .reloc section: the base cannot move"
    status=1
fi
exit $status
