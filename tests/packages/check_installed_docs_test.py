#!/usr/bin/env python3
"""The installed documents' check on folders of its own: the documents as
packaging/installed_docs.py makes them pass, and each mistake below, made
in the installed README, fails for the reason given.

    check_installed_docs_test.py SOURCE_DIR"""

import gzip
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_installed_docs.py")
MAKE = os.path.join(HERE, "..", "..", "packaging", "installed_docs.py")

# name, text taken out of the installed README, text put in, whether gzip
# keeps the file's name, status, what the output must say.
CASES = [
    ("as the packages make them", "", "", False, 0, "test names looked for"),
    ("a test named", "", "\nAs `DriverNamesMatchUpToTheCut` shows.\n", False, 1,
     "names DriverNamesMatchUpToTheCut"),
    ("a link to the source tree's CONTRIBUTING.md", "", "\n[CONTRIBUTING.md](CONTRIBUTING.md)\n", False, 1,
     "links [CONTRIBUTING.md](CONTRIBUTING.md)"),
    ("examples run where they are installed", "$ cd ~/pelquin\n", "", False, 1,
     "does not say 'cp -R /usr/share/doc/pelquin/examples ~/pelquin"),
    ("no licence pointer", "The licence, MIT, is in\n`copyright` beside this file.", "", False, 1,
     "does not say 'The licence, MIT, is in `copyright` beside this file"),
    ("compressed with its name", "", "", True, 1, "README.md.gz: keeps the file's name"),
]


def main():
    source = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        made = os.path.join(work, "made")
        subprocess.run([sys.executable, MAKE, source, made], check=True)
        for name, out, put, named, status, said in CASES:
            docs = os.path.join(work, "docs")
            os.makedirs(docs, exist_ok=True)
            for document in ("README.md", "driver-managers.md"):
                text = open(os.path.join(made, document), encoding="utf-8").read()
                if document == "README.md":
                    if out not in text:
                        sys.exit(f"{name}: the installed README no longer holds {out!r}")
                    text = text.replace(out, "", 1) + put
                with open(os.path.join(docs, document + ".gz"), "wb") as f:
                    # gzip -9n, or gzip -9, which keeps the name.
                    with gzip.GzipFile(filename=document if named else "", mode="wb", fileobj=f,
                                       compresslevel=9, mtime=0) as z:
                        z.write(text.encode("utf-8"))
            run = subprocess.run([sys.executable, CHECK, docs, source], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, encoding="utf-8")
            if run.returncode != status or said not in run.stdout:
                failed += 1
                print(f"{name}: status {run.returncode}, not {status}, or no {said!r} in:\n{run.stdout}")
            else:
                print(f"{name}: as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
