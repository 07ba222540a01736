#!/bin/sh
# The Windows zip and the installers are dated by one rule: SOURCE_DATE_EPOCH,
# or else the commit time that a source tarball records, or else that of the
# last commit of the clone they are made in; without any of them each stops
# and says so. The clock would give every build of the documented targets
# other bytes. Run on a copy of what they are made from, as a repository of
# one commit whose author time is not its commit time (as after a rebase),
# on that commit's tarball unpacked in another repository, and on copies
# with neither, with two stand-in programs.
#   check_windows_dates.sh PYTHON SOURCE_TREE
set -eu
python=$1 src=$2
command -v git >/dev/null || { echo "git not found"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree" outer="$work/outer"
mkdir -p "$tree/packaging" "$outer" "$work/out"
cp -R "$src/packaging/windows_zip.py" "$src/packaging/source_date.py" \
    "$src/packaging/source-commit" "$src/packaging/windows-readme.txt" "$src/packaging/msi" \
    "$tree/packaging/"
cp "$src/LICENSE" "$src/.gitattributes" "$tree/"
# The record as a clone has it, unfilled, wherever this runs from.
recorded=$tree/packaging/source-commit
if grep -q '^time=[0-9]' "$recorded"; then
    # shellcheck disable=SC2016 # git archive's placeholders
    sed -i -e 's/^commit=.*/commit=$Format:%H$/' -e 's/^time=.*/time=$Format:%ct$/' "$recorded"
fi
printf 'MZ 32' >"$work/32.exe"
printf 'MZ 64' >"$work/64.exe"
# 2023-11-14 22:13:20 UTC: a zip counts its times in steps of 2 seconds.
commit=1700000000 authored=1690000000
me=check_windows_dates.sh
# shellcheck source=tools/lib.sh
. "$src/tools/lib.sh"
git_identity
commit_in() { # FOLDER AUTHOR_TIME COMMIT_TIME: all it holds, as one commit
    (cd "$1" && git init -q && git add . &&
        GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$3 +0000" git commit -q -m tree)
}
# No repository above the copies counts, wherever TMPDIR lies.
export GIT_CEILING_DIRECTORIES="$work"
commit_in "$tree" "$authored" "$commit"
# The tarball, made as tools/release.sh makes it, unpacked in a repository
# whose one commit is of 2001; and unpacked once more, then committed in
# 2001 as a repository of its own.
echo outer >"$outer/file"
commit_in "$outer" 1000000000 1000000000
git -C "$tree" archive --prefix=pelquin/ -o "$work/pelquin.tar" HEAD
tar -xf "$work/pelquin.tar" -C "$outer"
unpacked=$outer/pelquin
mkdir "$work/imported"
tar -xf "$work/pelquin.tar" -C "$work/imported" --strip-components=1
imported=$work/imported
commit_in "$imported" 1000000000 1000000000
# shellcheck disable=SC2015 # any step that fails stops it, saying where
build_all() { # TREE NAME: makes the zip and the installers, saved as NAME.zip, NAME-x64.msi and NAME-x86.msi
    "$python" "$1/packaging/windows_zip.py" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" >/dev/null &&
        mv "$work/out/pelquin-1.0.0-windows.zip" "$work/$2.zip" &&
        sh "$1/packaging/msi/build.sh" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" >/dev/null &&
        for arch in x64 x86; do mv "$work/out/pelquin-1.0.0-$arch.msi" "$work/$2-$arch.msi"; done ||
        { echo "$2: the zip and the installers were not made in ${1#"$work"/}"; exit 1; }
}
dates() { # ZIP: the dates of its entries, each once
    "$python" -c 'import sys, zipfile
print(" ".join(sorted({"%04d-%02d-%02d %02d:%02d:%02d" % i.date_time
                       for i in zipfile.ZipFile(sys.argv[1]).infolist()})))' "$1"
}
failures=0
expect() { # WHAT EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "$1: $3"
    else
        echo "$1: $3, not $2"
        failures=$((failures + 1))
    fi
}
compare() { # ONE OTHER: same or other bytes
    if cmp -s "$1" "$2"; then echo same; else echo other; fi
}

unset SOURCE_DATE_EPOCH
build_all "$tree" unset
build_all "$unpacked" unpacked
build_all "$imported" imported
SOURCE_DATE_EPOCH=$commit build_all "$tree" given
SOURCE_DATE_EPOCH=1600000000 build_all "$tree" other
expect "the zip, SOURCE_DATE_EPOCH unset, dated" "2023-11-14 22:13:20" "$(dates "$work/unset.zip")"
for copy in unpacked imported; do
    expect "the zip of the $copy tarball, SOURCE_DATE_EPOCH unset, dated" "2023-11-14 22:13:20" \
        "$(dates "$work/$copy.zip")"
done
expect "the zip, SOURCE_DATE_EPOCH=1600000000, dated" "2020-09-13 12:26:40" "$(dates "$work/other.zip")"
for artifact in .zip -x64.msi -x86.msi; do
    expect "$artifact, unset, against SOURCE_DATE_EPOCH=$commit" same \
        "$(compare "$work/unset$artifact" "$work/given$artifact")"
    for copy in unpacked imported; do
        expect "$artifact of the $copy tarball, unset, against SOURCE_DATE_EPOCH=$commit" same \
            "$(compare "$work/$copy$artifact" "$work/given$artifact")"
    done
    expect "$artifact, unset, against SOURCE_DATE_EPOCH=1600000000" other \
        "$(compare "$work/unset$artifact" "$work/other$artifact")"
done

# Neither SOURCE_DATE_EPOCH nor a time of the tree's own: the copy without
# its repository, alone and inside another repository, whose time is not
# the tree's. And a SOURCE_DATE_EPOCH that is no time. Each of the two stops,
# saying why, and makes nothing.
rm -rf "$tree/.git"
cp -R "$tree" "$outer/unfilled"
for case in "$tree,,set SOURCE_DATE_EPOCH" "$outer/unfilled,,set SOURCE_DATE_EPOCH" \
    "$tree,soon,SOURCE_DATE_EPOCH is no count of seconds: soon"; do
    place=${case%%,*} rest=${case#*,}
    given=${rest%%,*} words=${rest#*,}
    for name in windows_zip.py build.sh; do
        case $name in
        windows_zip.py) set -- "$python" "$place/packaging/windows_zip.py" ;;
        build.sh) set -- sh "$place/packaging/msi/build.sh" ;;
        esac
        what="$name in ${place#"$work"/}, SOURCE_DATE_EPOCH '$given'"
        rm -rf "$work/out" && mkdir "$work/out"
        status=0
        SOURCE_DATE_EPOCH=$given "$@" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" \
            >/dev/null 2>"$work/err" || status=$?
        if [ "$status" -ne 0 ] && grep -qF "$words" "$work/err" && [ -z "$(ls "$work/out")" ]; then
            echo "$what: status $status, $(cat "$work/err")"
        else
            # shellcheck disable=SC2012 # names of its own, for a message
            made=$(ls "$work/out" | tr '\n' ' ')
            echo "$what: status $status, made ${made:-nothing}, and not the words $words:"
            cat "$work/err"
            failures=$((failures + 1))
        fi
    done
done
[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
