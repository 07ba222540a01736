#!/usr/bin/env python3
"""The check of a run's skips, on small logs of its own (fixtures/): what
it must let pass, and what it must fail on, naming each test or
declaration. Also reads the project's own declarations, which must parse."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
DECLARED = os.path.join(FIXTURES, "skips.txt")

# name, release, account, logs, status, what the output must name, and
# what it must not.
CASES = [
    ("declared skips, over three logs", "bookworm", "root", ["suite.log", "asan.log", "iodbc.log"], 0,
     ["3 skips on bookworm as root, each declared"], []),
    ("a skip declared for another account alone", "bookworm", "user", ["suite.log", "iodbc.log"], 1,
     ["skips.txt:4: native\\.Modes/FileAccess"], ["no skip declared"]),
    ("a skip declared for another release alone", "trixie", "root", ["suite.log", "iodbc.log"], 1,
     ["win32.Cases/Registry.WineOdbc32Lists/EveryView (Skipped): no skip declared"],
     ["native.Streams", "skips.txt:3"]),
    ("a skip, a test not run, one disabled and one whose name a declaration begins, none declared", "bookworm", "root",
     ["undeclared.log", "iodbc.log"], 1,
     ["win64.Modes/FileAccess.DecidesWhatIsListed/OthersReadOnly (Skipped): no skip declared",
      "native.Cases/CommandLine.WritesStatusAndStreams/Empty (Not Run): no skip declared",
      "package.MsiTables (Disabled): no skip declared",
      "native.Streams.FullLineBufferedOutputIsNoSuccessAfterHelp (Skipped): no skip declared",
      "4 wrong"],
     ["win32.Cases", "native.Streams.FullLineBufferedOutputIsNoSuccess (Skipped)"]),
    ("a declared skip that no longer happens", "bookworm", "root", ["vanished.log", "iodbc.log"], 1,
     ["skips.txt:3: win(32|64)\\.Cases/Registry\\.WineOdbc32Lists/.*: declared", "1 wrong"], []),
    ("a log of a run that did not finish", "bookworm", "root",
     ["suite.log", "unfinished.log", "iodbc.log"], 1,
     ["unfinished.log: no summary of ctest's", "1 wrong"], []),
]


def main():
    sys.path.insert(0, HERE)
    import check_skips  # noqa: E402

    check_skips.read_declarations(os.path.join(HERE, "skips.txt"))
    failed = 0
    for name, release, account, logs, status, named, unnamed in CASES:
        run = subprocess.run(
            [sys.executable, os.path.join(HERE, "check_skips.py"), "--release", release,
             "--account", account, DECLARED] + [os.path.join(FIXTURES, log) for log in logs],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, encoding="utf-8")
        wrong = [f"status {run.returncode}, not {status}"] if run.returncode != status else []
        wrong += [f"does not name {text!r}" for text in named if text not in run.stdout]
        wrong += [f"names {text!r}" for text in unnamed if text in run.stdout]
        if wrong:
            failed += 1
            print(f"{name}: " + "; ".join(wrong) + "\n" + run.stdout)
        else:
            print(f"{name}: as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
