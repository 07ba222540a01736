#!/bin/sh
# The one reader of the Linux builds' table, cmake/linux-targets.txt, and of
# this machine's Debian release: CMake (cmake/targets.cmake), the Python
# checks (tools/targets.py) and the scripts all ask it.
#   targets.sh [--tree TREE | --cross | --every] FIELD...
#       for each row, the fields named, separated by tabs, in the table's
#       order. --tree: that tree's row alone, which must be there; --cross:
#       every row but the native tree's; --every: every row. Rows missing on
#       this Debian release (field missing_on) are left out, but for --tree
#       and --every. An unknown field or tree is an error.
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
usage="usage: targets.sh [--tree TREE | --cross | --every] FIELD... | --fields | --release"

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

select=""
case ${1:-} in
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
    {
        found = 1
        line = ""
        for (i = 1; i <= count; i++) line = line (i > 1 ? "\t" : "") $(index_of[fields[i]])
        print line
    }
    END {
        if (failed) exit 2
        if (select !~ /^(--cross|--every|--fields)?$/ && !found) {
            print "targets.sh: no tree " select " in " FILENAME > "/dev/stderr"
            exit 2
        }
    }' "$table"
