#!/bin/sh
# Starts or stops a Wine session of the Windows tests: a prefix of their
# own, made once, and one wineserver kept alive for the whole run. Given a
# 32-bit and a 64-bit odbc32.dll, start installs them where Windows keeps its
# own driver manager, the one place the programs take it from.
set -eu
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
case $action in
start)
    # A new prefix's first start writes to standard error; get it over with.
    # Then one server for the whole run, once any earlier one has gone.
    if [ -f "$WINEPREFIX/system.reg" ]; then
        wineserver -k 2>/dev/null || true
    else
        # Without .NET and HTML engines: the tests need neither, and a prefix
        # without them is made in seconds, asking nothing.
        WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
    fi
    wineserver -w 2>/dev/null || true
    # Nothing of the session may hold the test runner's output open.
    wineserver -p </dev/null >/dev/null 2>&1
    # Start the prefix's services now, so that no test's program starts them
    # and leaves them holding its output pipes.
    wineboot </dev/null >/dev/null 2>&1
    if [ $# -eq 4 ]; then
        cp "$3" "$WINEPREFIX/drive_c/windows/syswow64/odbc32.dll"
        cp "$4" "$WINEPREFIX/drive_c/windows/system32/odbc32.dll"
    fi
    ;;
stop)
    wineserver -k || true
    ;;
esac
