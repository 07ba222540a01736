#!/bin/sh
# tools/test-debian.sh needs root for the Debian root's mounts and chroot.
# As another account it skips, and says so (having run the test command here
# where --here-too asks for it); but under CI (the variable CI
# set), and always from .ci/run, a skip would let the run go green without
# the other release's tests: there it fails, naming why. Stopped, it ends
# the test command it runs here with all that command started. Run on copies of
# the two in a tree of their own, with an `id` that answers for an ordinary
# account, whoever runs the test; the copy has no tools/setup.sh, so that
# it could go no further even where the account were taken for root.
#   debian_root_test.sh SOURCE_TREE
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/.ci" "$tree/tools" "$work/bin"
cp "$src/.ci/run" "$tree/.ci/"
cp "$src/tools/test-debian.sh" "$src/tools/lib.sh" "$tree/tools/"
# The test command, which --here-too runs on this machine, passes at once.
echo 'echo "the test command ran here"' >"$tree/tools/test.sh"
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
chmod 0755 "$work/bin/id"
failures=0
# CI STATUS TEXT COMMAND...: run in the tree with CI set to CI (- for unset),
# the command ends with STATUS and says TEXT.
row() {
    ci=$1 want_status=$2 want=$3
    shift 3
    status=0
    if [ "$ci" = - ]; then
        (cd "$tree" && env -u CI PATH="$work/bin:$PATH" "$@") >"$work/out" 2>&1 || status=$?
    else
        (cd "$tree" && env CI="$ci" PATH="$work/bin:$PATH" "$@") >"$work/out" 2>&1 || status=$?
    fi
    if [ "$status" -eq "$want_status" ] && grep -qF "$want" "$work/out"; then
        echo "CI=$ci $*: status $status, $(cat "$work/out")"
    else
        echo "CI=$ci $*: status $status, not $want_status with \"$want\":"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}
row - 0 "test-debian.sh: skipped: a root of Debian trixie takes chroot" sh tools/test-debian.sh
row true 1 "test-debian.sh: a root of Debian trixie takes chroot" sh tools/test-debian.sh
row - 0 "the test command ran here" sh tools/test-debian.sh --here-too
row - 1 "test-debian.sh: a root of Debian trixie takes chroot" sh .ci/run
row - 2 "usage: sh tools/test-debian.sh [--here-too] [RELEASE]" sh tools/test-debian.sh --here

# Stopped, test-debian.sh --here-too ends the test command it runs here, and
# all that command started: here a test command whose own child would run on
# for minutes.
stopped=$work/stopped
mkdir -p "$stopped/tools"
cp "$src/tools/test-debian.sh" "$src/tools/lib.sh" "$stopped/tools/"
cat >"$stopped/tools/test.sh" <<END
sleep 300 &
echo \$! >'$work/child'
wait
END
(cd "$stopped" && exec env -u CI PATH="$work/bin:$PATH" sh tools/test-debian.sh --here-too) \
    >"$work/stopped.out" 2>&1 &
runner=$!
# ended PID TENTHS: whether process PID has ended within TENTHS tenths of a second.
ended() {
    tries=0
    while kill -0 "$1" 2>/dev/null; do
        [ $tries -lt "$2" ] || return 1
        sleep 0.1
        tries=$((tries + 1))
    done
}
tries=0
until [ -s "$work/child" ] || [ $tries -eq 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
child=$(cat "$work/child" 2>/dev/null) || { echo "the test command never ran:"; cat "$work/stopped.out"; exit 1; }
kill -TERM "$runner"
# Within 10 s, or it hangs on the command it could not end.
if ! ended "$runner" 100; then
    echo "stopped by SIGTERM, test-debian.sh --here-too has not ended after 10 s"
    kill -KILL "$runner" "$child"
    exit 1
fi
got=0
wait "$runner" || got=$?
if ! ended "$child" 50; then
    echo "stopped by SIGTERM, test-debian.sh --here-too leaves the test command's process $child running"
    kill "$child"
    failures=$((failures + 1))
elif [ $got -ne 143 ]; then
    echo "stopped by SIGTERM, test-debian.sh --here-too ends with status $got, not 143:"
    cat "$work/stopped.out"
    failures=$((failures + 1))
else
    echo "stopped by SIGTERM, test-debian.sh --here-too ends with status 143, and the test command with it"
fi
[ "$failures" -eq 0 ]
