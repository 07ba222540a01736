#!/bin/sh
# Sets up, builds and tests every build of pelquin: the native one, the
# Linux ones for i386 and arm64 (the latter under qemu-aarch64), the Windows
# ones under Wine, the one linked to iODBC, and the native one again under
# the sanitizers.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
sh tools/setup.sh test
jobs=$(nproc)

# Every build first: the suite tree's tests run the others too.
for preset in win32 win64 iodbc linux-i686 linux-arm64; do
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset -j "$jobs"
done
cmake --preset suite >/dev/null
cmake --build --preset suite -j "$jobs"
ctest --preset suite -j "$jobs"
ctest --preset iodbc -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
