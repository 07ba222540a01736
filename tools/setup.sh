#!/bin/sh
# Installs what building pelquin needs on Debian: `setup.sh run` for the
# native build, `setup.sh test` for every build and test, `setup.sh bench`
# for the benchmark, `setup.sh release` for the release, `setup.sh
# debian-root` for tools/test-debian.sh. As root it runs apt-get; otherwise
# it prints the command to run and fails. With --print first, for any
# account, it prints the packages that are missing and what root would run,
# and changes nothing. Names that carry a version are chosen by what this
# Debian release has.
set -eu
print=0
if [ "${1:-}" = --print ]; then
    print=1
    shift
fi
purpose=${1:-run}

run_packages="cmake make g++ unixodbc-dev odbcinst libsqliteodbc odbc-postgresql"
# Each cross tree's compilers and driver manager, as the targets' table names them:
# a tree with a sysroot (tools/sysroot.sh) has its architecture's own packages
# unpacked there, not installed.
cross_rows=$(sh "$(dirname "$0")/targets.sh" --cross libraries packages)
cross_packages="$(echo "$cross_rows" |
    while IFS='	' read -r libraries packages; do
        for package in $packages; do
            case $libraries:$package in sysroot*:*:*) ;; *) echo "$package" ;; esac
        done
    done | tr '\n' ' ')wixl msitools faketime"
test_packages="$run_packages $cross_packages libiodbc2 libgtest-dev mingw-w64 wine wine64 wine32:i386
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 valgrind clang qemu-user
  groff-base dpkg-dev lintian unzip rpm rpm2cpio rpmlint cpio python3 git
  libxml2-utils locales tzdata strace autotools-dev binutils-arm-linux-gnueabi"
bench_packages="$run_packages libiodbc2 valgrind python3 python3-pyodbc time"
release_packages="$run_packages $cross_packages git mingw-w64 dpkg-dev rpm rpm2cpio python3 strace
  autotools-dev"
debian_root_packages="mmdebstrap git util-linux"
case $purpose in
run) packages=$run_packages ;;
test) packages=$test_packages ;;
bench) packages=$bench_packages ;;
release) packages=$release_packages ;;
debian-root) packages=$debian_root_packages ;;
*) echo "usage: setup.sh [--print] run|test|bench|release|debian-root" >&2; exit 2 ;;
esac
# Wine's 32-bit side (wine32:i386), the mingw-w64 packages and the cross
# trees' are those of an amd64 build machine: elsewhere this stops, saying
# why; the native build alone builds anywhere.
case $purpose in
test | release | debian-root) sh "$(dirname "$0")/targets.sh" --native tree >/dev/null ;;
esac
export DEBIAN_FRONTEND=noninteractive

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}
# Another apt-get may hold the lock for a while; wait for it.
updated=0
update() {
    [ $updated = 1 ] || apt-get update -q -o DPkg::Lock::Timeout=600
    updated=1
}

# The version of the clang that `clang` is: the one installed, or else the
# one the release's `clang` package would bring. Empty when neither is known
# (no package lists yet).
clang_version() {
    if installed clang; then
        depends=$(dpkg-query -W -f='${Depends}' clang)
    else
        depends=$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')
    fi
    echo "$depends" | tr ',|' '\n\n' | sed -n 's/^ *clang-\([0-9][0-9]*\)\( .*\)*$/\1/p' | head -n 1
}
# libFuzzer and the sanitizers' runtimes come with clang's version in their
# package's name.
if [ "$purpose" = test ]; then
    version=$(clang_version)
    if [ -z "$version" ] && [ $print = 0 ] && [ "$(id -u)" -eq 0 ]; then
        update
        version=$(clang_version)
    fi
    if [ -z "$version" ]; then
        echo "setup.sh: cannot tell which clang this Debian release has: no package lists;" \
            "run apt-get update as root first" >&2
        exit 1
    fi
    packages="$packages libclang-rt-$version-dev"
fi

missing=""
for package in $packages; do
    installed "$package" || missing="$missing $package"
done
if [ -z "$missing" ]; then
    [ $print = 0 ] || echo "every package that $purpose needs is installed"
    exit 0
fi

# Wine's 32-bit side and the cross builds take packages of other
# architectures (NAME:ARCH), which dpkg must be told of first.
foreign=""
for arch in $(echo "$missing" | tr ' ' '\n' | sed -n 's/^.*://p' | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || foreign="$foreign $arch"
done

# With --print the account does not matter; otherwise the command is for root.
if [ $print = 1 ] || [ "$(id -u)" -ne 0 ]; then
    if [ $print = 1 ]; then
        exec 3>&1
        then_run="As root, setup.sh $purpose runs:"
    else
        exec 3>&2
        then_run="Install them as root, then run this again:"
    fi
    echo "pelquin needs these packages:$missing" >&3
    echo "$then_run" >&3
    for arch in $foreign; do echo "  dpkg --add-architecture $arch" >&3; done
    echo "  apt-get update && apt-get install -y --no-install-recommends$missing" >&3
    exit $((1 - print))
fi
for arch in $foreign; do dpkg --add-architecture $arch; done
[ -z "$foreign" ] || updated=0
update
# What is named alone, as in a container whose apt takes no recommended
# packages: a package that the tools need only as another's recommendation
# must be named here too, and a fresh root (tools/test-debian.sh) shows it.
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 $missing
