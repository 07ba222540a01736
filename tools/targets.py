"""The Linux builds' table, cmake/linux-targets.txt, for the Python checks:
rows() gives one dict per row, by the names of the table's header."""

import os

TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                     "cmake", "linux-targets.txt")


def rows(path=TABLE):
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
    return found


def cross_trees(path=TABLE):
    """The trees built for another architecture than this machine's."""
    return [row["tree"] for row in rows(path) if row["tree"] != "native"]
