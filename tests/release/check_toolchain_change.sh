#!/bin/sh
# A tree keeps the processor its toolchain file named when it was made; a
# later change of the file must stop its build with the reason, not go
# unseen. In a copy of the source tree, the i386 tree is made, its toolchain
# file is changed to name another processor, and the next build must fail
# saying so. The source tree itself is not touched.
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/tree"
sh "$(dirname "$0")/tree_state.sh" "$src" "$work/source.git" >/dev/null
git clone -q -b state "$work/source.git" "$copy"
cd "$copy"
cmake --preset linux-i686 -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
sed 's/^set(PELQUIN_LINUX_TREE linux-i686)$/set(PELQUIN_LINUX_TREE linux-arm64)/' \
    cmake/linux-i686.cmake >"$work/toolchain" && cat "$work/toolchain" >cmake/linux-i686.cmake
grep -q 'TREE linux-arm64' cmake/linux-i686.cmake || { echo "the toolchain file was not changed"; exit 1; }
if cmake --build --preset linux-i686 --target pelquin >"$work/build.log" 2>&1; then
    echo "the toolchain file names another processor, and the tree built as before"
    exit 1
fi
grep -qF "now names the processor aarch64" "$work/build.log" ||
    { echo "the build failed, but not for the changed toolchain file:"; cat "$work/build.log"; exit 1; }
echo "the changed toolchain file stopped the tree's build, as it should"
