#!/bin/sh
# Fails when the Windows program needs a DLL that not every Windows has, or
# imports the driver manager: odbc32.dll is not one of Windows' known DLLs,
# so an imported one is the first found in the program's own folder. The
# program keeps its loads to the system folder and loads it from there.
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
for call in SetDefaultDllDirectories LoadLibraryExW; do
    if echo "$headers" | grep -Eq "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$call\$"; then
        echo "ok: $call"
    else
        echo "does not call $call"; status=1
    fi
done
exit $status
