#!/bin/sh
# Fails when the Windows program needs a DLL that not every Windows has.
set -eu
objdump=$1 program=$2
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "no import table read from $program"; exit 1; }
status=0
for dll in $dlls; do
    case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | msvcrt.dll | odbc32.dll) echo "ok: $dll" ;;
    *) echo "needs $dll"; status=1 ;;
    esac
done
exit $status
