#!/bin/sh
# Makes the Windows zip, checks what it holds (the readme and the licence with
# CR LF line ends, the licence as in the tree), and starts both programs in it
# under Wine.
set -eu
python=$1 script=$2 win32=$3 win64=$4 version=$5
export WINEPREFIX=$6 WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$python" "$script" "$win32" "$win64" "$version" "$work" >/dev/null
zip="$work/pelquin-$version-windows.zip"
echo "zip: $(basename "$zip"), $(stat -c %s "$zip") bytes"
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "pelquin-$version-windows/LICENSE.txt" "pelquin-$version-windows/README.txt" \
    "pelquin-$version-windows/pelquin32.exe" "pelquin-$version-windows/pelquin64.exe")
[ "$listing" = "$expected" ] || { echo "unexpected contents:"; echo "$listing"; exit 1; }
mkdir "$work/x"
unzip -q "$zip" -d "$work/x"
dir="$work/x/pelquin-$version-windows"
for text in README.txt LICENSE.txt; do
    # Every line ends with CR LF: no LF without its CR, and no line left open.
    lines=$(tr -cd '\n' <"$dir/$text" | wc -c)
    crlf=$(grep -c "$(printf '\r')\$" "$dir/$text" || true)
    last=$(tail -c 2 "$dir/$text" | od -An -tx1 | tr -d ' ')
    [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ] && [ "$last" = 0d0a ] ||
        { echo "$text: $crlf of $lines lines end with CR LF"; exit 1; }
    echo "$text: $lines lines, each ending with CR LF"
done
tr -d '\r' <"$dir/LICENSE.txt" | cmp -s - "$(dirname "$script")/../LICENSE" ||
    { echo "LICENSE.txt is not the tree's LICENSE"; exit 1; }
for bits in 32 64; do
    title=$(wine "$dir/pelquin$bits.exe" -h 2>&1 >/dev/null </dev/null | head -n 1 | tr -d '\r')
    case $title in
    *", $bits bit:") echo "pelquin$bits.exe: $title" ;;
    *) echo "pelquin$bits.exe does not start as a $bits-bit build: $title"; exit 1 ;;
    esac
done
