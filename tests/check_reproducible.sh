#!/bin/bash
# Builds the release twice from copies of the source tree, in folders of
# different names, a few seconds apart, with a different time zone, umask
# and locale, and fails unless every artifact is the same bytes. Where they
# differ it shows where: with diffoscope if it is installed, otherwise part
# by part.
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
epoch=$(git -C "$src" log -1 --format=%ct)
copy() {
    mkdir -p "$1"
    (cd "$src" && git ls-files -co --exclude-standard | while read -r f; do
        [ -f "$f" ] && mkdir -p "$1/$(dirname "$f")" && cp -p "$f" "$1/$f"
    done)
}
copy "$work/one"
copy "$work/second/tree"
(cd "$work/one" && TZ=UTC LC_ALL=C umask 022 &&
    SOURCE_DATE_EPOCH=$epoch sh tools/release.sh >"$work/one.log" 2>&1) &
first=$!
sleep 3
(cd "$work/second/tree" && umask 077 && TZ=Pacific/Chatham LC_ALL=de_DE.UTF-8 LANG=fr_FR.UTF-8 \
    SOURCE_DATE_EPOCH=$epoch sh tools/release.sh >"$work/second.log" 2>&1) ||
    { cat "$work/second.log"; exit 1; }
wait $first || { cat "$work/one.log"; exit 1; }

a=$work/one/dist b=$work/second/tree/dist
status=0
for artifact in $(ls "$a"); do
    ls -l "$a/$artifact" | awk '{print $5, $NF}' | sed "s|$a/||"
    if cmp -s "$a/$artifact" "$b/$artifact"; then
        continue
    fi
    status=1
    echo "differs: $artifact"
    if command -v diffoscope >/dev/null; then
        diffoscope "$a/$artifact" "$b/$artifact" | head -100 || true
        continue
    fi
    case $artifact in
    SHA256SUMS)
        diff "$a/$artifact" "$b/$artifact" || true
        continue ;;
    *.deb)
        for part in -I -c; do
            diff <(dpkg-deb $part "$a/$artifact") <(dpkg-deb $part "$b/$artifact") || true
        done ;;
    *.rpm)
        diff <(rpm -qp --dump "$a/$artifact") <(rpm -qp --dump "$b/$artifact") || true ;;
    *.zip)
        diff <(unzip -Z -v "$a/$artifact") <(unzip -Z -v "$b/$artifact") | head -40 || true ;;
    esac
    cmp -l "$a/$artifact" "$b/$artifact" | head -20 || true
done
[ "$(ls "$a")" = "$(ls "$b")" ] || { echo "the two builds made different artifacts"; status=1; }
echo "first build:"; cat "$a/SHA256SUMS"
echo "second build:"; cat "$b/SHA256SUMS"
[ $status -eq 0 ] && echo "the two builds are the same bytes"
exit $status
