#!/bin/sh
# The check of the documents' names against a release, on the documents of
# the release's own source tarball: as they are it passes, and with each
# mistake below it fails, naming the line.
#
#     check_document_names_test.sh DIST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelquin-names-XXXXXX")
trap 'rm -rf "$work"' EXIT
tarball=$(ls "$dist"/pelquin-*.tar.gz)
top=$(tar -tzf "$tarball" | head -n 1 | cut -d/ -f1)
tar -xzf "$tarball" -C "$work" "$top/README.md" "$top/CONTRIBUTING.md" "$top/doc/pelquin.1" \
    "$top/packaging/windows-readme.txt"
tree=$work/$top
python3 "$here/check_document_names.py" --documents "$tree" "$dist" >"$work/log" ||
    { cat "$work/log"; echo "check_document_names_test: the release's own documents fail"; exit 1; }

status=0
# mistake FILE SED-SCRIPT EXPECTED: the check of the documents with FILE
# changed by SED-SCRIPT fails, and says EXPECTED.
mistake() {
    cp "$tree/$1" "$work/saved"
    sed "$2" "$work/saved" >"$tree/$1"
    if cmp -s "$work/saved" "$tree/$1"; then
        printf 'check_document_names_test: %s changes nothing in %s\n' "$2" "$1"
        status=1
    elif python3 "$here/check_document_names.py" --documents "$tree" "$dist" >"$work/log"; then
        printf 'check_document_names_test: %s with %s passes\n' "$1" "$2"
        status=1
    elif ! grep -qF -- "$3" "$work/log"; then
        cat "$work/log"
        printf 'check_document_names_test: %s with %s fails without saying: %s\n' "$1" "$2" "$3"
        status=1
    fi
    cp "$work/saved" "$tree/$1"
}
# Which installer is for which Windows: both names exist, so only the
# installers' own Template tells a swap.
# shellcheck disable=SC2016 # the backquotes are the documents'
mistake README.md 's/-x64\(\.msi` (`pelquin-[^`]*\)-x86\.msi` on 32-bit/-x86\1-x64.msi` on 32-bit/' \
    '-x64.msi is for 32-bit Windows; its Template is for 64-bit Windows'
# shellcheck disable=SC2016
mistake README.md 's/-x86\.msi` is for 32-bit/-x64.msi` is for 32-bit/' '-x64.msi is for 32-bit Windows'
mistake packaging/windows-readme.txt 's/(for 32-bit Windows)/(for 64-bit Windows)/' \
    '-x86.msi is for 64-bit Windows; its Template is for 32-bit Windows'
[ $status = 0 ] && echo "check_document_names_test: each mistake fails the check"
exit $status
