# shellcheck shell=sh disable=SC2154 # top, win32, win64 and version come from the caller
# What the two installer checks share, sourced by each once it has set top
# (the source tree), win32, win64 and version: a folder of its own, removed
# at the end, and the two installers built into work/out, dated
# SOURCE_DATE_EPOCH or a fixed time.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
epoch=${SOURCE_DATE_EPOCH:-1700000000}
build=$top/packaging/msi/build.sh
SOURCE_DATE_EPOCH=$epoch sh "$build" "$win32" "$win64" "$version" "$work/out" >/dev/null
fail() { echo "$*"; exit 1; }
# The expected text is a shell word of lines; the read one must equal it.
same() { # WHAT EXPECTED READ
    [ "$2" = "$3" ] && return 0
    printf '%s: expected\n%s\nread\n%s\n' "$1" "$2" "$3"
    return 1
}
