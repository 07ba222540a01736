#!/bin/sh
# Writes a folder of ODBC ini files into a Wine prefix's registry, as a
# Windows driver manager reads them, in the 32-bit and the 64-bit view alike
# (a 32-bit prefix has the one):
#
#   ini_registry.sh PREFIX FOLDER
#
# odbcinst.ini goes to HKLM\SOFTWARE\ODBC\ODBCINST.INI, odbc.ini to
# HKLM\SOFTWARE\ODBC\ODBC.INI and user.ini to HKCU\Software\ODBC\ODBC.INI
# (a missing file is an empty one). Each section becomes a key of its name
# and each entry a string value of it. A section of odbcinst.ini is a driver,
# as unixODBC reads it: its name is added to the list "ODBC Drivers" as
# "Installed", unless the list names it already; a section of the two others
# with a Driver entry is a data source, added to "ODBC Data Sources" with
# that driver in the same way. So both ini layouts, unixODBC's sections and
# iODBC's lists, give the same registry. The prefix's ODBC keys hold nothing
# else afterwards. Whoever writes them and then runs a program on them holds
# a lock (flock) on PREFIX/odbc-registry.lock meanwhile.
set -eu
prefix=$1 folder=$2
reg=$(mktemp "${TMPDIR:-/tmp}/pelquin-registry-XXXXXX.reg")
trap 'rm -f "$reg"' EXIT

# One file's keys as .reg text under ROOT: the sections, then the list.
keys() { # FILE ROOT LIST DEFAULT
    [ -f "$1" ] || return 0
    awk -v root="$2" -v list="$3" -v default="$4" '
        function quoted(text) { gsub(/\\/, "\\\\", text); gsub(/"/, "\\\"", text); return "\"" text "\"" }
        function trim(text) { sub(/^[ \t]+/, "", text); sub(/[ \t]+$/, "", text); return text }
        { sub(/\r$/, "") }
        /^[ \t]*([;#]|$)/ { next }
        /^[ \t]*\[/ {
            section = trim($0); sub(/^\[/, "", section); sub(/\][^]]*$/, "", section)
            if (!(section in seen)) { seen[section] = 1; order[++count] = section }
            next
        }
        section != "" && index($0, "=") {
            name = trim(substr($0, 1, index($0, "=") - 1))
            value = trim(substr($0, index($0, "=") + 1))
            entries[section] = entries[section] quoted(name) "=" quoted(value) "\r\n"
            if (section == list) listed[name] = 1
            else if (tolower(name) == "driver") driver[section] = value
        }
        END {
            for (i = 1; i <= count; ++i) {
                s = order[i]
                if (s == list) continue
                printf "[%s\\%s]\r\n%s\r\n", root, s, entries[s]
                if (s in listed) continue
                if (default != "") extra = extra quoted(s) "=" quoted(default) "\r\n"
                else if (s in driver) extra = extra quoted(s) "=" quoted(driver[s]) "\r\n"
            }
            printf "[%s\\%s]\r\n%s%s\r\n", root, list, entries[list], extra
        }' "$1"
}

{
    printf 'REGEDIT4\r\n\r\n'
    printf '[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC]\r\n\r\n[-HKEY_CURRENT_USER\\Software\\ODBC]\r\n\r\n'
    keys "$folder/odbcinst.ini" 'HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBCINST.INI' 'ODBC Drivers' Installed
    keys "$folder/odbc.ini" 'HKEY_LOCAL_MACHINE\SOFTWARE\ODBC\ODBC.INI' 'ODBC Data Sources' ''
    keys "$folder/user.ini" 'HKEY_CURRENT_USER\Software\ODBC\ODBC.INI' 'ODBC Data Sources' ''
} >"$reg"
# Wine 10's reg import deletes a key in the view of its own word size,
# whatever view it is told: so each view is written by the reg.exe of its
# word size, the 64-bit one started by the 64-bit loader where there is one.
wine64=wine
for loader in /usr/lib/wine/wine64 /usr/lib64/wine/wine64; do
    if [ -x "$loader" ]; then wine64=$loader && break; fi
done
views="32 64"
if grep -q '^#arch=win32' "$prefix/system.reg"; then views=32; fi
# Wine, under load, now and then fails to start a program at all; an import
# writes the whole of the keys again, so a failed one is tried once more.
for view in $views; do
    loader=wine
    [ $view = 32 ] || loader=$wine64
    for attempt in 1 2 3; do
        WINEPREFIX=$prefix WINEDEBUG=-all "$loader" reg import "Z:$reg" "/reg:$view" </dev/null \
            >/dev/null 2>&1 && continue 2
    done
    echo "ini_registry.sh: reg import of $folder into the $view-bit view failed" >&2
    exit 1
done
