"""The Linux builds' table, cmake/linux-targets.txt, for the Python checks:
rows() gives one dict per row, by the names of the table's header, less the
rows missing on this Debian release (field missing_on) unless every is
true."""

import os
import re

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                     "cmake", "linux-targets.txt")


def release():
    """This machine's Debian release, by its code name."""
    try:
        text = open("/etc/os-release", encoding="utf-8").read()
    except OSError:
        return ""
    match = re.search(r"^VERSION_CODENAME=(.*)$", text, re.M)
    return match.group(1).strip('"') if match else ""


def missing_here(row):
    return release() in row["missing_on"].split(",")


def rows(path=TABLE, every=False):
    header, found = None, []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if header is None:
            header = fields
        elif len(fields) != len(header):
            raise SystemExit(f"{path}:{number}: {len(fields)} fields, not {len(header)}")
        else:
            found.append(dict(zip(header, fields)))
    return [row for row in found if every or not missing_here(row)]


def cross_trees(path=TABLE):
    """The trees built for another architecture than this machine's."""
    return [row["tree"] for row in rows(path) if row["tree"] != "native"]
