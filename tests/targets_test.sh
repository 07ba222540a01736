#!/bin/sh
# This machine's Debian release, as the table's one reader gives it to the
# scripts, to the Python checks and to CMake: os-release(5) lets the code
# name be quoted either way, or be absent, and a tree missing on the release
# is left out by each alike; the build machine's row is the native one, on
# this machine alone. Run on tables and os-release files of its own.
#   targets_test.sh SOURCE_TREE PYTHON CMAKE
set -eu
src=$1 python=$2 cmake=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'tree\tmissing_on\nnative\t-\nlinux-a\ttrixie\nlinux-b\tbookworm,trixie\nlinux-c\t-\n' >"$work/table.txt"
export PELQUIN_TARGETS_TABLE="$work/table.txt"
# Each case's os-release line (none: no such file), then the release and the
# cross trees that every reader must give.
number=0 files=""
while IFS='|' read -r line release trees; do
    number=$((number + 1))
    file=$work/os-release-$number
    [ "$line" = none ] || printf 'NAME="Debian GNU/Linux"\n%s\nID=debian\n' "$line" >"$file"
    files="$files $file"
    echo "$line" >>"$work/cases"
    echo "$release" >>"$work/release.expected"
    echo "$trees" >>"$work/trees.expected"
    PELQUIN_OS_RELEASE=$file sh "$src/tools/targets.sh" --release >>"$work/release.sh"
    PELQUIN_OS_RELEASE=$file sh "$src/tools/targets.sh" --cross tree | paste -s -d ' ' - >>"$work/trees.sh"
done <<'CASES'
VERSION_CODENAME=trixie|trixie|linux-c
VERSION_CODENAME="trixie"|trixie|linux-c
VERSION_CODENAME='trixie'|trixie|linux-c
VERSION_CODENAME="bookworm"|bookworm|linux-a linux-c
ID_LIKE=debian||linux-a linux-b linux-c
none||linux-a linux-b linux-c
CASES
# The Python checks' reader and CMake's, one process each for every case.
# shellcheck disable=SC2086 # the files' paths, made here without spaces
"$python" -c '
import os, sys
sys.path.insert(0, sys.argv[1])
import targets
for path in sys.argv[2:]:
    os.environ["PELQUIN_OS_RELEASE"] = path
    print(" ".join(targets.cross_trees()))' "$src/tools" $files >"$work/trees.python"
cat >"$work/reader.cmake" <<CMAKE
include("$src/cmake/targets.cmake")
foreach(file IN LISTS files)
  set(ENV{PELQUIN_OS_RELEASE} "\${file}")
  pelquin_linux_targets(trees)
  list(REMOVE_ITEM trees native)
  string(REPLACE ";" " " trees "\${trees}")
  execute_process(COMMAND "\${CMAKE_COMMAND}" -E echo "\${trees}")
endforeach()
CMAKE
# shellcheck disable=SC2086
"$cmake" "-Dfiles=$(echo $files | tr ' ' ';')" -P "$work/reader.cmake" >"$work/trees.cmake"
status=0
for got in release.sh trees.sh trees.python trees.cmake; do
    paste -d '|' "$work/cases" "$work/${got%.*}.expected" >"$work/want"
    paste -d '|' "$work/cases" "$work/$got" >"$work/got"
    diff "$work/want" "$work/got" >"$work/diff" ||
        { echo "${got%.*} as the ${got#*.} reader gives it (< wanted, > given):"; cat "$work/diff"; status=1; }
done
# The field libraries as it holds on each release: its RELEASE:WAY item, or
# else its bare one; a release of neither is an error, not a guess.
printf 'tree\tlibraries\tmissing_on\nlinux-a\ttrixie:sysroot-cross,bookworm:sysroot,multiarch\t-\nlinux-b\ttrixie:sysroot\t-\n' \
    >"$work/table.txt"
while IFS='|' read -r release tree wanted; do
    printf 'VERSION_CODENAME=%s\n' "$release" >"$work/os-release"
    got=$(PELQUIN_OS_RELEASE="$work/os-release" sh "$src/tools/targets.sh" --tree "$tree" libraries 2>&1) ||
        got="fails: $got"
    case $got in
    "$wanted"*) ;;
    *) echo "libraries of $tree on $release: $got, not $wanted"; status=1 ;;
    esac
done <<'CASES'
trixie|linux-a|sysroot-cross
bookworm|linux-a|sysroot
forky|linux-a|multiarch
trixie|linux-b|sysroot
bookworm|linux-b|fails: targets.sh:
CASES
# The build machine's facts are the native row's, which must be this
# machine's processor: on another one the reader stops, saying why.
for processor in "$(uname -m)" not-this-machine; do
    printf 'tree\tprocessor\tdeb\tmissing_on\nnative\t%s\tamd64\t-\n' "$processor" >"$work/table.txt"
    if got=$(sh "$src/tools/targets.sh" --native deb 2>"$work/stderr"); then
        [ "$processor" != not-this-machine ] || { echo "--native takes a row of another processor: $got"; status=1; }
    elif [ "$processor" != not-this-machine ] || ! grep -q 'built and tested on an amd64 machine alone' "$work/stderr"; then
        echo "--native on a row of $processor:"; cat "$work/stderr"; status=1
    fi
done
exit $status
