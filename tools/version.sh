#!/bin/sh
# Prints the version of the source tree this script belongs to. The version
# is set once, in the project() line of CMakeLists.txt; a configured tree
# has it in its tree.facts, and whatever runs before any tree is configured
# (the release, its checks) reads it here.
set -eu
version=$(sed -n 's/^project(pelquin VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ -n "$version" ] || { echo "version.sh: CMakeLists.txt sets no version" >&2; exit 1; }
echo "$version"
