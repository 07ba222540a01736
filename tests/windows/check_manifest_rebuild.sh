#!/bin/sh
# A changed manifest rebuilds the program: in a copy of the source tree, a
# 64-bit build is made, the copy's manifest is changed, and the rebuilt
# program must carry the new one. The source tree itself is not touched; it
# may be a clone or an unpacked source tarball.
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/tree"
sh "$(dirname "$0")/../../tools/tree_state.sh" "$src" "$work/source.git" "$copy" >/dev/null
cd "$copy"
build() {
    cmake --build --preset win64 -j 4 --target pelquin >"$work/build.log" 2>&1 ||
        { cat "$work/build.log"; exit 1; }
}
cmake --preset win64 -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
build
old="<description>pelquin: ODBC data sources whose driver is installed</description>"
new="<description>pelquin: a rebuilt manifest</description>"
grep -qaF "$old" build/win64/pelquin.exe || { echo "the first build lacks the manifest"; exit 1; }
# A later modification time than the first build's outputs, on any file system.
sleep 1
sed "s|$old|$new|" src/pelquin.manifest >"$work/manifest" && cat "$work/manifest" >src/pelquin.manifest
build
if grep -qaF "$new" build/win64/pelquin.exe; then
    echo "the rebuilt program carries the changed manifest"
else
    echo "the manifest changed, but the program was not rebuilt with it"
    exit 1
fi
