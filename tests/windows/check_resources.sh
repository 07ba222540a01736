#!/bin/sh
# Reads a Windows build's version information back under Wine and compares
# every field with what the project says the program is: its version, its
# word size and its names. A field that differs, a string that is missing
# or extra, and a string block that the translation does not name all fail.
set -eu
wine=$1 reader=$2 program=$3 version=$4 bits=$5
read=$("$wine" "$reader" "Z:$program" </dev/null)
# Windows takes the four parts major, minor, patch, build.
numeric=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.0", $1, $2, $3 }')
# The block is named by the one translation: US English (0x0409) in UTF-16
# (1200 = 0x04b0), and holds every string Explorer shows. The fixed part:
# VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, VS_FFI_FILEFLAGSMASK, no flags (no
# debug, pre-release or patched build), VOS_NT_WINDOWS32, VFT_APP,
# VFT2_UNKNOWN and no date.
expected=$(cat <<END
signature=0xfeef04bd
struct version=0x00010000
file version=$numeric
product version=$numeric
flags mask=0x0000003f
flags=0x00000000
os=0x00040004
type=0x00000001
subtype=0x00000000
date=0x00000000 0x00000000
translation=0x0409 0x04b0
block=040904B0
040904B0 CompanyName=pelquin developers
040904B0 FileDescription=pelquin: ODBC data sources whose driver is installed, $bits bit
040904B0 FileVersion=$version
040904B0 InternalName=pelquin
040904B0 LegalCopyright=Copyright 2026 pelquin developers, MIT License
040904B0 OriginalFilename=pelquin$bits.exe
040904B0 ProductName=pelquin
040904B0 ProductVersion=$version
END
)
echo "$read"
if [ "$read" != "$expected" ]; then
    echo "the version information differs from the project's (- expected, + read):"
    file=$(mktemp)
    printf '%s\n' "$expected" >"$file"
    printf '%s\n' "$read" | diff -u "$file" - | tail -n +3 || true
    rm -f "$file"
    exit 1
fi
