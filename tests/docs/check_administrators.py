#!/usr/bin/env python3
"""Checks which ODBC administrator the documents say serves which word size
against the system folders of a Wine prefix, which lay them out as Windows
does:

    check_administrators.py TREE PREFIX

Each document of TREE that names %WINDIR%\\FOLDER\\odbcad32.exe must tie
each such path to 32-bit or 64-bit programs: "the 64-bit ODBC administrator
(PATH)", "PATH for 32-bit programs", or one list of word sizes followed by
as many paths, in the same order ("for 32-bit programs and another for
64-bit ones (..., PATH and PATH, ...)"). "64-bit Windows" is the system's
word size, not a program's. Each FOLDER must then be the prefix's system
folder of that word size: its odbcad32.exe, where Wine has one, and its
odbccp32.dll, the ODBC installer library with which an administrator edits
the lists, must be PE files of that machine. Prints each pair it checked;
exits 1 with every wrong one."""

import os
import re
import struct
import sys

DOCUMENTS = ("README.md", "packaging/windows-readme.txt", "doc/driver-managers.md", "doc/pelquin.1")
PATH = re.compile(r"%WINDIR%\\(\w+)\\odbcad32\.exe", re.I)
WORD_SIZE = re.compile(r"\b(32|64)-bit\b(?!\s+Windows)")
FOLLOWING = re.compile(r"`?\s+for\s+(32|64)-bit\b")
MACHINES = {0x14C: 32, 0x8664: 64}  # IMAGE_FILE_MACHINE_I386, _AMD64


def paragraphs(text):
    """(offset, text) of each paragraph: blank lines, list items and the
    manual's paragraph macros part them."""
    found, at, start = [], 0, None
    for line in text.splitlines(keepends=True):
        if not line.strip() or re.match(r"\s*(?:[-*] |\d+\. )|\.(?:PP|TP|SH|SS)\b", line):
            if start is not None:
                found.append((start, text[start:at]))
            start = at if line.strip() else None
        elif start is None:
            start = at
        at += len(line)
    if start is not None:
        found.append((start, text[start:]))
    return found


def pairs(text):
    """(line, folder, word size or None) of each administrator named."""
    text = text.replace("\\(rs", "\\")  # the manual's backslash
    found = []
    for offset, paragraph in paragraphs(text):
        paths = list(PATH.finditer(paragraph))
        after = {}  # a path with its word size after it: "PATH for 32-bit programs"
        for m in paths:
            following = FOLLOWING.match(paragraph, m.end())
            if following:
                after[m.start()] = following
        taken = {f.start(1) for f in after.values()}
        tokens = sorted([(m.start(), m) for m in WORD_SIZE.finditer(paragraph)
                         if m.start() not in taken] + [(m.start(), m) for m in paths],
                        key=lambda t: t[0])
        sizes, run = [], []
        for position, m in tokens + [(len(paragraph), None)]:
            if m is not None and m.re is PATH and m.start() not in after:
                run.append(m)
                continue
            if run:
                # A run of paths takes as many word sizes before it, in order.
                own = sizes[-len(run):] if len(run) <= len(sizes) else [None] * len(run)
                found += [(offset + p.start(), p.group(1), bits) for p, bits in zip(run, own)]
                run = []
            if m is None:
                break
            if m.re is PATH:
                found.append((offset + m.start(), m.group(1), int(after[m.start()].group(1))))
            else:
                sizes.append(int(m.group(1)))
    return [(text.count("\n", 0, at) + 1, folder, bits) for at, folder, bits in found]


def machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    return MACHINES.get(struct.unpack_from("<H", data, pe + 4)[0], "unknown")


def folder_in(windows, name):
    """The prefix's folder of that name, as Windows finds it: in any case."""
    found = [f for f in os.listdir(windows) if f.lower() == name.lower()]
    return os.path.join(windows, found[0]) if found else None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tree, prefix = sys.argv[1:]
    windows = os.path.join(prefix, "drive_c", "windows")
    if not os.path.isdir(windows):
        sys.exit(f"check_administrators: {prefix} is no Wine prefix (it has no drive_c/windows)")
    errors, checked = [], 0
    for name in DOCUMENTS:
        with open(os.path.join(tree, name), encoding="utf-8") as f:
            text = f.read()
        named = pairs(text)
        if not named:
            errors.append(f"{name}: names no ODBC administrator; this check expects it to")
        for line, folder, bits in named:
            where = f"{name}:{line}"
            if bits is None:
                errors.append(f"{where}: names %WINDIR%\\{folder}\\odbcad32.exe without saying "
                              "for which word size")
                continue
            place = folder_in(windows, folder)
            if not place:
                errors.append(f"{where}: names %WINDIR%\\{folder}, which the prefix has not")
                continue
            files = [f for f in ("odbcad32.exe", "odbccp32.dll")
                     if os.path.exists(os.path.join(place, f))]
            if "odbccp32.dll" not in files:
                errors.append(f"{where}: {place} holds no odbccp32.dll to tell its word size by")
            for f in files:
                checked += 1
                found = machine(os.path.join(place, f))
                print(f"{where}: %WINDIR%\\{folder}\\odbcad32.exe for {bits}-bit programs: "
                      f"{folder}\\{f} is {found}-bit")
                if found != bits:
                    errors.append(f"{where}: says %WINDIR%\\{folder}\\odbcad32.exe serves "
                                  f"{bits}-bit programs, but that folder's {f} is {found}-bit")
    for error in errors:
        print(f"check_administrators: {error}")
    if errors:
        sys.exit(1)
    print("each ODBC administrator the documents name serves the word size they say "
          f"({checked} files)")


if __name__ == "__main__":
    main()
