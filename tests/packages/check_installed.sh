#!/bin/sh
# Installs one of the release's Debian packages with apt-get, from the file,
# as a user would, and checks that dpkg holds it, for that architecture and
# version, with the program in /usr/bin; or purges it, and checks that its
# files went with it. It changes the system: only for a root made for the
# tests (tools/test-debian.sh). A package that this release cannot install
# (no libc6 of its architecture) is unpacked into FOLDER instead, labelled
# for that architecture and version, and removed from there.
# Usage: check_installed.sh install|purge PACKAGE_DIR ARCHITECTURE VERSION
#        check_installed.sh unpack|remove PACKAGE_DIR ARCHITECTURE VERSION FOLDER
set -eu
action=$1 dir=$2 arch=$3 version=$4 folder=${5:-}
fail() {
    echo "$@"
    exit 1
}
export DEBIAN_FRONTEND=noninteractive
state() {
    dpkg-query -W -f='${db:Status-Abbrev}${Architecture} ${Version}' pelquin 2>/dev/null || true
}
files="/usr/bin/pelquin /usr/share/man/man1/pelquin.1.gz /usr/share/doc/pelquin/copyright"
case $action in
install)
    deb=$dir/pelquin_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb"
    # From the file itself; what it depends on is installed already.
    apt-get install -y -q "$deb" || fail "apt-get could not install $deb"
    [ "$(state)" = "ii $arch $version" ] || fail "dpkg holds pelquin as \"$(state)\""
    for file in $files; do
        [ -f "$file" ] || fail "no $file"
    done
    echo "installed: pelquin $version for $arch" ;;
purge)
    apt-get purge -y -q "pelquin:$arch" || fail "apt-get could not purge pelquin:$arch"
    case $(state) in ii* | iU* | iF* | rc*) fail "dpkg still holds pelquin as \"$(state)\"" ;; esac
    for file in $files; do
        [ ! -e "$file" ] || fail "$file is left"
    done
    echo "purged: pelquin for $arch" ;;
unpack)
    deb=$dir/pelquin_${version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb"
    [ -n "$folder" ] || fail "no folder to unpack $deb into"
    label=$(dpkg-deb -f "$deb" Architecture Version | sed 's/^[^:]*: //' | paste -s -d ' ' -)
    [ "$label" = "$arch $version" ] || fail "$deb is labelled \"$label\""
    rm -rf "$folder"
    dpkg-deb -x "$deb" "$folder" || fail "dpkg-deb could not unpack $deb"
    for file in $files; do
        [ -f "$folder$file" ] || fail "no $folder$file"
    done
    echo "unpacked: pelquin $version for $arch, into $folder" ;;
remove)
    [ -n "$folder" ] || fail "no folder to remove"
    rm -rf "$folder"
    [ ! -e "$folder" ] || fail "$folder is left"
    echo "removed: $folder" ;;
*) fail "usage: check_installed.sh install|purge|unpack|remove PACKAGE_DIR ARCHITECTURE VERSION [FOLDER]" ;;
esac
