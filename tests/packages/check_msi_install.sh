#!/bin/sh
# Installs and removes the ARCH (x64 or x86) Windows installer that
# packaging/msi/build.sh makes under Wine, in a prefix of its own started
# by WINE_SESSION (64-bit for x64, where the x86 installer must be refused;
# 32-bit for x86), and checks the files, the system PATH, and the programs
# found through it, which list EXAMPLES as NATIVE_PELQUIN does:
#
#   check_msi_install.sh SOURCE_DIR WIN32_EXE WIN64_EXE VERSION ARCH NATIVE_PELQUIN EXAMPLES WINE_SESSION
set -eu
top=$(realpath "$1") win32=$(realpath "$2") win64=$(realpath "$3") version=$4
arch=$5 native=$(realpath "$6") examples=$(realpath "$7") session=$(realpath "$8")
# Ends the server of this test's own prefix alone, once there is one.
prefix=
cleanup() {
    if [ -n "$prefix" ]; then sh "$session" stop "$prefix" 2>/dev/null; fi
    rm -rf "$work"
}
# shellcheck source=tests/packages/msi_common.sh
. "$(dirname "$0")/msi_common.sh"
trap cleanup EXIT

msi=$work/out/pelquin-$version-$arch.msi
folder='C:\Program Files\pelquin' unix_folder="Program Files/pelquin"
if [ "$arch" = x64 ]; then
    programs="pelquin64.exe pelquin32.exe" files="LICENSE.txt README.txt pelquin32.exe pelquin64.exe"
else
    # The 32-bit installer is for 32-bit Windows alone.
    programs="pelquin32.exe" files="LICENSE.txt README.txt pelquin32.exe"
    export WINEARCH=win32
fi
prefix=$work/prefix
sh "$session" start "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all
# Nowhere to find the programs but the PATH.
mkdir "$work/elsewhere"
cd "$work/elsewhere"

key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
# The system PATH as the registry holds it, which Wine cuts at about 1,024
# characters in a process's environment.
system_path() {
    wine reg query "$key" /v PATH /reg:64 </dev/null | tr -d '\r' |
        sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p'
}
set_system_path() {
    wine reg add "$key" /v PATH /t REG_EXPAND_SZ /d "$1" /f /reg:64 </dev/null >/dev/null
}
msiexec() { # ACTION [PROPERTY=VALUE...]: the status reaches the shell modulo 256
    action=$1
    shift
    wine msiexec "$action" "Z:$msi" /qn "$@" </dev/null >/dev/null 2>&1 ||
        fail "msiexec $action $(basename "$msi") $* failed with $?"
}
# The whole PATH, empty entries and all: the folder in front once installed
# (INSTALLDIR ends with a backslash), and the value as it was once removed.
installed() { # PATH_BEFORE
    same "the PATH after install" "$folder\\;$1" "$(system_path)"
}
removed() { # PATH_BEFORE
    same "the PATH after removal" "$1" "$(system_path)"
}

# shellcheck disable=SC2012 # names of our own, without spaces
installed_files() { LC_ALL=C ls "$WINEPREFIX/drive_c/$unix_folder" | tr '\n' ' ' | sed 's/ $//'; }
# The key of Settings > Apps, and its entries in either view, in
# $work/apps (with their values, given /s): a query that fails is no answer,
# neither "none" nor "not listed", and fails the test.
apps='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
read_apps() { # [/s]
    : >"$work/apps"
    for view in 32 64; do
        # shellcheck disable=SC2086 # /s or nothing
        wine reg query "$apps" ${1:-} /reg:$view </dev/null >"$work/reg" 2>&1 ||
            fail "wine reg query $apps ${1:+$1 }/reg:$view failed with $?: $(cat "$work/reg")"
        tr -d '\r' <"$work/reg" >>"$work/apps"
    done
}
product_code() { # MSI: the installer's product code, in $code
    msiinfo export "$1" Property >"$work/property" 2>&1 ||
        fail "msiinfo export $1 Property failed: $(cat "$work/property")"
    code=$(tr -d '\r' <"$work/property" | sed -n 's/^ProductCode\t//p')
    [ -n "$code" ] || fail "$(basename "$1") has no ProductCode"
}
# Whether Settings > Apps lists the product of this code, in either view.
listed() { # PRODUCT_CODE
    read_apps
    grep -qixF "HKEY_LOCAL_MACHINE${apps#HKLM}\\$1" "$work/apps"
}
# The versions of pelquin that Settings > Apps lists, in either view, are
# these lines.
installed_versions() { # EXPECTED
    read_apps /s
    same "the installed versions" "$1" "$(awk '$1 == "DisplayName" { name = $3 }
        $1 == "DisplayVersion" && name == "pelquin" { print $3 }' "$work/apps" | sort -u)"
}
# Neither reading takes a failed query for an answer: with a wine whose
# every command fails, each fails the test.
mkdir "$work/failing"
printf '#!/bin/sh\necho "wine: this one fails"\nexit 1\n' >"$work/failing/wine"
chmod 755 "$work/failing/wine"
for reading in "installed_versions ''" "! listed '{00000000-0000-0000-0000-000000000000}'"; do
    out=$(PATH=$work/failing:$PATH; eval "$reading" 2>&1) &&
        fail "$reading, with a failing wine reg: no failure, but: $out"
    case $out in
    *"wine reg query $apps"*"failed with 1: wine: this one fails"*) ;;
    *) fail "$reading, with a failing wine reg: not its failure, but: $out" ;;
    esac
done

before=$(system_path)
[ -n "$before" ] || fail "no system PATH in the new prefix"
# A new command prompt finds each program by name and lists the examples as
# the native build does, through Wine's odbc32: from the host's unixODBC, or
# where that odbc32 reads the registry, from the examples written into it
# (the examples' sources come in name order, and no name is both a user and
# a system one, so that both give the same lines).
sh "$top/tests/windows/ini_registry.sh" "$WINEPREFIX" "$examples"
expected=$(ODBCSYSINI=$examples ODBCINI=$examples/user.ini "$native" 2>/dev/null)
found() {
    for program in $programs; do
        name=${program%.exe}
        out=$(ODBCSYSINI=$examples ODBCINI=$examples/user.ini wine cmd /c "$name" </dev/null 2>"$work/err") ||
            fail "$name, run by name, failed: $(cat "$work/err")"
        same "$name's listing" "$expected" "$(echo "$out" | tr -d '\r')"
        bits=$(echo "$name" | tr -dc 0-9)
        grep -qF ", $bits bit:" "$work/err" || fail "$name is not the $bits-bit build: $(cat "$work/err")"
    done
}
# Installed and removed again and again: each install finds the programs,
# each removal leaves the PATH as it was.
cycle=1
while [ $cycle -le 3 ]; do
    msiexec /i
    installed_versions "$version"
    same "the installed files" "$files" "$(installed_files)"
    installed "$before"
    found
    msiexec /x
    removed "$before"
    installed_versions ""
    echo "installed $(basename "$msi"), $programs found through the PATH, removed: the PATH as it was"
    cycle=$((cycle + 1))
done
msiexec /i
installed "$before"
msiexec /i
installed "$before"
# Installed over itself, every file and the PATH written anew.
msiexec /i REINSTALL=ALL REINSTALLMODE=amus
installed "$before"
echo "installed twice, and installed over itself: the folder is on the PATH once"
if [ "$arch" = x64 ]; then
    # The 32-bit installer refuses 64-bit Windows (1603, the status of a
    # failed launch condition), and changes nothing.
    x86=$work/out/pelquin-$version-x86.msi
    status=0
    wine msiexec /i "Z:$x86" /qn </dev/null >/dev/null 2>&1 || status=$?
    [ $status -eq $((1603 % 256)) ] || fail "$(basename "$x86") in a 64-bit prefix: status $status, not 1603"
    installed "$before"
    same "the installed files" "$files" "$(installed_files)"
    [ ! -e "$WINEPREFIX/drive_c/Program Files (x86)/pelquin" ] || fail "$(basename "$x86") made Program Files (x86)\\pelquin"
    product_code "$msi"
    listed "$code" || fail "$(basename "$msi") is not listed in Settings > Apps"
    product_code "$x86"
    ! listed "$code" || fail "$(basename "$x86") in a 64-bit prefix is listed in Settings > Apps"
    echo "$(basename "$x86") refused beside it: nothing installed, the PATH as it was"
fi
# A later version replaces this one (a removal, then an install): one entry
# still, and this one is gone.
later=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
SOURCE_DATE_EPOCH=$epoch sh "$build" "$win32" "$win64" "$later" "$work/later" >/dev/null
first=$msi msi=$work/later/pelquin-$later-$arch.msi
msiexec /i
installed "$before"
same "the files after the upgrade" "$files" "$(installed_files)"
installed_versions "$later"
found
echo "$later replaced $version, and its programs are found"
msiexec /x
[ ! -e "$WINEPREFIX/drive_c/$unix_folder" ] || fail "removal left $unix_folder: $(ls -A "$WINEPREFIX/drive_c/$unix_folder")"
removed "$before"
installed_versions ""
echo "removed: the files, the folder and the PATH entry"

# A system PATH over 1,024 characters, with a folder of the same name
# elsewhere: every entry stays as it was.
long="$before;C:\\Tools\\pelquin"
i=0
while [ ${#long} -le 1500 ]; do
    i=$((i + 1))
    long="$long;C:\\Program Files\\Vendor $i\\Some Product With A Long Name\\bin"
done
set_system_path "$long"
msi=$first
same "the long PATH as set" "$long" "$(system_path)"
msiexec /i
installed "$long"
msiexec /x
removed "$long"
echo "a PATH of ${#long} characters: the entry added and removed, the rest kept"

# The folder already on the PATH, put there by its user, in each spelling
# of the same folder: the install leaves the PATH as it is, and neither the
# removal nor an upgrade and its removal take the user's entry away
# (Windows Installer removes an entry of its Environment table whatever put
# it there).
set_system_path "$before"
for own in \
    "$folder\\;$before" \
    "$before;$folder\\" \
    "$before;C:\\Tools;c:\\program files\\pelquin\\;C:\\Other" \
    "$folder;$before" \
    "$before;$folder" \
    "$before;C:\\Tools;C:\\PROGRAM FILES\\PELQUIN;C:\\Other"; do
    set_system_path "$own"
    msi=$first
    msiexec /i
    same "the PATH after install, the folder on it already" "$own" "$(system_path)"
    found
    msiexec /x
    same "the PATH after removal, the folder on it before the install" "$own" "$(system_path)"
    msiexec /i
    msi=$work/later/pelquin-$later-$arch.msi
    msiexec /i
    same "the PATH after an upgrade, the folder on it already" "$own" "$(system_path)"
    msiexec /x
    same "the PATH after the upgrade's removal, the folder on it before" "$own" "$(system_path)"
done
echo "the folder on the PATH before the install (first, last, in other letters, with and without the backslash at its end): the PATH kept as it was"
