#!/bin/sh
# Checks the tables of the Windows installers that packaging/msi/build.sh
# makes, and that two builds in other folders, at another time, with another
# umask and time zone give the same bytes:
#
#   check_msi_tables.sh SOURCE_DIR WIN32_EXE WIN64_EXE VERSION
set -eu
top=$(realpath "$1") win32=$(realpath "$2") win64=$(realpath "$3") version=$4
# shellcheck source=tests/packages/msi_common.sh
. "$(dirname "$0")/msi_common.sh"

# One table of an installer, without its two lines of column types.
table() { msiinfo export "$1" "$2" | tr -d '\r' | sed '2,3d'; }

check_tables() { # ARCH UPGRADE_CODE TEMPLATE FOLDER FILES...
    arch=$1 msi=$work/out/pelquin-$version-$1.msi upgrade=$2 template=$3 folder=$4
    shift 4
    [ -f "$msi" ] || fail "no $(basename "$msi")"
    status=0
    info=$(LC_ALL=C TZ=UTC msiinfo suminfo "$msi")
    echo "$info" | grep -qxF "Template: $template" || { echo "$arch: not the template $template"; status=1; }
    created=$(LC_ALL=C TZ=UTC date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
    echo "$info" | grep -qxF "Created: $created" || { echo "$arch: not created at $created"; status=1; }
    echo "$info" | grep -qxF "Last saved: $created" || { echo "$arch: not saved at $created"; status=1; }
    property=$(table "$msi" Property)
    for line in "ALLUSERS	1" "UpgradeCode	{$upgrade}" "ProductVersion	$version"; do
        echo "$property" | grep -qxF "$line" || { echo "$arch: no property $line"; status=1; }
    done
    same "$arch Environment" "$(printf 'Environment\tName\tValue\tComponent_\nPathEntry\t*=-PATH\t[INSTALLDIR];[~]\tPathEntry')" \
        "$(table "$msi" Environment)" || status=1
    # The PATH entry a feature of its own, left out where the folder is on
    # the PATH already and not through the PathEntry of an earlier version.
    same "$arch PATH entry's condition" "$(printf 'PathEntry\t0\tNOT PathEntryInstalled AND (SystemPath ~>< FolderEntry OR SystemPath ~<< FirstFolderEntry OR SystemPath ~>< BareFolderEntry OR SystemPath ~<< FirstBareFolderEntry)')" \
        "$(table "$msi" Condition | sed 1d)" || status=1
    # The 32-bit installer refuses 64-bit Windows, and says what to install.
    refusal=
    [ "$arch" = x86 ] && refusal=$(printf 'NOT VersionNT64\tThis installer is for 32-bit Windows. On 64-bit Windows, install pelquin-%s-x64.msi, which holds both pelquin32.exe and pelquin64.exe.' "$version")
    same "$arch refusal on 64-bit Windows" "$refusal" "$(table "$msi" LaunchCondition | grep VersionNT64 || true)" ||
        status=1
    # The title of its message boxes, the refusal's among them: the Error
    # table's template 9, which names the installer.
    same "$arch message boxes' title" "$(printf '9\t[ProductName] [ProductVersion] installer (%s)' "$arch")" \
        "$(table "$msi" Error | grep '^9	' || true)" || status=1
    sequence=$(table "$msi" InstallExecuteSequence)
    for line in "RemoveEnvironmentStrings		3300" "WriteEnvironmentStrings		5200" \
        "RemoveExistingProducts		1401"; do
        echo "$sequence" | grep -qxF "$line" || { echo "$arch: no action $line"; status=1; }
    done
    table "$msi" Upgrade | grep -qF "{$upgrade}" || { echo "$arch: no major upgrade"; status=1; }
    same "$arch folder" "$(printf 'INSTALLDIR\t%s\tpelquin' "$folder")" \
        "$(table "$msi" Directory | grep '^INSTALLDIR')" || status=1
    same "$arch files" "$(printf '%s\n' "$@" | sort)" "$(table "$msi" File | sed 1d | cut -f3 | sort)" ||
        status=1
    # Each file as staged: the programs as built, the texts with CR LF.
    mkdir "$work/$arch"
    (cd "$work/$arch" && msiextract "$msi" >/dev/null)
    files=$(find "$work/$arch" -type f | sort)
    for name in "$@"; do
        file=$(echo "$files" | grep "/$name\$") || { echo "$arch: $name not in the cabinet"; status=1; continue; }
        case $name in
        pelquin32.exe) cmp -s "$file" "$win32" || { echo "$arch: $name is not the 32-bit program"; status=1; } ;;
        pelquin64.exe) cmp -s "$file" "$win64" || { echo "$arch: $name is not the 64-bit program"; status=1; } ;;
        README.txt)
            sed 's/$/\r/' "$top/packaging/windows-readme.txt" | cmp -s - "$file" ||
                { echo "$arch: $name is not windows-readme.txt with CR LF"; status=1; } ;;
        LICENSE.txt)
            sed 's/$/\r/' "$top/LICENSE" | cmp -s - "$file" ||
                { echo "$arch: $name is not LICENSE with CR LF"; status=1; } ;;
        esac
    done
    [ $status -eq 0 ] && echo "$(basename "$msi"): tables and files as they should be"
    return $status
}

status=0
check_tables x64 B5CB0C6B-9935-4B5A-96DA-C044DFD803ED "x64;1033" ProgramFiles64Folder \
    pelquin64.exe pelquin32.exe README.txt LICENSE.txt || status=1
check_tables x86 95F0E22A-E407-445F-869A-DB31EFBD240A "Intel;1033" ProgramFilesFolder \
    pelquin32.exe README.txt LICENSE.txt || status=1

# Windows Installer's consistency rules, as check_msi_rules.py has them: both
# installers keep them, and a copy with one plausible mistake each breaks
# the rule named.
rules=$(dirname "$0")/check_msi_rules.py
python3 "$rules" "$work/out/pelquin-$version-x64.msi" "$work/out/pelquin-$version-x86.msi" || status=1
mistake() { # ARCH RULE SQL
    copy=$work/mistake.msi
    cp "$work/out/pelquin-$version-$1.msi" "$copy"
    msibuild "$copy" -q "$3" || fail "$3: msibuild failed"
    if out=$(python3 "$rules" "$copy"); then
        echo "$1 with $3: check_msi_rules.py saw nothing"
        status=1
    elif ! echo "$out" | grep -q "^$copy: $2: "; then
        echo "$1 with $3: not $2, but: $out"
        status=1
    fi
}
mistake x86 ICE80 "UPDATE Component SET Attributes = 256 WHERE Component = 'Programs'"
mistake x64 ICE80 "UPDATE Component SET Attributes = 0 WHERE Component = 'PathEntry'"
mistake x86 ICE80 "UPDATE RegLocator SET Type = 18"
mistake x64 ICE18 "DELETE FROM CreateFolder"
mistake x64 ICE30 "INSERT INTO File (File, Component_, FileName, FileSize, Attributes, Sequence) VALUES ('README2', 'PathEntry', 'README.txt', 1, 512, 5)"
mistake x86 ICE68 "UPDATE CustomAction SET Type = 2099 WHERE Action = 'WrapSystemPath'"
mistake x64 ICE27 "UPDATE InstallExecuteSequence SET Sequence = 6700 WHERE Action = 'WriteEnvironmentStrings'"
mistake x64 ICE27 "UPDATE InstallExecuteSequence SET Sequence = 1450 WHERE Action = 'CostFinalize'"
mistake x86 Environment "UPDATE Environment SET Name = '=-PATH'"
mistake x86 Condition "UPDATE InstallExecuteSequence SET Sequence = 1001 WHERE Action = 'SetFolderEntry'"
mistake x64 rules "INSERT INTO Directory (Directory, Directory_Parent, DefaultDir) VALUES ('AppDataFolder', 'TARGETDIR', '.')"
# What could not be read breaks every rule unchecked: a file that is no
# installer, and an installer one of whose tables msiinfo fails to export
# (a table the installer lacks is still read as one without rows).
mkdir "$work/stub"
real=$(command -v msiinfo)
# shellcheck disable=SC2016 # the stub's own words
printf '#!/bin/sh\n[ "$1 $3" = "export $FAILING_TABLE" ] && exit 1\nexec "%s" "$@"\n' "$real" >"$work/stub/msiinfo"
chmod 755 "$work/stub/msiinfo"
unreadable() { # WHAT MSI FAILING_TABLE EXPECTED
    if out=$(PATH=$work/stub:$PATH FAILING_TABLE=$3 python3 "$rules" "$2"); then
        echo "$1: check_msi_rules.py saw nothing"
        status=1
    elif ! echo "$out" | grep -q "^$2: not read, so no rule checked: $4"; then
        echo "$1: not \"$4\", but: $out"
        status=1
    fi
}
cp "$top/LICENSE" "$work/no-installer.msi"
unreadable "a file that is no installer" "$work/no-installer.msi" "" "the summary information holds no Template"
for failing in Component File Property; do
    unreadable "the x64 installer, its $failing table not exported" "$work/out/pelquin-$version-x64.msi" \
        "$failing" "msiinfo export $failing failed with status 1"
done
[ $status -eq 0 ] && echo "both installers keep the consistency rules, each mistake breaks its own," \
    "and what could not be read breaks them all"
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

# The package code names one package: it stays while nothing that goes in
# changes (above: the same bytes), and changes with each file that one
# installer holds, in that installer alone.
package_code() { LC_ALL=C msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
varied=$work/varied
for input in pelquin32.exe pelquin64.exe README.txt LICENSE.txt; do
    rm -rf "$varied"
    mkdir -p "$varied/tree"
    cp -r "$top/packaging" "$top/LICENSE" "$varied/tree/"
    cp "$win32" "$varied/32.exe"
    cp "$win64" "$varied/64.exe"
    case $input in
    pelquin32.exe) printf '\0' >>"$varied/32.exe" ;;
    pelquin64.exe) printf '\0' >>"$varied/64.exe" ;;
    README.txt) echo "One more line." >>"$varied/tree/packaging/windows-readme.txt" ;;
    LICENSE.txt) echo "One more line." >>"$varied/tree/LICENSE" ;;
    esac
    (cd "$varied" && SOURCE_DATE_EPOCH=$epoch sh tree/packaging/msi/build.sh 32.exe 64.exe "$version" out >/dev/null)
    for arch in x64 x86; do
        name=pelquin-$version-$arch.msi
        before=$(package_code "$work/out/$name") after=$(package_code "$varied/out/$name")
        [ -n "$before" ] || fail "$name has no package code"
        [ -n "$after" ] || fail "$name, built again, has no package code"
        if [ "$arch/$input" = x86/pelquin64.exe ]; then
            [ "$after" = "$before" ] || { echo "$name: $input, which it does not hold, changed its package code"; status=1; }
        else
            [ "$after" != "$before" ] || { echo "$name: $input changed, the package code did not"; status=1; }
        fi
    done
done
[ $status -eq 0 ] && echo "the package codes change with each file their installer holds (the x86 one's not with pelquin64.exe)"
exit $status
