#!/bin/sh
# Makes the sysroot of a cross tree whose row of the targets' table has its
# libraries unpacked rather than installed (libraries sysroot or
# sysroot-cross): the row's packages of the architecture (NAME:ARCH) and its
# C library, downloaded with apt-get from this machine's package sources and
# checked against their signed lists, unpacked into FOLDER. Nothing of the
# machine's own dpkg or apt state changes: the architecture's lists are kept
# beside FOLDER, in FOLDER.apt.
#   sysroot   the architecture's libc6 (lib/ as the package has it)
#   sysroot-cross   the cross compilers' libc6-ARCH-cross (an architecture
#             all package, served where the architecture's libc6 is not),
#             whose lib/ becomes lib/MULTIARCH, with the loader linked from
#             lib/ and lib64/, as the architecture's own libc6 lays them out
# The packages' symbols and shlibs files go to FOLDER/DEBIAN, where
# dpkg-shlibdeps looks for those of a library it finds under FOLDER, so that
# the package's dependencies are what the installed libraries would give.
# FOLDER/.owners holds each file unpacked there (a path from FOLDER) with
# its package, as name:arch (= version), for the release's build record,
# where dpkg holds no record of them. A sysroot already made of the same
# packages by the same script is kept.
# Usage: sysroot.sh TREE FOLDER
set -eu
[ $# -eq 2 ] || { echo "usage: sysroot.sh TREE FOLDER" >&2; exit 2; }
tree=$1 root=$2
# apt reads its configuration and writes its downloads from other folders.
case $root in /*) ;; *) root=$(pwd)/$root ;; esac
row=$(sh "$(dirname "$0")/targets.sh" --tree "$tree" multiarch packages libraries gnu)
multiarch=$(echo "$row" | cut -f 1) packages=$(echo "$row" | cut -f 2)
way=$(echo "$row" | cut -f 3) gnu=$(echo "$row" | cut -f 4)
# The architecture is its packages' (NAME:ARCH), not the label the row gives
# the tree's own package, which the label checks must judge on their own.
wanted=$(for package in $packages; do
    case $package in *:*) echo "$package" ;; esac
done)
deb=$(echo "$wanted" | sed -n '1s/.*://p')
[ -n "$deb" ] || { echo "sysroot.sh: the row of $tree names no package of its architecture (NAME:ARCH)" >&2; exit 2; }
case $way in
sysroot) wanted="$wanted libc6:$deb" ;;
sysroot-cross) wanted="$wanted libc6-$deb-cross" ;;
*) echo "sysroot.sh: the tree $tree takes its libraries by $way, not from a sysroot" >&2; exit 2 ;;
esac
wanted=$(echo $wanted)
# The packages, and this script's own bytes: a sysroot made otherwise is made again.
script=$(sha256sum <"$0") || exit 1
stamp="$wanted ${script%% *}"
if [ -f "$root/.owners" ] && [ -f "$root/.packages" ] && [ "$(cat "$root/.packages")" = "$stamp" ]; then
    exit 0
fi

rm -rf "$root" "$root.apt"
apt=$root.apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/debs" "$root/DEBIAN"
# The machine's sources and keys, the architecture's lists alone, and no
# installed packages to weigh; as root, apt's downloads would run as _apt,
# which cannot reach a build tree of mode 0700.
cat >"$apt/apt.conf" <<EOF
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::State::status "/dev/null";
APT::Architectures { "$deb"; };
APT::Architecture "$deb";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG="$apt/apt.conf"
apt-get update -q >"$apt/update.log" 2>&1 ||
    { cat "$apt/update.log" >&2; echo "sysroot.sh: apt-get update for $deb failed" >&2; exit 1; }
# shellcheck disable=SC2086 # the package names
(cd "$apt/debs" && apt-get download -q $wanted) >"$apt/download.log" 2>&1 ||
    { cat "$apt/download.log" >&2; echo "sysroot.sh: apt-get download $wanted failed" >&2; exit 1; }
for file in "$apt/debs"/*.deb; do
    name=$(dpkg-deb -f "$file" Package) || exit 1
    control=$apt/control/$name
    mkdir -p "$control"
    dpkg-deb -e "$file" "$control" || exit 1
    if [ "$name" = "libc6-$deb-cross" ]; then
        mkdir -p "$apt/cross"
        dpkg-deb -x "$file" "$apt/cross" || exit 1
        mkdir -p "$root/lib"
        cp -a "$apt/cross/usr/$gnu/lib" "$root/lib/$multiarch"
        # Programs name their loader in /lib or, on some 64-bit machines
        # (ppc64el's /lib64/ld64.so.2), in /lib64.
        mkdir -p "$root/lib64"
        for loader in "$root/lib/$multiarch"/ld*.so.*; do
            ln -s "$multiarch/${loader##*/}" "$root/lib/${loader##*/}"
            ln -s "../lib/$multiarch/${loader##*/}" "$root/lib64/${loader##*/}"
        done
    else
        dpkg-deb -x "$file" "$root" || exit 1
    fi
    # Each read first, apart from the pipe that would hide its failure.
    fields=$(dpkg-deb -f "$file" Package Architecture Version) || exit 1
    package=$(echo "$fields" |
        awk '{ sub(/^[^:]*: /, "") } NR == 1 { name = $0 } NR == 2 && $0 != "all" { name = name ":" $0 }
             NR == 3 { print name " (= " $0 ")" }')
    dpkg-deb --fsys-tarfile "$file" >"$apt/files.tar" || exit 1
    files=$(tar -tf "$apt/files.tar") || exit 1
    if [ "$name" = "libc6-$deb-cross" ]; then
        files=$(echo "$files" | sed -n "s|^\./usr/$gnu/lib/|./lib/$multiarch/|p"; ls "$root/lib" | sed 's|^|./lib/|'
            ls "$root/lib64" | sed 's|^|./lib64/|')
    fi
    echo "$files" | sed "s|^\./|$package	/|" >>"$apt/owners"
    # The cross compilers' C library is the architecture's libc6 to a
    # package that depends on it.
    for kind in symbols shlibs; do
        [ ! -f "$control/$kind" ] ||
            sed -E "s/ libc6(:$deb|-$deb-cross)( |\$)/ libc6\2/" "$control/$kind" >>"$root/DEBIAN/$kind"
    done
done
sort -u "$apt/owners" >"$root/.owners"
echo "$stamp" >"$root/.packages"
