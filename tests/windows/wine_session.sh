#!/bin/sh
# Starts or stops the Wine session the Windows tests share: a prefix of their
# own, made once, and one wineserver kept alive for the whole run.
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
    ;;
stop)
    wineserver -k || true
    ;;
esac
