#!/bin/sh
# Builds the release into dist/: the source tarball, the Debian packages and
# the RPMs of every Linux tree of cmake/linux-targets.txt, the Windows zip, the two Windows
# installers, the build record (pelquin-VERSION.buildinfo) and SHA256SUMS,
# then checks them with tests/release/check_release.py. Two runs on the same commit
# give the same bytes, wherever, whenever and by whomever they run:
# SOURCE_DATE_EPOCH is the commit's time unless it is set, and every build
# step runs with an environment of its own: the system's PATH, and no
# variable of the builder's.
#
# In a clone, the release is of the commit alone, built from its source
# tarball unpacked in build/release/source: changes not committed are not in
# it. In an unpacked source tarball, where there is no git history, it is
# built in place, and the commit and its time come from
# packaging/source-commit; such a release makes every artifact but the
# tarball itself, the same bytes, build record included: the record covers
# what is built from the source, and the tarball's sum is in SHA256SUMS
# alone.
#
# Prints a line for each artifact and the checksums; when a step fails, its
# log. The artifacts are made in build/release/dist and become dist/ once the
# check has passed: a release that fails or is stopped, at any point, leaves
# no dist/ (the last one is gone from the start) and nothing outside build/.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
rm -rf dist
sh tools/setup.sh release
version=$(sh tools/version.sh)

fail() {
    echo "release.sh: $*" >&2
    exit 1
}

if [ -e .git ]; then
    from_git=1
    commit=$(git rev-parse HEAD)
    commit_time=$(git log -1 --format=%ct)
    git diff --quiet HEAD -- ||
        echo "release.sh: the tree has changes that are not committed; the release is of" \
            "commit $commit alone" >&2
else
    from_git=0
    commit=$(sed -n 's/^commit=//p' packaging/source-commit)
    commit_time=$(sed -n 's/^time=//p' packaging/source-commit)
    case $commit in
    *[!0-9a-f]* | "")
        fail "no git history here, and packaging/source-commit names no commit:" \
            "run this in a clone or in an unpacked release tarball" ;;
    esac
fi
epoch_given=""
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    [ "$SOURCE_DATE_EPOCH" = "$commit_time" ] || epoch_given=--epoch-given
else
    SOURCE_DATE_EPOCH=$commit_time
fi
case $SOURCE_DATE_EPOCH in
*[!0-9]* | "") fail "SOURCE_DATE_EPOCH is no count of seconds: $SOURCE_DATE_EPOCH" ;;
esac

umask 022
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

rm -rf build/release
logs=$top/build/release/logs
# An empty home, so that no one's own configuration (git, rpm) takes part.
home=$top/build/release/home
mkdir -p "$logs" "$home" build/release/dist
# Nothing of the builder's environment goes into a step but these, which
# the build record lists: the compilers, linkers, CMake, CPack, make, gzip,
# tar and wixl read many variables (CC, CFLAGS, CMAKE_GENERATOR, MAKEFLAGS,
# GZIP, TAR_OPTIONS, LD_LIBRARY_PATH ...), and none of them may steer it.
# The programs are the system's, which the record's packages hold, not
# whatever the builder's PATH finds first.
environment="LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH TZ=UTC"
system_path=/usr/sbin:/usr/bin:/sbin:/bin
# The script's own listings sort as the steps' do.
export LC_ALL=C.UTF-8 TZ=UTC
# rpmbuild takes no path with a space, so CPack works in a folder of its
# own, named with the release's process id. It goes when the release ends,
# also when it is stopped: a shell runs no EXIT trap for a signal that it
# does not trap, and runs the trap of one it does once the step running ends.
# The steps still running side by side end first.
pack=$(mktemp -d "/tmp/pelquin-release.$$.XXXXXX")
trap 'wait; rm -rf "$pack"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

clean() {
    # shellcheck disable=SC2086 # the assignments are words without spaces
    env -i PATH="$system_path" HOME="$home" $environment "$@"
}

# step NAME COMMAND...: runs the command, in the release's own environment,
# with its output in NAME's log. traced NAME COMMAND...: the same, with
# every file that the command and its children run or open recorded in
# traces/NAME.trace beside the build trees: the build record's packages are
# those that own such a file.
me=release.sh
. "$top/tools/lib.sh"
step() {
    name=$1
    shift
    logged "$name" clean "$@" || exit 1
}

traced() {
    name=$1
    shift
    mkdir -p "$source/build/release/traces"
    step "$name" strace -f --seccomp-bpf -qq -s 4096 -e trace=execve,open,openat -e status=successful \
        -o "$source/build/release/traces/$name.trace" "$@"
}

made() {
    echo "dist/$1: $(wc -c <"$top/build/release/dist/$1") bytes"
}

# The release is built from its source tarball, unpacked, where every file
# is as the commit has it, dated the commit's time; outside git, from this
# tree, the unpacked tarball.
if [ $from_git = 1 ]; then
    tarball=pelquin-$version.tar.gz
    # git's own tar umask is 002; gzip records no name and no time.
    step tarball git -c tar.umask=0022 archive --format=tar --prefix="pelquin-$version/" \
        -o build/release/source.tar HEAD
    step compress sh -c 'gzip -9 -n -c build/release/source.tar >"build/release/dist/$1"' sh "$tarball"
    made "$tarball"
    source=$top/build/release/source
    mkdir "$source"
    step unpack tar -xzf "build/release/dist/$tarball" -C "$source" --strip-components=1
else
    source=$top
fi

cd "$source"
# Every Linux tree of the targets' table, and the two Windows ones, side by
# side: each tree's steps in turn, the native tree's build once the Windows
# programs that its zip and installers take are there.
cross_trees=$(sh tools/targets.sh --cross tree)
linux_trees="native $cross_trees"
windows_tree() {
    traced "configure-$1" cmake --preset "release-$1"
    traced "build-$1" cmake --build --preset "release-$1" -j "$jobs" --target pelquin
}
# linux_tree TREE [TARGET...]: builds the program, the manual page and the
# targets named.
linux_tree() {
    tree=$1
    shift
    traced "build-$tree" cmake --build --preset "release-$tree" -j "$jobs" --target pelquin manual "$@"
}
# Each tree's packages in a folder of their own: CPack stages every
# architecture under the same system name. An architecture that no RPM
# distribution ships (its row's rpm is "-") has its .deb alone.
packages() {
    generators="DEB;RPM"
    rpm=$(sh tools/targets.sh --tree "$1" rpm)
    [ "$rpm" != - ] || generators=DEB
    traced "packages-$1" cpack -G "$generators" --config "build/release/$1/CPackConfig.cmake" -B "$pack/$1"
}
cross_tree() {
    # A sysroot's packages are downloaded and unpacked before the traced
    # steps, which find it made: apt's own machinery (and its hooks, which run
    # for root alone) is no part of the build; the record lists the packages
    # unpacked there (sysroot/.owners).
    libraries=$(sh tools/targets.sh --tree "$1" libraries)
    case $libraries in
    sysroot*) step "sysroot-$1" sh tools/sysroot.sh "$1" "build/release/$1/sysroot" ;;
    esac
    traced "configure-$1" cmake --preset "release-$1"
    linux_tree "$1"
    packages "$1"
}
# settle PID... (tools/lib.sh): waits for each; a failed one has printed its
# step's log.
windows_tree win32 &
windows=$!
windows_tree win64 &
windows="$windows $!"
others=""
for tree in $cross_trees; do
    cross_tree "$tree" &
    others="$others $!"
done
traced configure-native cmake --preset release-native
# shellcheck disable=SC2086 # process numbers
settle $windows
linux_tree native windows_zip msi
packages native
# shellcheck disable=SC2086
settle $others
cd "$top"
for tree in $linux_trees; do
    for artifact in "$pack/$tree"/*.deb "$pack/$tree"/*.rpm; do
        # A tree without an RPM (rpm "-"); what the release must hold, the check says.
        [ -e "$artifact" ] || continue
        cp "$artifact" build/release/dist/
        made "$(basename "$artifact")"
    done
done
for artifact in "$source"/build/release/native/*.zip "$source"/build/release/native/*.msi; do
    cp "$artifact" build/release/dist/
    made "$(basename "$artifact")"
done

# The build record: what was built, from which commit, with what. It covers
# what is built from the source, and so is the same from git and from the
# tarball; the tarball's own sum is in SHA256SUMS.
buildinfo=pelquin-$version.buildinfo
record() {
    echo "Format: 1.0"
    echo "Source: pelquin"
    echo "Version: $version"
    echo "Commit: $commit"
    echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
    echo "Build-Architecture: $(dpkg --print-architecture)"
    echo "Environment:"
    for assignment in $environment; do
        echo " ${assignment%%=*}=\"${assignment#*=}\""
    done
    echo " umask=\"$(umask)\""
    echo "Installed-Build-Depends:"
    # Every package that owns a file the build steps ran or opened.
    clean python3 tests/release/check_release.py --packages "$source/build/release" | sed 's/^/ /; $!s/$/,/'
    echo "Checksums-Sha256:"
    for artifact in $(ls build/release/dist); do
        case $artifact in *.tar.gz) continue ;; esac
        echo " $(sha256sum <"build/release/dist/$artifact" | cut -d' ' -f1) $(wc -c <"build/release/dist/$artifact") $artifact"
    done
}
record >"build/release/$buildinfo"
mv "build/release/$buildinfo" build/release/dist/
made "$buildinfo"
(cd build/release/dist && sha256sum -- $(ls) >SHA256SUMS)

from_tarball=""
[ $from_git = 1 ] || from_tarball=--from-tarball
step check python3 tests/release/check_release.py $from_tarball $epoch_given --trees "$source/build/release" \
    build/release/dist "$top" "$pack"
tail -n 1 "$logs/check.log"
mv build/release/dist dist
echo "SHA256SUMS:"
cat dist/SHA256SUMS
