#!/bin/sh
# Prints the Linux builds' table, cmake/linux-targets.txt: for each row, the
# fields named, separated by tabs, in the table's order.
#   targets.sh [--tree TREE | --cross] FIELD...
# --tree: that tree's row alone, which must be there; --cross: every row but
# the native tree's. An unknown field or tree is an error.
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
awk -F '\t' -v select="$select" -v wanted="$*" '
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
    select != "" && select != "--cross" && $1 != select { next }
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
