#!/usr/bin/env python3
"""The usage check on copies of the documents with one mistake each: the
documents as they are pass, and each mistake fails for the reason given.

    check_usage_test.py SOURCE_DIR PROGRAM"""

import os
import shutil
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_usage.py")
DOCUMENTS = ("README.md", "packaging/windows-readme.txt", "doc/pelquin.1")

# name, document, text, what it becomes, status, what the output must say
CASES = [
    ("as they are", "README.md", "", "", 0, "is the one README.md and README.txt show"),
    ("the README's first usage line with an option the tool lacks", "README.md",
     "```\npelquin [-b] [-s|u]\n", "```\npelquin [-b] [-s|-u] [-v]\n", 1,
     "README.md: the usage block is not the tool's own text"),
    ("README.txt's line of the 64-bit program without -b", "packaging/windows-readme.txt",
     "  pelquin64 [-b] [-s|u]\n", "  pelquin64 [-s|u]\n", 1,
     "README.txt: 'pelquin64 [-s|u]' is not the usage text's first line"),
    ("the manual's synopsis of pelquin32 without -u", "doc/pelquin.1",
     ".B pelquin32\n.RB [ \\-b ]\n.RB [ \\-s | \\-u ]\n", ".B pelquin32\n.RB [ \\-b ]\n.RB [ \\-s ]\n", 1,
     "pelquin.1: the synopsis gives pelquin32 the options ['b', 's']"),
]


def main():
    source, program = sys.argv[1:3]
    failed = 0
    for name, document, text, becomes, status, said in CASES:
        with tempfile.TemporaryDirectory() as copy:
            for path in DOCUMENTS:
                os.makedirs(os.path.join(copy, os.path.dirname(path)), exist_ok=True)
                shutil.copy(os.path.join(source, path), os.path.join(copy, path))
            with open(os.path.join(copy, document), encoding="utf-8") as f:
                original = f.read()
            if original.count(text) < 1:
                sys.exit(f"{name}: {document} no longer holds {text!r}")
            with open(os.path.join(copy, document), "w", encoding="utf-8") as f:
                f.write(original.replace(text, becomes, 1))
            run = subprocess.run([sys.executable, CHECK, copy, program], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, encoding="utf-8")
        if run.returncode != status or said not in run.stdout:
            failed += 1
            print(f"{name}: status {run.returncode}, not {status}, or no {said!r} in:\n{run.stdout}")
        else:
            print(f"{name}: as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
