#!/bin/sh
# Checks the Windows installers that packaging/msi/build.sh makes:
#
#   check_msi.sh tables  BUILD_SH WIN32_EXE WIN64_EXE VERSION
#       their tables, and that two builds in other folders, at another time,
#       with another umask and time zone give the same bytes
#   check_msi.sh install BUILD_SH WIN32_EXE WIN64_EXE VERSION ARCH NATIVE_PELQUIN EXAMPLES
#       installs and removes the ARCH (x64 or x86) installer under Wine, in a
#       prefix of its own, and checks the files, the system PATH, and the
#       programs found through it, which list EXAMPLES as NATIVE_PELQUIN does
set -eu
mode=$1 build=$(realpath "$2") win32=$(realpath "$3") win64=$(realpath "$4") version=$5
work=$(mktemp -d)
# Ends the server of this test's own prefix alone, once there is one.
prefix=
cleanup() {
    if [ -n "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
epoch=${SOURCE_DATE_EPOCH:-1700000000}
SOURCE_DATE_EPOCH=$epoch sh "$build" "$win32" "$win64" "$version" "$work/out" >/dev/null
fail() { echo "$*"; exit 1; }
top=$(cd "$(dirname "$build")/../.." && pwd)

# One table of an installer, without its two lines of column types.
table() { msiinfo export "$1" "$2" | tr -d '\r' | sed '2,3d'; }
# The expected text is a shell word of lines; the read one must equal it.
same() { # WHAT EXPECTED READ
    [ "$2" = "$3" ] && return 0
    printf '%s: expected\n%s\nread\n%s\n' "$1" "$2" "$3"
    return 1
}

check_tables() { # ARCH UPGRADE_CODE TEMPLATE FOLDER FILES...
    msi=$work/out/pelquin-$version-$1.msi upgrade=$2 template=$3 folder=$4
    shift 4
    [ -f "$msi" ] || fail "no $(basename "$msi")"
    status=0
    info=$(LC_ALL=C TZ=UTC msiinfo suminfo "$msi")
    echo "$info" | grep -qxF "Template: $template" || { echo "$1: not the template $template"; status=1; }
    created=$(LC_ALL=C TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
    echo "$info" | grep -qxF "Created: $created" || { echo "$1: not created at $created"; status=1; }
    echo "$info" | grep -qxF "Last saved: $created" || { echo "$1: not saved at $created"; status=1; }
    property=$(table "$msi" Property)
    for line in "ALLUSERS	1" "UpgradeCode	{$upgrade}" "ProductVersion	$version"; do
        echo "$property" | grep -qxF "$line" || { echo "$1: no property $line"; status=1; }
    done
    same "$1 Environment" "$(printf 'Environment\tName\tValue\tComponent_\nPathEntry\t*=-PATH\t[~];[INSTALLDIR]\tPrograms')" \
        "$(table "$msi" Environment)" || status=1
    sequence=$(table "$msi" InstallExecuteSequence)
    for line in "RemoveEnvironmentStrings		3300" "WriteEnvironmentStrings		5200" \
        "RemoveExistingProducts		1401"; do
        echo "$sequence" | grep -qxF "$line" || { echo "$1: no action $line"; status=1; }
    done
    table "$msi" Upgrade | grep -qF "{$upgrade}" || { echo "$1: no major upgrade"; status=1; }
    same "$1 folder" "$(printf 'INSTALLDIR\t%s\tpelquin' "$folder")" \
        "$(table "$msi" Directory | grep '^INSTALLDIR')" || status=1
    same "$1 files" "$(printf '%s\n' "$@" | sort)" "$(table "$msi" File | sed 1d | cut -f3 | sort)" ||
        status=1
    # Each file as staged: the programs as built, the texts with CR LF.
    mkdir "$work/$1"
    (cd "$work/$1" && msiextract "$msi" >/dev/null)
    files=$(find "$work/$1" -type f | sort)
    for name in "$@"; do
        file=$(echo "$files" | grep "/$name\$") || { echo "$1: $name not in the cabinet"; status=1; continue; }
        case $name in
        pelquin32.exe) cmp -s "$file" "$win32" || { echo "$1: $name is not the 32-bit program"; status=1; } ;;
        pelquin64.exe) cmp -s "$file" "$win64" || { echo "$1: $name is not the 64-bit program"; status=1; } ;;
        README.txt)
            sed 's/$/\r/' "$top/packaging/windows-readme.txt" | cmp -s - "$file" ||
                { echo "$1: $name is not windows-readme.txt with CR LF"; status=1; } ;;
        LICENSE.txt)
            sed 's/$/\r/' "$top/LICENSE" | cmp -s - "$file" ||
                { echo "$1: $name is not LICENSE with CR LF"; status=1; } ;;
        esac
    done
    [ $status -eq 0 ] && echo "$(basename "$msi"): tables and files as they should be"
    return $status
}

case $mode in
tables)
    status=0
    check_tables x64 B5CB0C6B-9935-4B5A-96DA-C044DFD803ED "x64;1033" ProgramFiles64Folder \
        pelquin64.exe pelquin32.exe README.txt LICENSE.txt || status=1
    check_tables x86 95F0E22A-E407-445F-869A-DB31EFBD240A "Intel;1033" ProgramFilesFolder \
        pelquin32.exe README.txt LICENSE.txt || status=1
    # Again, from copies of the inputs in a folder of another name, later,
    # with another umask and time zone: the same bytes.
    mkdir -p "$work/second folder/tree"
    cp -r "$top/packaging" "$top/LICENSE" "$work/second folder/tree/"
    cp "$win32" "$work/second folder/32.exe"
    cp "$win64" "$work/second folder/64.exe"
    sleep 2
    (cd "$work/second folder" && umask 077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 \
        SOURCE_DATE_EPOCH=$epoch sh tree/packaging/msi/build.sh 32.exe 64.exe "$version" again >/dev/null)
    for arch in x64 x86; do
        name=pelquin-$version-$arch.msi
        if cmp "$work/out/$name" "$work/second folder/again/$name"; then
            echo "$name: the same bytes from the second build"
        else
            status=1
        fi
    done
    exit $status
    ;;
install) arch=$6 native=$(realpath "$7") examples=$(realpath "$8") ;;
*) fail "usage: check_msi.sh tables|install ..." ;;
esac

msi=$work/out/pelquin-$version-$arch.msi
if [ "$arch" = x64 ]; then
    folder='C:\Program Files\pelquin' unix_folder="Program Files/pelquin"
    programs="pelquin64.exe pelquin32.exe" files="LICENSE.txt README.txt pelquin32.exe pelquin64.exe"
else
    # On 64-bit Windows a 32-bit installer goes into the 32-bit folder.
    folder='C:\Program Files (x86)\pelquin' unix_folder="Program Files (x86)/pelquin"
    programs="pelquin32.exe" files="LICENSE.txt README.txt pelquin32.exe"
fi
prefix=$work/prefix
export WINEPREFIX="$prefix" WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
# One server for the prefix until the end, holding none of the test's output.
wineserver -w 2>/dev/null || true
wineserver -p </dev/null >/dev/null 2>&1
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
# The PATH's entries, one a line. An empty entry names no folder, and
# Windows skips it: Windows' removal takes out the entry with its separator,
# Wine's leaves the separator, so that after a removal the value ends in
# ";", and an upgrade (a removal, then an install) gives ";;". Those are
# not counted; any other change is.
entries() { printf '%s\n' "$1" | tr ';' '\n' | sed '/^$/d'; }
# Every entry before as it was, and the folder once, at the end; INSTALLDIR
# ends with a backslash.
installed() { # PATH_BEFORE
    same "the PATH's entries after install" "$(entries "$1;$folder\\")" "$(entries "$(system_path)")"
}
removed() { # PATH_BEFORE
    same "the PATH's entries after removal" "$(entries "$1")" "$(entries "$(system_path)")"
}

# shellcheck disable=SC2012 # names of our own, without spaces
installed_files() { LC_ALL=C ls "$WINEPREFIX/drive_c/$unix_folder" | tr '\n' ' ' | sed 's/ $//'; }
# The versions of pelquin that Settings > Apps lists, in either view.
installed_versions() {
    for view in 32 64; do
        wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:$view \
            </dev/null 2>/dev/null | tr -d '\r'
    done | awk '$1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" && name == "pelquin" { print $3 }' |
        sort -u
}

before=$(system_path)
[ -n "$before" ] || fail "no system PATH in the new prefix"
msiexec /i
echo "installed $(basename "$msi")"
same "the installed versions" "$version" "$(installed_versions)"
same "the installed files" "$files" "$(installed_files)"
installed "$before"
printf "PATH: %s\n" "$(system_path)"
# A new command prompt finds each program by name and lists the examples as
# the native build does, through Wine's odbc32 and the host's unixODBC.
expected=$(ODBCSYSINI=$examples ODBCINI=$examples/user.ini "$native" 2>/dev/null)
for program in $programs; do
    name=${program%.exe}
    out=$(ODBCSYSINI=$examples ODBCINI=$examples/user.ini wine cmd /c "$name" </dev/null 2>"$work/err") ||
        fail "$name, run by name, failed: $(cat "$work/err")"
    same "$name's listing" "$expected" "$(echo "$out" | tr -d '\r')"
    bits=$(echo "$name" | tr -dc 0-9)
    grep -qF ", $bits bit:" "$work/err" || fail "$name is not the $bits-bit build: $(cat "$work/err")"
    echo "$name, found through the PATH, lists the examples"
done
msiexec /i
installed "$before"
# Installed over itself, every file and the PATH written anew.
msiexec /i REINSTALL=ALL REINSTALLMODE=amus
installed "$before"
echo "installed twice, and installed over itself: the folder is on the PATH once"
# A later version replaces this one: one entry still, and this one is gone.
later=$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
SOURCE_DATE_EPOCH=$epoch sh "$build" "$win32" "$win64" "$later" "$work/later" >/dev/null
first=$msi msi=$work/later/pelquin-$later-$arch.msi
msiexec /i
installed "$before"
same "the files after the upgrade" "$files" "$(installed_files)"
same "the installed versions" "$later" "$(installed_versions)"
echo "$later replaced $version"
msiexec /x
[ ! -e "$WINEPREFIX/drive_c/$unix_folder" ] || fail "removal left $unix_folder: $(ls -A "$WINEPREFIX/drive_c/$unix_folder")"
removed "$before"
same "the installed versions" "" "$(installed_versions)"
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
