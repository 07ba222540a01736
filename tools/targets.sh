#!/bin/sh
# Prints the Linux builds' table, cmake/linux-targets.txt: for each row, the
# fields named, separated by tabs, in the table's order.
#   targets.sh [--tree TREE | --cross] FIELD...
# --tree: that tree's row alone, which must be there; --cross: every row but
# the native tree's. Rows missing on this Debian release (field missing_on)
# are left out, but for --tree. An unknown field or tree is an error.
set -eu
table=$(dirname "$0")/../cmake/linux-targets.txt
select=""
case ${1:-} in
--tree) select=$2 && shift 2 ;;
--cross) select=--cross && shift ;;
esac
if [ $# -eq 0 ]; then
    echo "usage: targets.sh [--tree TREE | --cross] FIELD..." >&2
    exit 2
fi
release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null || true)
awk -F '\t' -v select="$select" -v wanted="$*" -v release="$release" '
    function fail(why) { print "targets.sh: " FILENAME ":" FNR ": " why > "/dev/stderr"; failed = 1; exit 2 }
    /^#/ || /^$/ { next }
    !columns {
        columns = NF
        for (i = 1; i <= NF; i++) index_of[$i] = i
        count = split(wanted, fields, " ")
        for (i = 1; i <= count; i++)
            if (!(fields[i] in index_of)) fail("no field " fields[i])
        next
    }
    NF != columns { fail(NF " fields, not " columns) }
    select == "--cross" && $1 == "native" { next }
    select !~ /^(--cross)?$/ && $1 != select { next }
    select ~ /^(--cross)?$/ && index("," $(index_of["missing_on"]) ",", "," release ",") { next }
    {
        found = 1
        line = ""
        for (i = 1; i <= count; i++) line = line (i > 1 ? "\t" : "") $(index_of[fields[i]])
        print line
    }
    END {
        if (failed) exit 2
        if (select != "" && select != "--cross" && !found) {
            print "targets.sh: no tree " select " in " FILENAME > "/dev/stderr"
            exit 2
        }
    }' "$table"
