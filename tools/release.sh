#!/bin/sh
# Builds the release into dist/: the Debian package, the RPM, the Windows zip
# and SHA256SUMS. Two runs on the same commit give the same bytes, wherever
# and whenever they run: SOURCE_DATE_EPOCH is the commit's time unless it is
# set, and the build's own time zone, umask and locale are fixed.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh release
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
unset LANG LANGUAGE
umask 022
jobs=$(nproc)

rm -rf build/release dist
for preset in release-win32 release-win64 release-native; do
    cmake --preset $preset >/dev/null
done
cmake --build --preset release-win32 -j "$jobs" --target pelquin >/dev/null
cmake --build --preset release-win64 -j "$jobs" --target pelquin >/dev/null
cmake --build --preset release-native -j "$jobs" --target pelquin manual windows_zip >/dev/null
mkdir dist
cpack -G "DEB;RPM" --config build/release/native/CPackConfig.cmake -B build/release/packages >/dev/null
cp build/release/packages/*.deb build/release/packages/*.rpm build/release/native/*.zip dist/
(cd dist && sha256sum -- *.deb *.rpm *.zip >SHA256SUMS)
cat dist/SHA256SUMS
