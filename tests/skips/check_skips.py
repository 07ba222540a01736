#!/usr/bin/env python3
"""Checks that every test a run skipped is one that may skip, and that every
skip declared for this machine still happens: a fixture that was not built,
a probe that never ran or a tool that went missing turns tests into skips
and leaves the run green, and a declared skip that no longer happens hides
the next one of its family.

    python3 tests/skips/check_skips.py [--release NAME] [--account root|user]
                                       DECLARATIONS LOG...

DECLARATIONS is tests/skips/skips.txt; each LOG is what `ctest` printed. A
test that ctest lists under "The following tests did not run:" (skipped,
not run or disabled alike) is a skip. The release is this machine's, as
tools/targets.sh reads it, unless given; the account is that of this
process unless given. Exits 1, naming each, on a skip that no declaration for this release
and account covers, on a declaration for them that covers no skip of the
logs, and on a log that ctest did not finish."""

import argparse
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tools"))
import targets  # noqa: E402

ACCOUNTS = ("root", "user")


def read_declarations(path):
    """Lines of: WHEN, a regular expression over the whole test name, and
    why. WHEN is a release's codename or * for every one, followed by :user
    where the skip happens only when the tests run as an account other than
    root. Returns (where, release, account, regex, why) for each line, or
    exits naming the line that is wrong."""
    declarations = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        where = f"{path}:{number}"
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(None, 2)
        if len(fields) < 3:
            sys.exit(f"{where}: a declaration is WHEN, TESTS and why: {line.strip()}")
        when, tests, why = fields
        release, _, account = when.partition(":")
        if account not in ("", "user"):
            sys.exit(f"{where}: {when}: after the release, only :user")
        try:
            regex = re.compile(tests)
        except re.error as error:
            sys.exit(f"{where}: {tests}: {error}")
        declarations.append((where, release, account or None, regex, why.strip()))
    return declarations


SECTION = "The following tests did not run:"
# "\t998 - win64.Modes/FileAccess.DecidesWhatIsListed/OwnWritable (Skipped)"
ENTRY = re.compile(r"^\t\s*\d+ - (.+) \(([^()]+)\)$")
SUMMARY = re.compile(r"^\d+% tests passed, \d+ tests? failed out of \d+$")


def read_log(path):
    """The tests that did not run, as (name, what ctest says of it), or None
    for a log that holds no summary of ctest's."""
    skips, finished, inside = [], False, False
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if SUMMARY.match(line):
            finished = True
        if line == SECTION:
            inside = True
            continue
        if inside:
            entry = ENTRY.match(line)
            if entry:
                skips.append(entry.groups())
                continue
            inside = False
    return skips if finished else None


def this_release():
    release = targets.release()
    if release:
        return release
    sys.exit("check_skips: /etc/os-release names no VERSION_CODENAME: give --release")


def main():
    parser = argparse.ArgumentParser(description="Checks a run's skips against the declared ones.")
    parser.add_argument("--release")
    parser.add_argument("--account", choices=ACCOUNTS)
    parser.add_argument("declarations")
    parser.add_argument("logs", nargs="+")
    args = parser.parse_args()
    release = args.release or this_release()
    account = args.account or ("root" if os.geteuid() == 0 else "user")
    declared = [d for d in read_declarations(args.declarations)
                if d[1] in ("*", release) and d[2] in (None, account)]

    wrong = 0
    used = set()
    count = 0
    for log in args.logs:
        skips = read_log(log)
        if skips is None:
            print(f"check_skips: {log}: no summary of ctest's: the run did not finish")
            wrong += 1
            continue
        for name, said in skips:
            count += 1
            covering = [d for d in declared if d[3].fullmatch(name)]
            used.update(d[0] for d in covering)
            if not covering:
                print(f"check_skips: {os.path.basename(log)}: {name} ({said}): "
                      f"no skip declared for it on {release} as {account}")
                wrong += 1
    for where, _, _, regex, why in declared:
        if where not in used:
            print(f"check_skips: {where}: {regex.pattern}: declared ({why}), "
                  f"but no such test skipped on {release} as {account}")
            wrong += 1
    if wrong:
        print(f"check_skips: {wrong} wrong; the skips that may happen are declared in "
              f"{args.declarations}")
        return 1
    print(f"check_skips: {count} skips on {release} as {account}, each declared, "
          f"and each of the {len(declared)} declarations seen")
    return 0


if __name__ == "__main__":
    sys.exit(main())
