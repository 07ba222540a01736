#!/bin/sh
# Installs what building pelquin needs on Debian: `setup.sh run` for the
# native build, `setup.sh test` for every build and test, `setup.sh bench`
# for the benchmark, `setup.sh release` for the release. As root it runs
# apt-get; otherwise it prints the command to run and fails.
set -eu
purpose=${1:-run}

run_packages="cmake make g++ unixodbc-dev odbcinst libsqliteodbc odbc-postgresql"
test_packages="$run_packages libiodbc2 libgtest-dev mingw-w64 wine wine64 wine32:i386 libodbc2:i386
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 valgrind clang libclang-rt-14-dev
  groff-base dpkg-dev lintian unzip rpm rpmlint cpio python3 git"
bench_packages="$run_packages libiodbc2 valgrind python3 python3-pyodbc time"
release_packages="$run_packages git mingw-w64 dpkg-dev rpm python3"
case $purpose in
run) packages=$run_packages ;;
test) packages=$test_packages ;;
bench) packages=$bench_packages ;;
release) packages=$release_packages ;;
*) echo "usage: setup.sh run|test|bench|release" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
        missing="$missing $package"
done
[ -z "$missing" ] && exit 0

needs_i386=""
case $missing in *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || needs_i386=1 ;; esac

if [ "$(id -u)" -ne 0 ]; then
    echo "pelquin needs these packages:$missing" >&2
    echo "Install them as root, then run this again:" >&2
    [ -n "$needs_i386" ] && echo "  dpkg --add-architecture i386" >&2
    echo "  apt-get update && apt-get install -y$missing" >&2
    exit 1
fi
[ -n "$needs_i386" ] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q $missing
