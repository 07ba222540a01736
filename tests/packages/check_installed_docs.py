#!/usr/bin/env python3
"""Checks the documents a package installs in /usr/share/doc/pelquin, where
one is unpacked:

    check_installed_docs.py DOC_DIR SOURCE_DIR

- README.md.gz and driver-managers.md.gz are the source tree's README.md
  and doc/driver-managers.md as packaging/installed_docs.py makes them for
  the packages, compressed as `gzip -9n` does (no name, no time, the best
  compression), and every other file there over 4 KB but copyright is
  compressed too (Debian policy 12.3);
- they say what the installed copies are made to say in place of the
  source tree's text: each `<!-- installed: TEXT -->` of the source, and the
  lines that a user of the package needs (MUST_SAY), read here apart from
  the function that makes them;
- they read well there: every link is to a heading of the same document,
  and none names the source tree, a folder of it (tools/, tests/, build/
  and the like, but examples/, which lies beside them), a test of it, or
  keeps a marker of the source tree's copy.
Prints each fault; exits 1 if there is one."""

import glob
import gzip
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../packaging"))
import installed_docs  # noqa: E402

POLICY_LIMIT = 4096  # bytes, above which a document is compressed
LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]*)\)")
# The names a test of the tree goes by: a case table's rows, GoogleTest's
# suites and tests, and the trees' prefixes of ctest's names.
TEST_SOURCES = ("tests/**/*.cpp", "tests/**/*.h")
TEST_NAME = re.compile(r'^\s*\{"([A-Z]\w*)",|\bTEST(?:_F|_P)?\((\w+),\s*(\w+)\)'
                       r"|INSTANTIATE_TEST_SUITE_P\((\w+),\s*(\w+)", re.M)
CAMEL_CASE = re.compile(r"^[A-Z][a-z0-9]+(?:[A-Z][a-z0-9]*)+$")
# What an installed copy must say, whatever its wording: that the README's
# examples run on a copy of the installed ones in a folder of the reader's
# own, which an ordinary user can write, and where the licence is.
MUST_SAY = {"README.md": ["cp -R /usr/share/doc/pelquin/examples ~/pelquin\n$ cd ~/pelquin\n",
                          "The licence, MIT, is in `copyright` beside this file"]}
INSTALLED_ONLY = re.compile(r"<!-- installed:\s(.*?)\s?-->", re.S)
CTEST_NAME = re.compile(r"`(?:native|iodbc|asan|win32|win64|suite|package|docs|manual|release|tree"
                        r"|mutants|installed)\.")


def gzip_header_faults(path):
    with open(path, "rb") as f:
        header = f.read(10)
    faults = []
    if header[:3] != b"\x1f\x8b\x08":
        return ["is not gzip"]
    if header[3] & 0x08:
        faults.append("keeps the file's name (gzip without -n)")
    if header[4:8] != b"\0\0\0\0":
        faults.append("keeps a time (gzip without -n)")
    if header[8] != 2:
        faults.append("is not compressed with -9")
    return faults


def anchors(text):
    """The anchors of a Markdown document's headings, as GitHub makes them."""
    found = set()
    for heading in re.findall(r"^#+ (.*)$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        found.add(slug)
    return found


def test_names(source):
    names = set()
    for pattern in TEST_SOURCES:
        for path in glob.glob(os.path.join(source, pattern), recursive=True):
            with open(path, encoding="utf-8", errors="replace") as f:
                for match in TEST_NAME.finditer(f.read()):
                    names.update(n for n in match.groups() if n and CAMEL_CASE.match(n))
    return names


def text_faults(text, source, tests):
    faults = []
    folders = {name for name in os.listdir(source)
               if os.path.isdir(os.path.join(source, name)) and not name.startswith(".")}
    folders -= {"examples"}
    headings = anchors(text)
    for words, target in LINK.findall(text):
        if not target.startswith("#") or target[1:] not in headings:
            faults.append(f"links [{words}]({target}), which does not lead to a heading of its own")
    if "<!--" in text:
        faults.append("keeps a comment of the source tree's copy: "
                      + text[text.index("<!--"):][:60].replace("\n", " "))
    for number, line in enumerate(text.splitlines(), 1):
        found = []
        if re.search(r"source tree\b", line) and "source tarball" not in line:
            found.append("the source tree")
        found += [f"{f}/" for f in sorted(folders)
                  if re.search(rf"(?<![\w./-]){re.escape(f)}/(?!README\.md\b)", line)]
        found += [m.group(0) for m in CTEST_NAME.finditer(line)]
        found += sorted({w for w in re.findall(r"\b[A-Z]\w+\b", line) if w in tests})
        if found:
            faults.append(f"line {number} names {', '.join(found)}: {line.strip()}")
    return faults


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    docs, source = sys.argv[1], sys.argv[2]
    tests = test_names(source)
    faults = [] if tests else [f"no test name found in the sources under {source}/tests"]
    for document, name in installed_docs.INSTALLED.items():
        path = os.path.join(docs, name)
        if not os.path.exists(path):
            faults.append(f"{name}: not installed")
            continue
        faults += [f"{name}: {fault}" for fault in gzip_header_faults(path)]
        text = gzip.open(path).read().decode("utf-8")
        with open(os.path.join(source, document), encoding="utf-8") as f:
            original = f.read()
        if text != installed_docs.installed_view(document, original):
            faults.append(f"{name}: is not {document} as installed_docs.py makes it")
        words = " ".join(text.split())
        for phrase in MUST_SAY.get(document, []) + INSTALLED_ONLY.findall(original):
            if " ".join(phrase.split()) not in words:
                faults.append(f"{name}: does not say {' '.join(phrase.split())[:70]!r}")
        faults += [f"{name}: {fault}" for fault in text_faults(text, source, tests)]
    for parent, _, files in os.walk(docs):
        for file in files:
            path = os.path.join(parent, file)
            if file != "copyright" and not file.endswith(".gz") \
                    and os.path.getsize(path) > POLICY_LIMIT:
                faults.append(f"{os.path.relpath(path, docs)}: {os.path.getsize(path)} bytes, "
                              "not compressed")
    for fault in faults:
        print(f"check_installed_docs: {fault}")
    if faults:
        sys.exit(1)
    print(f"the installed documents read where they are ({len(tests)} test names looked for)")


if __name__ == "__main__":
    main()
