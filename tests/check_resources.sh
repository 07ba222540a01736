#!/bin/sh
# Reads a Windows build's version information and manifest back under Wine
# and checks them against the project's version and the build's word size.
set -eu
wine=$1 reader=$2 program=$3 version=$4 bits=$5
read=$("$wine" "$reader" "Z:$program" </dev/null | tr -d '\r')
echo "$read"
status=0
for line in "fixed file version=$version.0" "fixed product version=$version.0" \
    "FileVersion=$version" "ProductVersion=$version" "ProductName=pelquin" \
    "OriginalFilename=pelquin$bits.exe" \
    "FileDescription=pelquin: ODBC data sources whose driver is installed, $bits bit"; do
    echo "$read" | grep -qxF "$line" || { echo "missing: $line"; status=1; }
done
echo "$read" | grep -qF 'requestedExecutionLevel level="asInvoker"' ||
    { echo "the manifest asks for more than the caller's rights"; status=1; }
[ "$(echo "$read" | grep -c '<supportedOS Id=')" -eq 5 ] ||
    { echo "the manifest does not list the supported versions"; status=1; }
# The tool stays on the system's ANSI code page.
if echo "$read" | grep -q 'activeCodePage>'; then echo "the manifest sets a code page"; status=1; fi
exit $status
