#!/usr/bin/env python3
"""Runs every sample run of the README (its console blocks) and of the
manual page (its .EX blocks) and fails where what a command prints differs
from what the document shows.

    check_samples.py SOURCE_DIR BUILD_DIR

Each command runs with sh in the source folder, on a terminal as a user's
would be, so that both streams appear in the order a user sees them. The
built pelquin comes first on PATH. A block's export lines hold for the rest
of the block."""

import os
import pty
import re
import subprocess
import sys


def readme_samples(text):
    for block in re.findall(r"^```console\n(.*?)^```", text, re.M | re.S):
        yield block.splitlines()


def manual_samples(text):
    roff = {r"\-": "-", r"\(ti": "~", r"\(rs": "\\", r"\e": "\\", r"\(aq": "'", r"\(dq": '"'}
    for block in re.findall(r"^\.EX\n(.*?)^\.EE", text, re.M | re.S):
        lines = []
        for line in block.splitlines():
            for escape, character in roff.items():
                line = line.replace(escape, character)
            lines.append(line)
        yield lines


def commands(lines):
    """(command, expected output) pairs of a block."""
    pairs = []
    for line in lines:
        if line.startswith("$ "):
            pairs.append([line[2:], []])
        elif pairs:
            pairs[-1][1].append(line)
    return [(command, "".join(l + "\n" for l in out)) for command, out in pairs]


def on_terminal(command, cwd, env):
    leader, follower = pty.openpty()
    process = subprocess.Popen(["sh", "-c", command], cwd=cwd, env=env, stdin=follower,
                               stdout=follower, stderr=follower, start_new_session=True)
    os.close(follower)
    shown = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the terminal's last writer is gone
            break
        if not chunk:
            break
        shown += chunk
    os.close(leader)
    process.wait()
    return shown.decode("utf-8", "replace").replace("\r\n", "\n")


def main():
    source, build = sys.argv[1:3]
    env = dict(os.environ)
    env["PATH"] = build + os.pathsep + env["PATH"]
    for name in ("ODBCSYSINI", "ODBCINI", "ODBCINSTINI", "SYSODBCINI", "SYSODBCINSTINI"):
        env.pop(name, None)
    documents = [("README.md", readme_samples), ("doc/pelquin.1", manual_samples)]
    failures = count = 0
    for document, samples in documents:
        with open(os.path.join(source, document), encoding="utf-8") as f:
            blocks = list(samples(f.read()))
        for lines in blocks:
            exports = []
            for command, expected in commands(lines):
                if command.startswith("export "):
                    exports.append(command)
                    continue
                count += 1
                actual = on_terminal("; ".join(exports + [command]), source, env)
                if actual != expected:
                    failures += 1
                    print(f"{document}: $ {command}\n--- shown\n{expected}--- printed\n{actual}---")
    print(f"{count - failures} passed, {failures} failed")
    sys.exit(1 if failures or not count else 0)


if __name__ == "__main__":
    main()
