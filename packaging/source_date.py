#!/usr/bin/env python3
"""Prints the time the Windows zip and the installers are dated by, in
seconds since the epoch:

    python3 source_date.py

SOURCE_DATE_EPOCH where it is set; else, in a source tarball, the commit
time that git archive wrote into packaging/source-commit; else, in a clone,
the time of its last commit. Without any of them it fails: the clock would
give every build other bytes.

The commit time and not the author time, as tools/release.sh and the
tarball's record take it: a rebase keeps a commit's author time. And git is
asked only where this tree is the top of its repository: a tarball unpacked
inside another repository would otherwise take that one's time."""

import os
import re
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(why):
    sys.exit(f"source_date.py: {why}")


def recorded_time():
    """The time packaging/source-commit records, or None where git archive
    has not filled it in (in a clone)."""
    with open(os.path.join(TOP, "packaging", "source-commit"), encoding="utf-8") as f:
        found = re.search(r"^time=([0-9]+)$", f.read(), re.M)
    return found.group(1) if found else None


def git(*args):
    """What git prints for the arguments in this tree, or "" where it fails."""
    try:
        done = subprocess.run(["git", "-C", TOP, *args], capture_output=True, text=True,
                              check=False)
    except OSError:
        return ""
    return done.stdout.strip() if done.returncode == 0 else ""


def commit_time():
    """The time of the last commit of the repository whose top this tree is,
    or None."""
    top = git("rev-parse", "--show-toplevel")
    if not top or os.path.realpath(top) != os.path.realpath(TOP):
        return None
    return git("log", "-1", "--format=%ct") or None


def main():
    given = os.environ.get("SOURCE_DATE_EPOCH")
    if given:
        if not re.fullmatch("[0-9]+", given):
            fail(f"SOURCE_DATE_EPOCH is no count of seconds: {given}")
        print(given)
        return
    epoch = recorded_time() or commit_time()
    if not epoch:
        fail("set SOURCE_DATE_EPOCH (packaging/source-commit is not filled in, and this tree "
             "is no git repository's top, with a commit to take the time from)")
    print(epoch)


if __name__ == "__main__":
    main()
