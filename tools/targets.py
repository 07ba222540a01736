"""The Linux builds' table, cmake/linux-targets.txt, and this machine's
Debian release, for the Python checks, as tools/targets.sh reads them:
rows() gives one dict per row, by the names of the table's header, less the
rows missing on this Debian release (field missing_on) unless every is
true."""

import os
import subprocess

READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "targets.sh")


def read(*args):
    """What targets.sh prints with ARGS, or the end of the check, with its word."""
    done = subprocess.run(["sh", READER, *args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise SystemExit(done.stderr.strip() or f"targets.sh {' '.join(args)}: status {done.returncode}")
    return done.stdout


def release():
    """This machine's Debian release, by its code name."""
    return read("--release").strip()


def missing_here(row):
    return release() in row["missing_on"].split(",")


def rows(every=False):
    names = read("--fields").rstrip("\n").split("\t")
    lines = read(*(["--every"] if every else []), *names)
    return [dict(zip(names, line.split("\t"))) for line in lines.splitlines()]


def cross_trees():
    """The trees built for another architecture than this machine's."""
    return [row["tree"] for row in rows() if row["tree"] != "native"]
