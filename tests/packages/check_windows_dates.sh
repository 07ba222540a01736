#!/bin/sh
# The Windows zip and the installers are dated by one rule: SOURCE_DATE_EPOCH,
# or, when it is unset, the time of the source tree's last commit; without
# either each stops and says so. The clock would give every build of the
# documented targets other bytes. Run on a copy of what they are made from,
# as a repository of one commit, with two stand-in programs.
#   check_windows_dates.sh PYTHON SOURCE_TREE
set -eu
python=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/packaging" "$work/out"
cp -R "$src/packaging/windows_zip.py" "$src/packaging/windows-readme.txt" "$src/packaging/msi" \
    "$tree/packaging/"
cp "$src/LICENSE" "$tree/"
printf 'MZ 32' >"$work/32.exe"
printf 'MZ 64' >"$work/64.exe"
# 2023-11-14 22:13:20 UTC: a zip counts its times in steps of 2 seconds.
commit=1700000000
(cd "$tree" && git init -q && git add . &&
    GIT_AUTHOR_NAME=pelquin GIT_AUTHOR_EMAIL=pelquin@example.org GIT_COMMITTER_NAME=pelquin \
        GIT_COMMITTER_EMAIL=pelquin@example.org GIT_AUTHOR_DATE="@$commit +0000" \
        GIT_COMMITTER_DATE="@$commit +0000" git commit -q -m tree)
# No repository above the copy counts, wherever TMPDIR lies.
export GIT_CEILING_DIRECTORIES="$work"
build_all() { # NAME: makes the zip and the installers, saved as NAME.zip, NAME-x64.msi and NAME-x86.msi
    "$python" "$tree/packaging/windows_zip.py" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" >/dev/null &&
        mv "$work/out/pelquin-1.0.0-windows.zip" "$work/$1.zip" &&
        sh "$tree/packaging/msi/build.sh" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" >/dev/null &&
        for arch in x64 x86; do mv "$work/out/pelquin-1.0.0-$arch.msi" "$work/$1-$arch.msi"; done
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
build_all unset
SOURCE_DATE_EPOCH=$commit build_all given
SOURCE_DATE_EPOCH=1600000000 build_all other
expect "the zip, SOURCE_DATE_EPOCH unset, dated" "2023-11-14 22:13:20" "$(dates "$work/unset.zip")"
expect "the zip, SOURCE_DATE_EPOCH=1600000000, dated" "2020-09-13 12:26:40" "$(dates "$work/other.zip")"
for artifact in .zip -x64.msi -x86.msi; do
    expect "$artifact, unset, against SOURCE_DATE_EPOCH=$commit" same \
        "$(compare "$work/unset$artifact" "$work/given$artifact")"
    expect "$artifact, unset, against SOURCE_DATE_EPOCH=1600000000" other \
        "$(compare "$work/unset$artifact" "$work/other$artifact")"
done

# Neither SOURCE_DATE_EPOCH nor a commit: each of the two stops, naming it.
rm -rf "$tree/.git"
for name in windows_zip.py build.sh; do
    case $name in
    windows_zip.py) set -- "$python" "$tree/packaging/windows_zip.py" ;;
    build.sh) set -- sh "$tree/packaging/msi/build.sh" ;;
    esac
    rm -rf "$work/out" && mkdir "$work/out"
    status=0
    "$@" "$work/32.exe" "$work/64.exe" 1.0.0 "$work/out" >/dev/null 2>"$work/err" || status=$?
    if [ "$status" -ne 0 ] && grep -q "set SOURCE_DATE_EPOCH" "$work/err" &&
        [ -z "$(ls "$work/out")" ]; then
        echo "$name, neither SOURCE_DATE_EPOCH nor a commit: status $status, $(cat "$work/err")"
    else
        echo "$name, neither SOURCE_DATE_EPOCH nor a commit: status $status, made $(ls "$work/out")," \
            "and not the words set SOURCE_DATE_EPOCH:"
        cat "$work/err"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
