#!/bin/sh
# Makes the Windows zip, checks what it holds (the readme and the licence with
# CR LF line ends, the licence as in the tree), and starts both programs in it
# under Wine, each beside a planted odbc32.dll (the fake driver manager of its
# word size, given after the prefix) and with native DLLs first, as Windows
# loads them: the planted one is never loaded, the listing comes from the
# prefix's system folder (Wine's own odbc32, over the host's unixODBC), and
# where the system folder has none (native alone), the program says so.
set -eu
python=$1 script=$2 win32=$3 win64=$4 version=$5 fake32=$7 fake64=$8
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
# The readme's and the licence's line ends and the licence's text, as the
# release's check has them.
"$python" "$(dirname "$0")/../release/check_release.py" --zip-texts "$zip" "$version"
mkdir "$work/x"
unzip -q "$zip" -d "$work/x"
dir="$work/x/pelquin-$version-windows"
for bits in 32 64; do
    title=$(wine "$dir/pelquin$bits.exe" -h 2>&1 >/dev/null </dev/null | head -n 1 | tr -d '\r')
    case $title in
    *", $bits bit:") echo "pelquin$bits.exe: $title" ;;
    *) echo "pelquin$bits.exe does not start as a $bits-bit build: $title"; exit 1 ;;
    esac
done

# The system's driver manager knows the data source system, the planted one
# planted alone.
mkdir "$work/ini"
printf '[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n' >"$work/ini/odbcinst.ini"
printf '[system]\nDriver=SQLite3\n' >"$work/ini/odbc.ini"
: >"$work/ini/user.ini"
printf 'driver\tPlanted\tx\nsystem\tplanted\tPlanted\n' >"$work/fixture"
# Where Wine's odbc32 reads the registry, it knows the data source from
# there; the prefix's ODBC keys are this test's until it ends.
exec 9>"$WINEPREFIX/odbc-registry.lock"
flock 9
sh "$(dirname "$0")/../windows/ini_registry.sh" "$WINEPREFIX" "$work/ini"
title="pelquin $version - ODBC data sources whose driver is installed"
for bits in 32 64; do
    case $bits in 32) cp "$fake32" "$dir/odbc32.dll" ;; 64) cp "$fake64" "$dir/odbc32.dll" ;; esac
    for overrides in n,b n; do
        rm -f "$work/log"
        status=0
        WINEDEBUG=-all,+loaddll WINEDLLOVERRIDES=odbc32=$overrides ODBCSYSINI="$work/ini" \
            ODBCINI="$work/ini/user.ini" FAKE_ODBC_FIXTURE="Z:$work/fixture" FAKE_ODBC_LOG="Z:$work/log" \
            wine "$dir/pelquin$bits.exe" >"$work/out" 2>"$work/err" </dev/null || status=$?
        # Each odbc32.dll loaded, by the path Wine took it from (which it
        # writes with each backslash doubled).
        loaded=$(sed -n 's/.*:loaddll:.*Loaded L"\([^"]*[oO][dD][bB][cC]32\.[dD][lL][lL]\)".*/\1/p' \
            "$work/err" | sed 's/\\\\/\\/g')
        printf 'pelquin%s.exe, odbc32=%s: status %s, odbc32.dll from %s\n' "$bits" "$overrides" \
            "$status" "${loaded:-nowhere}"
        if [ -e "$work/log" ] || printf '%s\n' "$loaded" | grep -qiv '^C:\\windows\\sys\|^$'; then
            echo "not taken from the system folder alone:"; cat "$work/out" "$work/err"; exit 1
        fi
        messages=$(grep -v ':loaddll:' "$work/err" | tr -d '\r')
        listed=$(tr -d '\r' <"$work/out")
        if [ "$overrides" = n,b ]; then
            [ "$status" -eq 0 ] && [ "$listed" = "system	SQLite3" ] && [ "$messages" = "$title, $bits bit:" ] ||
                { echo "not the system's listing:"; echo "$listed"; echo "$messages"; exit 1; }
        else
            expected=$(printf '%s, %s bit:\n%s\n%s' "$title" "$bits" \
                "ERROR: the driver manager odbc32.dll could not be loaded from the system folder" \
                "ERROR: could not allocate environment handle.")
            [ "$status" -eq 2 ] && [ -z "$listed" ] && [ "$messages" = "$expected" ] ||
                { echo "not the message for a system folder without odbc32.dll:"; echo "$listed"
                  echo "$messages"; exit 1; }
        fi
    done
    rm "$dir/odbc32.dll"
done
