#!/bin/bash
# Builds the release twice, a few seconds apart, no SOURCE_DATE_EPOCH given:
# the README's way (a git clone, tools/release.sh), and from the source
# tarball, made as release.sh makes it (and compared with the git build's),
# unpacked, without git. The two builds differ in every input that could
# leak into them: folder (the git build's path has a space and a non-ASCII
# letter, in a folder of mode 0700; the tarball's a space), file times
# (the clone's before the commit's time), time zone, locale, umask, and,
# for the git build, the variables that compilers, linkers, CMake, CPack,
# make, gzip, tar and git read, a PATH whose compilers, Python and gzip
# fail, and, as root, host name and user. Each release is checked by
# check_release.py; every artifact of the tarball build must be the same
# bytes as the git build's, as CONTRIBUTING.md checks a rebuild (and that
# check must tell a rebuild on a machine with more packages from one whose
# artifacts differ). A third build of the same bytes would show nothing
# these two do not.
# The documents that the release ships are checked against what it makes.
#
# The tarball is unpacked in a folder whose path has a space; there, the
# tests that need a tree of their own run too: the manifest rebuild, and a
# release from the unpacked tree's state (what this test does from a
# tarball), with SOURCE_DATE_EPOCH handed in. Then each artifact's own
# build target, run again outside release.sh in a time zone with leap
# seconds, must give the release's bytes.
#
# The state built is what the tree would hold once committed (tree_state.sh),
# as a commit whose author time is a day before its commit time, as a
# rebased commit has: the release takes the commit's time.
#
#     check_reproducible.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd -P)
here=$(cd "$(dirname "$0")" && pwd)
# In /tmp, which every account can pass through, whatever TMPDIR says.
work=$(mktemp -d /tmp/pelquin-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 0711 "$work"

version=$(sh "$src/tools/version.sh")
# The tree's state as a commit in a repository of the test's own.
sh "$here/../../tools/tree_state.sh" "$src" "$work/source.git"
. "$here/../../tools/lib.sh"
git_identity
commit_time=$(git -C "$work/source.git" log -1 --format=%ct state)
rebased=$(echo "the state, rebased" | GIT_AUTHOR_DATE="@$((commit_time - 86400))" \
    GIT_COMMITTER_DATE="@$commit_time" git -C "$work/source.git" commit-tree "state^{tree}" -p state)
git -C "$work/source.git" update-ref refs/heads/state "$rebased"
# Clones come from a bundle, a plain file that any user can read.
git -C "$work/source.git" bundle create -q "$work/source.bundle" state
chmod 0644 "$work/source.bundle"

# Real locales, built here, so that no build runs in C by accident.
locales=$work/locales
mkdir "$locales"
for name in fr_FR de_DE; do
    localedef -i $name -f UTF-8 "$locales/$name.UTF-8" 2>"$work/localedef.log" ||
        { cat "$work/localedef.log"; exit 1; }
done
chmod -R a+rX "$locales"
for name in fr_FR de_DE; do
    point=$(LOCPATH=$locales LC_ALL=$name.UTF-8 locale decimal_point 2>"$work/locale.log")
    [ "$point" = "," ] && [ ! -s "$work/locale.log" ] ||
        { echo "the locale $name.UTF-8 did not take:"; cat "$work/locale.log"; exit 1; }
done

two="$work/sp ace é/pelquin"
mkdir -m 0700 "$(dirname "$two")"
as_second=()
if [ "$(id -u)" -eq 0 ]; then
    # Another account, owning its clone, on another host name where the
    # system lets a namespace of its own have one.
    second_user=nobody
    chown "$second_user:" "$(dirname "$two")"
    second_host=$(hostname)
    if unshare --uts sh -c 'hostname pelquin-second-host' 2>/dev/null; then
        second_host=pelquin-second-host
        as_second=(unshare --uts sh -c 'hostname pelquin-second-host && exec "$@"' sh)
    fi
    as_second+=(setpriv --reuid="$second_user" --regid="$(id -g "$second_user")" --clear-groups --)
    echo "the git build: user $second_user, host $second_host; the tarball's: user $(id -un), host $(hostname)"
    [ "$second_host" != "$(hostname)" ] ||
        echo "no UTS namespace to be had: both builds run on host $(hostname) (host name not varied)"
else
    echo "not root: both builds run as $(id -un) on host $(hostname) (user and host name not varied)"
fi

# The release in the current folder with no SOURCE_DATE_EPOCH, after a line
# that says what it runs with.
release='echo "user $(id -un), host $(hostname), umask $(umask), TZ $TZ ($(date +%z))," \
    "LC_ALL ${LC_ALL:-unset}, LANG $LANG, decimal point \"$(locale decimal_point)\", in $PWD" &&
    exec env -u SOURCE_DATE_EPOCH sh tools/release.sh'
# What a packager's environment commonly holds, and what else the build's
# tools read: none of it may reach the build. PATH first finds compilers,
# Python and gzip that fail.
shadow=$work/shadow
mkdir "$shadow"
for program in cc c++ gcc g++ python3 gzip; do
    printf '#!/bin/sh\necho "%s, from the builder'"'"'s PATH, ran" >&2\nexit 1\n' "$program" >"$shadow/$program"
done
chmod 0755 "$shadow" "$shadow"/*
leaks=(PATH="$shadow:$PATH" CC=clang CXX=clang++ RC=false CFLAGS=-O0 CXXFLAGS="-O0 -g" CPPFLAGS=-DPELQUIN_LEAK
    LDFLAGS=-Wl,--build-id=sha1 RCFLAGS=-DPELQUIN_LEAK CMAKE_GENERATOR=Ninja CMAKE_BUILD_TYPE=Debug
    CMAKE_TOOLCHAIN_FILE=/nonexistent.cmake CMAKE_EXPORT_COMPILE_COMMANDS=ON
    CMAKE_PREFIX_PATH=/nonexistent CMAKE_INSTALL_MODE=SYMLINK CMAKE_BUILD_PARALLEL_LEVEL=3
    CMAKE_C_COMPILER_LAUNCHER=false CMAKE_CXX_COMPILER_LAUNCHER=false VERBOSE=1 DESTDIR=/nonexistent
    MAKEFLAGS="CXX_FLAGS=-O0 -k" GNUMAKEFLAGS=-k GZIP=-1 TAR_OPTIONS=--touch XZ_OPT=-0
    ZSTD_CLEVEL=1 LD_LIBRARY_PATH=/nonexistent LIBRARY_PATH=/nonexistent CPATH=/nonexistent
    CCACHE_DIR=/nonexistent PYTHONHASHSEED=1 PYTHONPATH=/nonexistent DEB_BUILD_OPTIONS=nostrip
    FAKETIME=-1d GIT_CONFIG_PARAMETERS="'tar.umask'='0'")
# The git clone's files dated a day before the commit: rpm moves a later
# time back to SOURCE_DATE_EPOCH, but keeps an earlier, and the release
# must take none of them (it builds from its own tarball).
(umask 077 && env TZ=Pacific/Chatham LOCPATH="$locales" LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 \
    HOME="$(dirname "$two")" "${leaks[@]}" "${as_second[@]}" \
    sh -c 'git clone -q "$1" "$2" -b state && cd "$2" && git ls-files -z | xargs -0 touch -h -d "$4" &&
        eval "$3"' sh "$work/source.bundle" "$two" "$release" "@$((commit_time - 86400))" \
    >"$work/git.log" 2>&1) &
first=$!
# The source tarball, as release.sh makes it, for the tarball build and the
# release with SOURCE_DATE_EPOCH handed in: its unpacked files, where there
# is no git, on a path with a space, dated the commit's time as the tarball
# has them, built a few seconds after the git build, under yet another time
# zone, locale and umask; and their state released from git, with
# SOURCE_DATE_EPOCH handed in.
tarball=$work/pelquin-$version.tar.gz
git -C "$work/source.git" -c tar.umask=0022 archive --format=tar --prefix="pelquin-$version/" state |
    gzip -9 -n >"$tarball"
mkdir "$work/tar ball"
tar -xzf "$tarball" -C "$work/tar ball"
tarball_tree="$work/tar ball/pelquin-$version"
sh "$here/../../tools/tree_state.sh" "$tarball_tree" "$work/tarball.git" "$work/four"
given=$((commit_time + 86400 + 1))
sleep 3
(umask 027 && env -u LC_ALL TZ=America/St_Johns LOCPATH="$locales" LANG=fr_FR.UTF-8 \
    sh -c 'cd "$1" && eval "$2"' sh "$tarball_tree" "$release" >"$work/tarball.log" 2>&1) &
third=$!
(cd "$work/four" && SOURCE_DATE_EPOCH=$given sh tools/release.sh >"$work/four.log" 2>&1) &
fourth=$!
status=0
wait $first || { echo "the git build failed:"; cat "$work/git.log"; status=1; }
wait $third || { echo "the build from the tarball failed:"; cat "$work/tarball.log"; status=1; }
wait $fourth || { echo "the release of the tarball's state failed:"; cat "$work/four.log"; status=1; }
[ $status -eq 0 ] || exit 1
sh "$here/../windows/check_manifest_rebuild.sh" "$tarball_tree" || exit 1
for log in git tarball four; do
    echo "$log build: $(head -n 1 "$work/$log.log")"
done

a=$two/dist c=$tarball_tree/dist
d=$work/four/dist
# Each release on its own, with every build folder's path forbidden in it,
# and its build record against the build that made it; the tarball's by
# the tarball's own check, which knows the commit it is of.
forbidden=("$two" "$tarball_tree" "$work" pelquin-second-host)
# Side by side, each with a log of its own.
checks=()
checked() {
    "$@" >"$work/check-${#checks[@]}.log" 2>&1 &
    checks+=($!)
}
checked python3 "$here/check_release.py" --trees "$two/build/release/source/build/release" "$a" \
    "${forbidden[@]}"
checked python3 "$tarball_tree/tests/release/check_release.py" --from-tarball --trees "$tarball_tree/build/release" \
    "$c" "${forbidden[@]}"
checked python3 "$here/check_release.py" --epoch-given --trees "$work/four/build/release/source/build/release" \
    "$d" "${forbidden[@]}"
# The documents, as the release ships them, name only what it makes,
# each holding what they say.
checked python3 "$here/../docs/check_document_names.py" "$a"
# And that check fails where a document is made wrong.
checked sh "$here/../docs/check_document_names_test.sh" "$a"
for index in "${!checks[@]}"; do
    wait "${checks[$index]}" || status=1
    cat "$work/check-$index.log"
done
grep -qx "Source-Date-Epoch: $given" "$d/pelquin-$version.buildinfo" ||
    { echo "the release handed SOURCE_DATE_EPOCH $given does not record it"; status=1; }

# same A B: says whether the artifact A is the same bytes as B, and where not,
# where they differ.
same() {
    cmp -s "$1" "$2" && return 0
    echo "differs: $(basename "$1") (${1#"$work"/} and ${2#"$work"/})"
    if command -v diffoscope >/dev/null; then
        diffoscope "$1" "$2" | head -100 || true
        return 1
    fi
    case $1 in
    *.deb)
        for part in -I -c; do
            diff <(dpkg-deb $part "$1") <(dpkg-deb $part "$2") || true
        done ;;
    *.rpm)
        diff <(rpm -qp --dump "$1") <(rpm -qp --dump "$2") || true
        diff <(rpm -qp --xml "$1") <(rpm -qp --xml "$2") | head -40 || true ;;
    *.zip)
        diff <(unzip -Z -v "$1") <(unzip -Z -v "$2") | head -40 || true ;;
    *.tar.gz)
        diff <(tar -tvzf "$1") <(tar -tvzf "$2") | head -40 || true ;;
    *SHA256SUMS | *-sums | *buildinfo)
        diff "$1" "$2" || true ;;
    esac
    cmp -l "$1" "$2" | head -20 || true
    return 1
}
same "$tarball" "$a/pelquin-$version.tar.gz" || status=1
[ "$(ls "$a" | grep -vx "pelquin-$version.tar.gz")" = "$(ls "$c")" ] ||
    { echo "the two builds made different artifacts"; status=1; }
# The tarball build makes every artifact but the tarball, the build record
# the same bytes; its SHA256SUMS lacks the tarball's line.
for artifact in $(ls "$c"); do
    case $artifact in
    SHA256SUMS)
        grep -v " pelquin-$version.tar.gz\$" "$a/$artifact" >"$work/expected-sums"
        same "$c/$artifact" "$work/expected-sums" || status=1 ;;
    *) same "$c/$artifact" "$a/$artifact" || status=1 ;;
    esac
done
# The rebuild checked as CONTRIBUTING.md says, with the git build's
# SHA256SUMS and build record for the downloaded ones: the tarball's with
# its own check, as a rebuilder without git runs it.
python3 "$tarball_tree/tests/release/check_release.py" --rebuild "$a" "$c" >"$work/check-tarball.log" 2>&1 ||
    { echo "the tarball rebuild fails its check:"; cat "$work/check-tarball.log"; status=1; }
# The same check of a rebuild from git, the release's own files (what the
# tarball build above must be the same bytes as): whose record is the
# release's, which passes with a plain OK, and not the same in one way each: one
# made on a machine that holds one more package, whose record lists it,
# passes and says so; an artifact of other bytes, a record of another commit,
# a missing artifact and a file the release does not have fail it.
record=pelquin-$version.buildinfo
variant() {
    rm -rf "$work/variant"
    cp -r "$a" "$work/variant"
}
# rebuild_case STATUS TEXT WHAT: the check of $work/variant ends with STATUS
# and prints TEXT.
rebuild_case() {
    got=0
    python3 "$here/check_release.py" --rebuild "$a" "$work/variant" >"$work/variant.log" 2>&1 || got=$?
    [ $got -eq "$1" ] && grep -qF -- "$2" "$work/variant.log" || {
        echo "the rebuild check of a rebuild where $3 ends with status $got, not $1, or does not say \"$2\":"
        cat "$work/variant.log"
        status=1
    }
}
# A record the same as the release's, byte for byte: plain OK, no more.
variant
cp "$a/$record" "$work/variant/$record"
rebuild_case 0 "$record: OK" "the record is the release's"
grep -qxF "$record: OK" "$work/variant.log" ||
    { echo "the rebuild check of a record the same as the release's says more than OK:"; cat "$work/variant.log"; status=1; }
variant
sed -i '/^Installed-Build-Depends:$/a\ libodbc-extra1:amd64 (= 1.0-1),' "$work/variant/$record"
rebuild_case 0 "(not compared) libodbc-extra1:amd64: not listed in the release's record, (= 1.0-1) in the rebuild's" \
    "the machine held one more package"
variant
printf x >>"$work/variant/pelquin-$version-windows.zip"
rebuild_case 1 "pelquin-$version-windows.zip: FAILED" "an artifact is of other bytes"
variant
sed -i 's/^Commit: .*/Commit: 0123456789012345678901234567890123456789/' "$work/variant/$record"
rebuild_case 1 "$record: FAILED: Commit" "the record names another commit"
variant
rm "$work/variant/pelquin-$version-x86.msi"
rebuild_case 1 "pelquin-$version-x86.msi: FAILED: not rebuilt" "an artifact is missing"
variant
printf x >"$work/variant/pelquin-$version-arm64.msi"
rebuild_case 1 "pelquin-$version-arm64.msi: FAILED: the release has no such file" "a file the release does not have is there"

# Each artifact's own build target, run again outside release.sh as
# CONTRIBUTING.md gives it (with the umask 022, whose modes the .deb's ar
# members take), in a time zone with leap seconds and another offset, for the
# release's SOURCE_DATE_EPOCH: the same bytes as the release's.
epoch=$(sed -n 's/^Source-Date-Epoch: //p' "$a/pelquin-$version.buildinfo")
native=$tarball_tree/build/release/native
rm -f "$native"/*.zip "$native"/*.msi
(umask 022 && export SOURCE_DATE_EPOCH=$epoch TZ=right/Pacific/Chatham &&
    cpack -G "DEB;RPM" --config "$native/CPackConfig.cmake" -B "$work/targets" &&
    cmake --build "$native" --target windows_zip msi) >"$work/targets.log" 2>&1 ||
    { echo "the build targets failed:"; cat "$work/targets.log"; status=1; }
for artifact in "$work/targets"/*.deb "$work/targets"/*.rpm "$native"/*.zip "$native"/*.msi; do
    same "$artifact" "$a/$(basename "$artifact")" || status=1
done
echo "the git build:"; cat "$a/SHA256SUMS"
echo "the build from the tarball:"; cat "$c/SHA256SUMS"
echo "the tarball's state, SOURCE_DATE_EPOCH $given:"; cat "$d/SHA256SUMS"
[ $status -eq 0 ] || exit 1
echo "the builds are the same bytes, and each release is as it must be"
# The git build's release, kept where tools/test.sh asks, for tools/test-debian.sh
# to install the packages of this state rather than build them again.
if [ -n "${PELQUIN_KEEP_RELEASE:-}" ]; then
    rm -rf "$PELQUIN_KEEP_RELEASE"
    mkdir -p "$PELQUIN_KEEP_RELEASE"
    cp --preserve=mode,timestamps "$a"/* "$PELQUIN_KEEP_RELEASE/"
    git -C "$work/source.git" rev-parse "state^{tree}" >"$PELQUIN_KEEP_RELEASE/tree"
    echo "the git build's release kept in $PELQUIN_KEEP_RELEASE"
fi
