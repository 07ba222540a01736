#!/bin/sh
# Renders the manual page for a terminal, as man does, at every line length
# from 45 to 200 columns, with all of groff's warnings on: any warning fails,
# among them "cannot adjust line" for a text too long to break, which groff
# gives only at the widths where that text reaches the line's end.
# Usage: check_manual.sh GROFF MANUAL_PAGE
set -eu
groff=$1 page=$2
failed=0
width=45
while [ $width -le 200 ]; do
    warnings=$("$groff" -man -ww -Tutf8 -rLL=${width}n "$page" 2>&1 >/dev/null) || failed=1
    if [ -n "$warnings" ]; then
        echo "at $width columns:"
        echo "$warnings"
        failed=1
    fi
    width=$((width + 1))
done
[ $failed = 0 ] && echo "no warning at any line length from 45 to 200 columns"
exit $failed
