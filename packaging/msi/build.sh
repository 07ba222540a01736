#!/bin/sh
# Makes the two Windows installers from the two cross-built programs:
#
#     sh build.sh WIN32_EXE WIN64_EXE VERSION OUTPUT_DIR
#
# writes OUTPUT_DIR/pelquin-VERSION-x64.msi (both programs) and
# pelquin-VERSION-x86.msi (the 32-bit one, for 32-bit Windows alone: 64-bit
# Windows refuses it), each into Program Files\pelquin with README.txt and
# LICENSE.txt, and each adding its folder to the system PATH where it is
# not there already.
#
# The same inputs give the same bytes: every date is the one that
# packaging/source_date.py gives (SOURCE_DATE_EPOCH, or else the source
# tree's commit time; without either this fails), and the package code is
# derived from all that the package holds.
set -eu
if [ $# -ne 4 ]; then
    echo "usage: build.sh WIN32_EXE WIN64_EXE VERSION OUTPUT_DIR" >&2
    exit 2
fi
win32=$1 win64=$2 version=$3 output=$4
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
for tool in wixl msibuild faketime python3; do
    command -v $tool >/dev/null || { echo "build.sh: $tool is missing (sh tools/setup.sh release)" >&2; exit 2; }
done
# The zip's rule, which says why it stops where it finds no time.
SOURCE_DATE_EPOCH=$(python3 "$here/../source_date.py") || exit 2
# Nothing is left outside the output folder, however the build ends: a
# signal, too, ends it through the EXIT trap.
shm='' work=''
trap 'rm -f "$shm"; rm -rf "$work"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# faketime keeps its clock in a POSIX semaphore, a file in /dev/shm: where
# that folder is missing or not writable (a root made by hand), it fails
# with no word of why. The probe's name holds the build's process id.
shm=$(mktemp "/dev/shm/pelquin-msi.$$.XXXXXX" 2>/dev/null) || {
    shm=
    echo "build.sh: faketime needs a writable /dev/shm, and $(id -un) cannot write there:" \
        "mount a tmpfs of mode 1777 on /dev/shm" >&2
    exit 2
}
stamp=$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')
work=$(mktemp -d)
mkdir -p "$output"

# The files as they are installed, each dated SOURCE_DATE_EPOCH, since the
# cabinet stores their times. Windows' readers want CR LF.
stage=$work/stage
mkdir "$stage"
cp "$win32" "$stage/pelquin32.exe"
cp "$win64" "$stage/pelquin64.exe"
sed 's/$/\r/' "$here/../windows-readme.txt" >"$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"
chmod 644 "$stage"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

# A name-based code (RFC 4122, version 5), upper case as Windows writes it.
uuid5() { # NAMESPACE NAME
    python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' "$1" "$2"
}

# Writes the system PATH: puts the folder in front on install ([~] stands
# for the value already there) and takes out just that part on removal (=,
# - and *: set on install, remove on removal, in the machine's environment).
# In front, not appended ([~];[INSTALLDIR]): Wine's removal takes an entry
# out with the separator after it, so an entry at the end leaves a ";"
# behind, one more each time, and Wine's cmd stops at such an empty entry.
cat >"$work/Environment.idt" <<'END'
Environment	Name	Value	Component_
s72	l255	L255	s72
Environment	Environment
PathEntry	*=-PATH	[INSTALLDIR];[~]	PathEntry
END
# The feature PathEntry is installed (and so removed) only where the folder
# is not on the PATH already (pelquin.wxs finds that), or is there through
# the PathEntry of the version that an upgrade removes first: AppSearch sets
# PathEntryInstalled where that component is installed. A feature's
# condition, not the component's: Wine registers a component whose
# condition is false as installed, and its removal then takes the entry
# out. Type 1 takes the key path for a file and answers its folder: that
# finds PathEntry's folder, and the file that was the key path of the
# component when it held the files too. wixl writes neither table.
cat >"$work/CompLocator.idt" <<'END'
Signature_	ComponentId	Type
s72	s38	I2
CompLocator	Signature_
PathEntryComponent	{COMPONENT}	1
END
cat >"$work/Condition.idt" <<'END'
Feature_	Level	Condition
s38	i2	S255
Condition	Feature_	Level
PathEntry	0	NOT PathEntryInstalled AND (SystemPath ~>< FolderEntry OR SystemPath ~<< FirstFolderEntry OR SystemPath ~>< BareFolderEntry OR SystemPath ~<< FirstBareFolderEntry)
END

build() { # ARCH TEMPLATE UPGRADE_CODE COMPONENT_CODE FILES_COMPONENT_CODE PROGRAM_FILES WIN64
    arch=$1 template=$2 upgrade=$3 component=$4 files_component=$5 folder=$6 win64bit=$7
    msi=$output/pelquin-$version-$arch.msi
    # A later version has another product code, which MajorUpgrade needs.
    product=$(uuid5 "$upgrade" "product $version")
    summary() { # PACKAGE_CODE
        TZ=UTC faketime -f "$stamp" msibuild "$work/$arch.msi" \
            -s "pelquin $version: ODBC data sources whose driver is installed" "pelquin developers" \
            "$template" "{$1}"
    }
    # wixl and msibuild date the package by the clock, and the cabinet's
    # times are read in the local zone.
    # wixl takes the files' paths relative to where it runs.
    (cd "$work" && TZ=UTC faketime -f "$stamp" wixl -a "$arch" -D Arch="$arch" \
        -D Version="$version" -D ProductCode="$product" -D UpgradeCode="$upgrade" \
        -D ComponentCode="$component" -D FilesComponentCode="$files_component" \
        -D ProgramFiles="$folder" -D Win64="$win64bit" \
        -D Stage=stage -o "$work/$arch.msi" "$here/pelquin.wxs")
    # wixl knows no Environment element, writes no title for the message
    # boxes (the refusal's on 64-bit Windows among them: the Error table's
    # template 9), and sets no package code of ours.
    sed "s/{COMPONENT}/{$component}/" "$work/CompLocator.idt" >"$work/$arch-CompLocator.idt"
    TZ=UTC faketime -f "$stamp" msibuild "$work/$arch.msi" -i "$work/Environment.idt" \
        -i "$work/$arch-CompLocator.idt" -i "$work/Condition.idt" \
        -q "INSERT INTO AppSearch (Property, Signature_) VALUES ('PathEntryInstalled', 'PathEntryComponent')" \
        -q "INSERT INTO Error (Error, Message) VALUES (9, '[ProductName] [ProductVersion] installer ($arch)')" \
        -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
        -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)"
    # The package code changes with every change of what the package holds:
    # it is derived from the whole package as built with a code of zeros
    # (the files in the cabinet, their times, every table and the summary).
    summary 00000000-0000-0000-0000-000000000000
    hash=$(sha256sum "$work/$arch.msi" | cut -c1-64)
    summary "$(uuid5 "$upgrade" "package $hash")"
    cp "$work/$arch.msi" "$msi"
    echo "$msi"
}
# Templates as wixl writes them: msiexec refuses x86;1033 (1633).
build x64 "x64;1033" B5CB0C6B-9935-4B5A-96DA-C044DFD803ED 796B91A3-8D93-433E-BC31-7ED1DE633207 \
    E7C3CAE2-7954-4288-863E-D6CE4B012BB9 ProgramFiles64Folder yes
build x86 "Intel;1033" 95F0E22A-E407-445F-869A-DB31EFBD240A 8820519F-D41C-4D2A-A238-667AB48719DB \
    FDFA4C7C-7FC9-447D-9772-F86D6C2A7B17 ProgramFilesFolder no
