#!/usr/bin/env python3
"""Checks the two tables of doc/driver-managers.md that say what the Windows
programs list under Wine 10 against the tests that measure it, where Wine's
odbc32 reads the registry:

    check_wine_table.py TREE

Each row names data sources of the cases' registry, everyView: its scope
("user", "64-bit view system") and its driver's views ("driver in the
64-bit view only", "32-bit only / 64-bit only / both"), which make the
source's name there (u-only64, s32-only32, s64-both). A cell "listed" must
be a source that the case EveryView expects Wine's odbc32 to list for that
program, "–" one it does not; the row "any, with -s or -u" must say
"nothing, status 0", which EveryViewSystem and EveryViewUser expect. Every
data source of everyView must have its row. These are the cases of
tests/cases/registry_test.cpp, which WineOdbc32Lists runs there.

The table of what Wine's odbc32 copies from unixODBC's files is the test
RealDriverManager.DriverGivenByItsLibrary (tests/cases/real_driver_manager_test.cpp):
each row's first cell gives a Driver= of its data sources (`SQLite3`, a
path); every system data source of the test has its row. The Linux build's
"listed" or "–" must be what the test expects of unixODBC; the Windows
builds' "listed, with `DRIVER`" a line "NAME<tab>DRIVER" of what it expects
of Wine's odbc32 reading the registry, and "–" none of that name; the
value "under `ODBC Data Sources`" is that DRIVER, or "nothing" for a source
not listed there. Exits 1 with every row or data source that differs."""

import os
import re
import sys

HEADER = "| data source | `pelquin32` | `pelquin64` |"
COPY_HEADER = ("| the data source's `Driver=` | under `ODBC Data Sources` | the Linux build "
               "| the Windows builds under Wine 10 |")
SCOPE = re.compile(r"^(user|(32|64)-bit view system), driver (.*)$")
DRIVER = re.compile(r"^(?:in (?:the )?)?(?:(32|64)-bit(?: view)? only|(both)(?: views)?)$")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
NOTHING = "nothing, status 0"


def table(text, header):
    """(line, cells) of each row of the table with that header."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.strip() == header), None)
    if start is None:
        sys.exit(f"check_wine_table: doc/driver-managers.md has no table headed {header}")
    rows = []
    for number in range(start + 2, len(lines)):
        line = lines[number].strip()
        if not line.startswith("|"):
            break
        rows.append((number + 1, [cell.strip() for cell in line.strip("|").split("|")]))
    return rows


def expectations(source):
    """The names of everyView's data sources, and for each EveryView case
    its (pelquin32, pelquin64) listings by Wine's odbc32."""
    registry = re.search(r"everyView = \{(.*?)\n\};", source, re.S)
    if not registry:
        sys.exit("check_wine_table: registry_test.cpp defines no everyView")
    names = re.findall(r'\{\d+, (?:system|user)Sources, "([^"]*)"', registry.group(1))
    cases = {}
    case_pattern = re.compile(r'\{"(EveryView\w*)",\s*everyView,\s*\{[^}]*\},(.*?)\},?\n', re.S)
    for case in case_pattern.finditer(source):
        texts = [t.encode().decode("unicode_escape") for t in STRING.findall(case.group(2))]
        if len(texts) not in (2, 4):
            sys.exit(f"check_wine_table: the case {case.group(1)} gives {len(texts)} listings")
        # Wine's odbc32 lists the last two where they are given, else the stand-in's.
        cases[case.group(1)] = [set(t.split("\n")) - {""} for t in texts[-2:]]
    return names, cases


def groups(text):
    """The top-level {...} groups of text, each as its text."""
    found, depth, start = [], 0, 0
    for at, c in enumerate(text):
        if c == "{":
            depth += 1
            if depth == 1:
                start = at + 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                found.append(text[start:at])
    return found


def copied(source):
    """Of the test DriverGivenByItsLibrary: its system and user data sources
    as (name, Driver=), and the listings it expects of unixODBC and of Wine's
    odbc32 reading the registry, as sets of lines."""
    body = re.search(r"TEST_F\(RealDriverManager, DriverGivenByItsLibrary\) \{(.*?)\n\}", source,
                     re.S)
    if not body:
        sys.exit("check_wine_table: real_driver_manager_test.cpp has no DriverGivenByItsLibrary")
    body = body.group(1)
    variables = dict(re.findall(r'const std::string (\w+) = "([^"]*)";', body))
    configuration = re.search(r"writeConfiguration\(dir, \{(.*?)\}\);", body, re.S)
    parts = groups(configuration.group(1)) if configuration else []
    if len(parts) != 3:
        sys.exit("check_wine_table: cannot read the drivers and data sources of "
                 "DriverGivenByItsLibrary")

    def entries(part):
        return [(name, variables.get(value, value.strip('"')))
                for name, value in re.findall(r'\{"([^"]*)", ("[^"]*"|\w+)\}', part)]

    listings = re.search(r"expected\((.*?)\)\)\);", body, re.S)
    # Three arguments, each of string literals that may run over lines.
    arguments = re.split(r'(?<="),\s*(?=")', listings.group(1)) if listings else []
    if len(arguments) != 3:
        sys.exit("check_wine_table: cannot read what DriverGivenByItsLibrary expects")
    unixodbc, _, registry = ["".join(STRING.findall(a)).encode().decode("unicode_escape")
                             for a in arguments]
    return (entries(parts[1]), entries(parts[2]), set(unixodbc.split("\n")),
            set(registry.split("\n")))


def check_copies(text, source, errors):
    system, user, unixodbc, registry = copied(source)
    covered = set()
    for line, cells in table(text, COPY_HEADER):
        where = f"doc/driver-managers.md:{line}"
        given = re.match(r"`([^`]*)`", cells[0]) if len(cells) == 4 else None
        if not given:
            errors.append(f"{where}: cannot tell which Driver= the row {cells[0]!r} is of")
            continue
        sources = [(name, scope) for scope, entries in (("system", system), ("user", user))
                   for name, driver in entries if driver == given.group(1)]
        if not sources:
            errors.append(f"{where}: no data source of DriverGivenByItsLibrary gives "
                          f"Driver={given.group(1)}")
        value = re.fullmatch(r"`([^`]*)`", cells[1])
        wine = re.fullmatch(r"listed, with `([^`]*)`", cells[3])
        if (cells[1] != "nothing" and not value) or cells[2] not in ("listed", "–") or \
                (cells[3] != "–" and not wine) or bool(value) != bool(wine) or \
                (value and value.group(1) != wine.group(1)):
            errors.append(f"{where}: cannot read the row: the value under ODBC Data Sources is "
                          "`DRIVER` or nothing, the Linux build listed or –, the Windows builds "
                          "listed, with the same `DRIVER`, or –")
            continue
        for name, scope in sources:
            linux = any(line.split("\t")[0] == name for line in unixodbc)
            if (cells[2] == "listed") != linux:
                said = "leaves out" if linux else "lists"
                errors.append(f"{where}: says the Linux build {said} the {scope} data source "
                              f"{name}; the test expects "
                              f"{'it listed' if linux else 'it left out'}")
            listed = sorted(line for line in registry if line.split("\t")[0] == name)
            said = [f"{name}\t{wine.group(1)}"] if wine else []
            if listed != said:
                shown = [", ".join(n.replace("\t", " with ") for n in x) or "nothing"
                         for x in (said, listed)]
                errors.append(f"{where}: says the Windows builds list {shown[0]} of the {scope} "
                              f"data source {name}; the test expects {shown[1]}")
            covered.add(name)
    for name, driver in system:
        if name not in covered:
            errors.append(f"doc/driver-managers.md: the table of what Wine's odbc32 copies has no "
                          f"row for Driver={driver}, the system data source {name}")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = sys.argv[1]
    text = open(os.path.join(tree, "doc", "driver-managers.md"), encoding="utf-8").read()
    cases_dir = os.path.join(tree, "tests", "cases")
    source = open(os.path.join(cases_dir, "registry_test.cpp"), encoding="utf-8").read()
    names, cases = expectations(source)
    for needed in ("EveryView", "EveryViewSystem", "EveryViewUser"):
        if needed not in cases:
            sys.exit(f"check_wine_table: registry_test.cpp has no case {needed} of everyView")
    errors, covered = [], set()
    for line, cells in table(text, HEADER):
        where = f"doc/driver-managers.md:{line}"
        if len(cells) != 3:
            errors.append(f"{where}: a row of {len(cells)} cells")
            continue
        if cells[0] == "any, with `-s` or `-u`":
            for program, cell in zip(("pelquin32", "pelquin64"), cells[1:]):
                listed = sorted(set().union(*(cases[c][program == "pelquin64"]
                                              for c in ("EveryViewSystem", "EveryViewUser"))))
                if cell != NOTHING or listed:
                    errors.append(f"{where}: says {program} shows {cell!r} with -s or -u; the "
                                  f"tests expect {', '.join(listed) or NOTHING}")
            covered.add("options")
            continue
        scope = SCOPE.match(cells[0])
        drivers = [DRIVER.match(d.strip()) for d in scope.group(3).split("/")] if scope else []
        if not scope or not all(drivers):
            errors.append(f"{where}: cannot tell which data sources {cells[0]!r} are")
            continue
        prefix = "u" if scope.group(1) == "user" else "s" + scope.group(2)
        sources = [f"{prefix}-" + ("both" if d.group(2) else "only" + d.group(1)) for d in drivers]
        for program, cell in zip(("pelquin32", "pelquin64"), cells[1:]):
            said = [c.strip() for c in cell.split("/")]
            if len(said) != len(sources) or not set(said) <= {"listed", "–"}:
                errors.append(f"{where}: {program}'s cell {cell!r} is not one listed or – for "
                              f"each of {', '.join(sources)}")
                continue
            expected = cases["EveryView"][program == "pelquin64"]
            for name, word in zip(sources, said):
                if name not in names:
                    errors.append(f"{where}: names {name}, which everyView does not register")
                elif (word == "listed") != (name in expected):
                    verb = "lists" if word == "listed" else "leaves out"
                    errors.append(f"{where}: says {program} {verb} {name}; the case EveryView "
                                  f"expects {'it listed' if name in expected else 'it left out'}")
        covered |= set(sources)
    for name in names:
        if name not in covered:
            errors.append(f"doc/driver-managers.md: the table has no row for everyView's {name}")
    if "options" not in covered:
        errors.append("doc/driver-managers.md: the table has no row for -s and -u")
    check_copies(text, open(os.path.join(cases_dir, "real_driver_manager_test.cpp"),
                            encoding="utf-8").read(), errors)
    for error in errors:
        print(f"check_wine_table: {error}")
    if errors:
        sys.exit(1)
    print(f"the Wine 10 tables of doc/driver-managers.md are what the tests expect "
          f"({len(names)} data sources of the registry, -s and -u, the copies of unixODBC's lists)")


if __name__ == "__main__":
    main()
