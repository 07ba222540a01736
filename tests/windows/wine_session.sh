#!/bin/sh
# Starts or stops a Wine session of the Windows tests: a prefix of their
# own, made once, and one wineserver kept alive for the whole run. Given a
# 32-bit and a 64-bit odbc32.dll, start installs them where Windows keeps its
# own driver manager, the one place the programs take it from, and each
# further pair of DLLs of that driver manager beside them, by their names.
#
#   wine_session.sh start PREFIX [--probe PROGRAM] [ODBC32_32 ODBC32_64 [DLL_32 DLL_64]...]
#   wine_session.sh stop PREFIX
#
# With --probe and PROGRAM, a Windows build of pelquin, the start also asks
# which lists Wine's own odbc32 hands out, and writes the answer into the
# file PREFIX/odbc32-lists: "unixODBC" where it hands every call to the
# host's unixODBC, "registry" where it reads the Windows registry itself.
set -eu
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
shift 2
probe_program=
if [ "${1:-}" = --probe ]; then
    probe_program=$2
    shift 2
fi

# One data source in ini files for unixODBC, another in the registry: the one
# Wine's odbc32 lists tells which it reads. The ini files' source names its
# driver: one that gave the driver's library instead would be copied into the
# registry, and listed, by the odbc32 that reads it. The prefix's ODBC keys
# are left empty.
probe_odbc32() { # PROGRAM
    rm -f "$WINEPREFIX/odbc32-lists"
    probe=$(mktemp -d "${TMPDIR:-/tmp}/pelquin-probe-XXXXXX")
    mkdir "$probe/ini" "$probe/registry"
    printf '[probe-ini]\nDriver=probe.dll\n' >"$probe/ini/odbcinst.ini"
    printf '[probe-ini]\nDriver=probe-ini\n' >"$probe/ini/odbc.ini"
    : >"$probe/ini/user.ini"
    printf '[probe-registry]\nDriver=probe.dll\n' >"$probe/registry/odbcinst.ini"
    printf '[probe-registry]\nDriver=probe-registry\n' >"$probe/registry/odbc.ini"
    sh "$here/ini_registry.sh" "$WINEPREFIX" "$probe/registry"
    # A program that Wine, under load, never started lists nothing: it is
    # started again.
    listed=
    for attempt in 1 2 3; do
        listed=$(ODBCSYSINI=$probe/ini ODBCINI=$probe/ini/user.ini WINEDLLOVERRIDES=odbc32=b \
            wine "$1" -b </dev/null 2>/dev/null | tr -d '\r') || true
        [ -z "$listed" ] || break
    done
    sh "$here/ini_registry.sh" "$WINEPREFIX" "$probe/empty"
    rm -rf "$probe"
    case $listed in
    probe-ini) echo unixODBC >"$WINEPREFIX/odbc32-lists" ;;
    probe-registry) echo registry >"$WINEPREFIX/odbc32-lists" ;;
    *)
        echo "Wine's odbc32 listed neither the ini files' data source nor the registry's: $listed" >&2
        exit 1
        ;;
    esac
}
# quietly COMMAND...: runs the command with its output in a file, not the
# test runner's output, which nothing of the session may hold open; when it
# fails, the session fails with that output.
quietly() {
    log=$(mktemp "${TMPDIR:-/tmp}/pelquin-wine-XXXXXX.log")
    status=0
    "$@" </dev/null >"$log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        echo "wine_session.sh: $* failed with status $status; its output:" >&2
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}
case $action in
start)
    # A new prefix's first start writes to standard error; get it over with.
    # Then one server for the whole run, once any earlier one has gone.
    if [ -f "$WINEPREFIX/system.reg" ]; then
        wineserver -k 2>/dev/null || true
    else
        # Without .NET and HTML engines: the tests need neither, and a prefix
        # without them is made in seconds, asking nothing.
        quietly env WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
    fi
    wineserver -w 2>/dev/null || true
    quietly wineserver -p
    # Start the prefix's services now, so that no test's program starts them
    # and leaves them holding its output pipes.
    quietly wineboot
    name=odbc32.dll
    while [ $# -ge 2 ]; do
        cp "$1" "$WINEPREFIX/drive_c/windows/syswow64/${name:-$(basename "$1")}"
        cp "$2" "$WINEPREFIX/drive_c/windows/system32/${name:-$(basename "$2")}"
        name=
        shift 2
    done
    if [ -n "$probe_program" ]; then probe_odbc32 "$probe_program"; fi
    ;;
stop)
    wineserver -k || true
    # The server's folder, which holds its socket, stays in TMPDIR after it
    # has gone: the prefix names it, and the next start makes it again.
    server=$(cat "$WINEPREFIX/wineserver" 2>/dev/null) || server=
    case $server in
    */*) ;;
    wine-?*) rm -rf "${TMPDIR:-/tmp}/$server" ;;
    esac
    ;;
esac
