#!/bin/sh
# setup.sh --print release names the packages that are missing and what root
# would run for them, and changes nothing, whatever the account: here on a
# machine that, by stand-ins on the PATH, holds no package and knows no
# foreign architecture, and where a call of dpkg or apt-get that would
# change it is written down instead.
#
#   check_setup_print.sh SOURCE_DIR
set -eu
top=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
changes=$work/changes
cat >"$work/bin/dpkg" <<END
#!/bin/sh
[ "\$*" = --print-foreign-architectures ] && exit 0
echo "dpkg \$*" >>'$changes'
exit 1
END
cat >"$work/bin/apt-get" <<END
#!/bin/sh
echo "apt-get \$*" >>'$changes'
exit 1
END
chmod 755 "$work/bin/dpkg-query" "$work/bin/dpkg" "$work/bin/apt-get"

status=0
out=$(PATH="$work/bin:$PATH" sh "$top/tools/setup.sh" --print release 2>&1) || status=$?
fail() {
    echo "setup.sh --print release $1:"
    echo "$out"
    exit 1
}
[ ! -e "$changes" ] || fail "ran $(tr '\n' ';' <"$changes")"
[ $status -eq 0 ] || fail "ended with status $status"
# The first packages of the list, a foreign architecture of a cross tree, and the install.
echo "$out" | grep -q '^pelquin needs these packages: cmake make g++ unixodbc-dev ' || fail "named other packages"
echo "$out" | grep -qx '  dpkg --add-architecture i386' || fail "added no architecture i386"
echo "$out" | grep -q '^  apt-get update && apt-get install -y --no-install-recommends cmake ' ||
    fail "gave no apt-get command"
echo "setup.sh --print release: the missing packages and root's commands, and nothing changed"
