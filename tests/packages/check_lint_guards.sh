#!/bin/sh
# The package checks of the native tree fail, for the reason they give,
# when their linter cannot run, says nothing, or has no configuration: a
# package that was never linted is no pass. And a packaging tool that fails
# has its output shown, which says why.
# Usage: check_lint_guards.sh BUILD SOURCE DEB_ARCH RPM_ARCH ELF_CLASS ELF_MACHINE
set -eu
build=$1 source=$2 deb_arch=$3 rpm_arch=$4 class=$5 machine=$6
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
mkdir "$stubs/broken" "$stubs/silent" "$stubs/none" "$stubs/failing"
# shellcheck disable=SC2016 # the stub's own argument
printf '#!/bin/sh\necho "CPack Error: no room for $2"\nexit 1\n' >"$stubs/failing/cpack"
chmod 755 "$stubs/failing/cpack"
for linter in lintian rpmlint; do
    printf '#!/bin/sh\necho "cannot start" >&2\nexit 2\n' >"$stubs/broken/$linter"
    printf '#!/bin/sh\nexit 0\n' >"$stubs/silent/$linter"
    chmod 755 "$stubs/broken/$linter" "$stubs/silent/$linter"
done
check=$source/tests/packages/check_package.sh
deb() { sh "$check" deb "$build" "$source" "$deb_arch" "$class" "$machine"; }
rpm() { PELQUIN_RPMLINT_CONFIG=$1 sh "$check" rpm "$build" "$source" "$rpm_arch" "$class" "$machine"; }
# Runs the rest of its arguments with the stubs of a folder first on PATH;
# they must fail with the message given.
fails_with() {
    message=$1 folder=$2
    shift 2
    status=0
    out=$(
        PATH=$stubs/$folder:$PATH
        "$@" 2>&1
    ) || status=$?
    if [ "$status" -eq 0 ] || ! echo "$out" | grep -qF "$message"; then
        echo "expected a failure with \"$message\", got status $status:"
        echo "$out"
        exit 1
    fi
    echo "failed as it should: $message"
}
config=$source/packaging/rpmlint.toml
fails_with "lintian could not check the package (status 2)" broken deb
fails_with "rpmlint could not check the package (status 2)" broken rpm "$config"
fails_with "rpmlint did not read $config" silent rpm "$config"
fails_with "no rpmlint configuration $stubs/missing.toml" none rpm "$stubs/missing.toml"
fails_with "CPack Error: no room for DEB" failing deb
fails_with "CPack Error: no room for RPM" failing rpm "$config"
echo ok
