#!/bin/sh
# Sets up, builds and runs pelquin on the example configuration in
# examples/, handing its arguments on to the tool.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh run
cmake --preset native >/dev/null
cmake --build --preset native --target pelquin manual >/dev/null
# unixODBC reads ODBCINSTINI too, as a file name inside ODBCSYSINI: one left
# from an iODBC setting would hide the example's drivers.
unset ODBCINSTINI
ODBCSYSINI="$top/examples" ODBCINI="$top/examples/user.ini" exec build/native/pelquin "$@"
