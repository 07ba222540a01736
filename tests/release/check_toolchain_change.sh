#!/bin/sh
# A tree keeps the processor its toolchain file named when it was made; a
# later change of the file must stop its build with the reason, not go
# unseen. In a copy of the source tree, a Linux tree and a Windows tree are
# made, each one's toolchain file is changed to name another processor, and
# the next build of each must fail saying so. The source tree itself is not
# touched.
set -eu
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy="$work/tree"
sh "$(dirname "$0")/../../tools/tree_state.sh" "$src" "$work/source.git" "$copy" >/dev/null
cd "$copy"
failures=0
# PRESET TOOLCHAIN_FILE LINE CHANGED_LINE PROCESSOR: the tree, and its
# toolchain file's line that names the processor, changed to name PROCESSOR.
changed() {
    preset=$1 file=$2
    if ! cmake --preset "$preset" -DBUILD_TESTING=OFF >"$work/$preset-configure.log" 2>&1; then
        echo "$preset: the tree cannot be made:"; cat "$work/$preset-configure.log"
        failures=$((failures + 1)); return
    fi
    cp "$file" "$work/toolchain"
    sed "s/^$3\$/$4/" "$work/toolchain" >"$file"
    if cmp -s "$file" "$work/toolchain"; then
        echo "$preset: $file holds no line $3"; failures=$((failures + 1))
    elif cmake --build --preset "$preset" --target pelquin >"$work/$preset-build.log" 2>&1; then
        echo "$preset: $file names another processor, and the tree built as before"
        failures=$((failures + 1))
    elif grep -qF "now names the processor $5" "$work/$preset-build.log"; then
        echo "$preset: the changed toolchain file stopped the tree's build, as it should"
    else
        echo "$preset: the build failed, but not for the changed toolchain file:"
        cat "$work/$preset-build.log"; failures=$((failures + 1))
    fi
    cp "$work/toolchain" "$file"
}
changed linux-i686 cmake/linux-i686.cmake 'set(PELQUIN_LINUX_TREE linux-i686)' \
    'set(PELQUIN_LINUX_TREE linux-arm64)' aarch64
changed win32 cmake/mingw-i686.cmake 'set(PELQUIN_MINGW_ARCH i686)' 'set(PELQUIN_MINGW_ARCH x86_64)' x86_64
[ "$failures" -eq 0 ]
