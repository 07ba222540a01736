#!/bin/sh
# The one reader of the Linux builds' table, cmake/linux-targets.txt, and of
# this machine's Debian release: CMake (cmake/targets.cmake), the Python
# checks (tools/targets.py) and the scripts all ask it.
#   targets.sh [--tree TREE | --native | --cross | --every] FIELD...
#       for each row, the fields named, separated by tabs, in the table's
#       order. --tree: that tree's row alone, which must be there; --cross:
#       every row but the native tree's; --every: every row. Rows missing on
#       this Debian release (field missing_on) are left out, but for --tree
#       and --every. An unknown field or tree is an error. The field
#       libraries is given as it holds on this Debian release: the way of
#       its RELEASE:WAY item, or else its bare one.
#   targets.sh --native FIELD...
#       the native tree's row, which is the build machine's: pelquin is
#       built and tested on amd64 alone (below), so on any other machine it
#       stops, saying why.
#   targets.sh --fields
#       the table's field names, separated by tabs.
#   targets.sh --release
#       this machine's Debian release: VERSION_CODENAME of /etc/os-release,
#       without the quotes it may have; nothing where there is none.
# PELQUIN_TARGETS_TABLE and PELQUIN_OS_RELEASE name other files to read, for
# the tests.
set -eu
table=${PELQUIN_TARGETS_TABLE:-$(dirname "$0")/../cmake/linux-targets.txt}
os_release=${PELQUIN_OS_RELEASE:-/etc/os-release}
usage="usage: targets.sh [--tree TREE | --native | --cross | --every] FIELD... | --fields | --release"

# The code name, unquoted (os-release(5) allows either quote).
release() {
    [ -e "$os_release" ] || return 0
    awk '
        /^VERSION_CODENAME=/ {
            value = substr($0, length("VERSION_CODENAME=") + 1)
            sub(/[ \t\r]+$/, "", value)
            if (value ~ /^".*"$/ || value ~ /^\047.*\047$/) value = substr(value, 2, length(value) - 2)
            print value
            exit
        }' "$os_release"
}

# Why the build machine is amd64, said here alone: whatever takes the build
# machine's facts asks --native, and stops with this on another machine.
amd64_only="pelquin is built and tested on an amd64 machine alone: the win32 tree's tests run \
under Wine's 32-bit side (wine32:i386), and the native tree, the release's native packages and the \
Debian 13 root (amd64 with i386) are amd64's"

select=""
case ${1:-} in
--native)
    [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
    processor=$(sh "$0" --tree native processor)
    machine=$(uname -m) || { echo "targets.sh: uname -m failed" >&2; exit 2; }
    if [ "$machine" != "$processor" ]; then
        echo "targets.sh: this machine is $machine, not $processor, the native tree's processor: $amd64_only" >&2
        exit 2
    fi
    select=native && shift
    ;;
--release) [ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }; release; exit 0 ;;
--fields) [ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }; select=--fields && shift ;;
--tree) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; select=$2 && shift 2 ;;
--cross | --every) select=$1 && shift ;;
esac
if [ $# -eq 0 ] && [ "$select" != --fields ]; then
    echo "$usage" >&2
    exit 2
fi
[ -r "$table" ] || { echo "targets.sh: cannot read $table" >&2; exit 2; }
release=$(release)
awk -F '\t' -v select="$select" -v wanted="$*" -v release="$release" '
    function fail(why) { print "targets.sh: " FILENAME ":" FNR ": " why > "/dev/stderr"; failed = 1; exit 2 }
    /^#/ || /^$/ { next }
    !columns {
        columns = NF
        if (select == "--fields") { print; exit }
        for (i = 1; i <= NF; i++) index_of[$i] = i
        if (!("tree" in index_of) || !("missing_on" in index_of)) fail("no field tree or missing_on")
        count = split(wanted, fields, " ")
        for (i = 1; i <= count; i++)
            if (!(fields[i] in index_of)) fail("no field " fields[i])
        next
    }
    NF != columns { fail(NF " fields, not " columns) }
    select == "--cross" && $(index_of["tree"]) == "native" { next }
    select !~ /^--(cross|every)$/ && select != "" && $(index_of["tree"]) != select { next }
    select ~ /^(--cross)?$/ && index("," $(index_of["missing_on"]) ",", "," release ",") { next }
    # The way of this release, or else the bare one: none is an error.
    function libraries(cell,    items, n, i, way, bare) {
        n = split(cell, items, ",")
        for (i = 1; i <= n; i++) {
            if (items[i] !~ /:/) { if (bare == "") bare = items[i]; continue }
            if (release != "" && substr(items[i], 1, length(release) + 1) == release ":")
                return substr(items[i], length(release) + 2)
        }
        if (bare == "") fail("libraries " cell ": no way for the release " (release == "" ? "(none)" : release))
        return bare
    }
    {
        found = 1
        line = ""
        for (i = 1; i <= count; i++) {
            cell = $(index_of[fields[i]])
            if (fields[i] == "libraries") cell = libraries(cell)
            line = line (i > 1 ? "\t" : "") cell
        }
        print line
    }
    END {
        if (failed) exit 2
        if (select !~ /^(--cross|--every|--fields)?$/ && !found) {
            print "targets.sh: no tree " select " in " FILENAME > "/dev/stderr"
            exit 2
        }
    }' "$table"
