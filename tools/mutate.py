#!/usr/bin/env python3
"""The mutation pass: each mutant in tools/mutants/*.txt is one plausible
mistake in a file of the tree. Each is applied in turn, as an uncommitted
change, to a scratch copy of the tree (a git repository of its own), which
is rebuilt and given the tests the mutant names; a mutant they fail is
killed.

    python3 tools/mutate.py [WORD]   # only the mutants whose list, file or
                                     # description holds WORD as a word
    python3 tools/mutate.py --check  # only that each mutant applies
                                     # (with WORD: each of those)

Prints killed or survived for each and the score, and exits 1 when a mutant
that is not marked equivalent survives. MUTATE_JOBS sets how many jobs the
builds and tests take (by default one per core). Takes a few minutes."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_BUILD = ["suite"]


def suite_trees():
    """The trees whose programs the suite tree tests: the Windows ones and
    the Linux cross trees of the targets' table."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import targets
    return ["win32", "win64"] + targets.cross_trees()
DEFAULT_TESTS = r"^native\."


def unescape(text):
    return re.sub(r"\\([n\\])", lambda m: "\n" if m.group(1) == "n" else m.group(1), text)


def read_mutants(path):
    """Blocks of: '== what it breaks', 'file: PATH', optionally 'build:
    PRESETS' and 'tests: REGEX', then '- original', '+ mutant' and, for a
    mutant no test can tell apart, 'equivalent: why'. In the two texts \\n
    stands for a line end and \\\\ for a backslash."""
    mutants, current = [], None
    where = os.path.relpath(path, ROOT)
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if line.startswith("== "):
            current = {"what": line[3:], "where": f"{where}:{number}", "equivalent": None,
                       "build": DEFAULT_BUILD, "tests": DEFAULT_TESTS}
            mutants.append(current)
        elif current is None:
            continue
        elif line.startswith("file: "):
            current["file"] = line[6:]
        elif line.startswith("build: "):
            presets = line[7:].split()
            current["build"] = [] if presets == ["none"] else presets
        elif line.startswith("tests: "):
            current["tests"] = line[7:]
        elif line.startswith("- "):
            current["original"] = unescape(line[2:])
        elif line.startswith("+ ") or line == "+":
            current["mutant"] = unescape(line[2:])
        elif line.startswith("equivalent: "):
            current["equivalent"] = line[12:]
    for m in mutants:
        for key in ("file", "original", "mutant"):
            if key not in m:
                sys.exit(f"{m['where']}: the mutant has no {key}")
    return mutants


def run(command, cwd, log):
    """Runs the command in a process group of its own, and ends whatever of
    that group is left when it returns: a mutant that never ends may outlive
    its stopped test. Nothing outside the group is touched."""
    # A failing model case is not shrunk: the verdict is all that counts here.
    env = dict(os.environ, PELQUIN_MODEL_SHRINK="0")
    with open(log, "a") as out:
        out.write("$ " + " ".join(command) + "\n")
        out.flush()
        process = subprocess.Popen(command, cwd=cwd, env=env, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        try:
            return process.wait()
        finally:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def make_scratch():
    """The tree as it is, committed or not, cloned into a folder of its own
    from the snapshot that the release checks take too."""
    scratch = tempfile.mkdtemp(prefix="pelquin-mutate-")
    snapshot = os.path.join(scratch, "state.git")
    tree = os.path.join(scratch, "tree")
    subprocess.run(["sh", os.path.join(ROOT, "tools", "tree_state.sh"), ROOT, snapshot, tree],
                   check=True, stdout=subprocess.DEVNULL)
    return tree


class Trees:
    """The scratch copy's build trees, configured when first asked for."""

    def __init__(self, scratch, log, jobs):
        self.scratch, self.log, self.jobs = scratch, log, jobs
        self.configured = set()

    def build(self, preset):
        if preset not in self.configured:
            if run(["cmake", "--preset", preset], self.scratch, self.log):
                return False
            self.configured.add(preset)
        return run(["cmake", "--build", "--preset", preset, "-j", self.jobs], self.scratch,
                   self.log) == 0

    def test(self, regex):
        # The case table's runs take a second or two, so a mutant that hangs
        # is cut short there; the release and installer checks keep their own
        # longer limits.
        limit = ["--timeout", "20"] if regex == DEFAULT_TESTS else []
        return run(["ctest", "--preset", "suite", "-j", self.jobs, "-R", regex, *limit,
                    "--stop-on-failure"], self.scratch, self.log) == 0


def check_lists(mutants, tree):
    """Each mutant's original text stands exactly once in its file of the
    tree the pass mutates (an unpacked tarball's snapshot has its filled-in
    files put back), as the pass needs it to; returns how many do not."""
    wrong = 0
    for m in mutants:
        path = os.path.join(tree, m["file"])
        count = open(path, encoding="utf-8").read().count(m["original"]) if os.path.isfile(path) else 0
        if count != 1:
            print(f"{m['where']}: the original text stands {count} times in {m['file']}")
            wrong += 1
    print(f"{len(mutants) - wrong} of {len(mutants)} mutants apply")
    return wrong


def holds(text, word):
    """Whether the text holds the word whole: not inside a longer run of
    letters and digits, so that `list` picks no `listing`, while `windows`
    picks windows_zip.py."""
    return re.search(r"(?<![A-Za-z0-9])" + re.escape(word) + r"(?![A-Za-z0-9])", text) is not None


def main():
    # --check wherever it stands, so that a word before it does not start
    # the whole pass.
    args = sys.argv[1:]
    check = "--check" in args
    words = [a for a in args if a != "--check"]
    if len(words) > 1:
        print("usage: mutate.py [--check] [WORD]: one word at most, not: " + " ".join(words),
              file=sys.stderr)
        sys.exit(2)
    only = words[0] if words else ""
    # A word picks every mutant whose list, file or description holds it:
    # `packaging` takes packaging.txt and the mutants of every file under
    # packaging/, whichever list they stand in.
    mutants = []
    for path in sorted(glob.glob(os.path.join(ROOT, "tools", "mutants", "*.txt"))):
        area = os.path.splitext(os.path.basename(path))[0]
        mutants += [m for m in read_mutants(path)
                    if not only or any(holds(t, only) for t in (area, m["what"], m["file"]))]
    if not mutants:
        sys.exit("no mutant matches " + repr(only))
    if check:
        tree = make_scratch()
        wrong = check_lists(mutants, tree)
        shutil.rmtree(os.path.dirname(tree))
        sys.exit(1 if wrong else 0)
    scratch = make_scratch()
    log = os.path.join(scratch, "log")
    trees = Trees(scratch, log, os.environ.get("MUTATE_JOBS") or str(os.cpu_count() or 2))
    # The suite tree reads the facts of the trees it tests, so they come first.
    for preset in suite_trees() + ["suite"]:
        if not trees.build(preset):
            sys.exit(f"the unchanged tree does not build with the {preset} preset: {log}")

    passing = set()  # the test sets that the unchanged tree was seen to pass
    stale = set()  # the trees last built with a mutant in them
    killed = survived = equivalent = 0
    for m in mutants:
        path = os.path.join(scratch, m["file"])
        source = open(path, encoding="utf-8").read()
        if source.count(m["original"]) != 1:
            sys.exit(f"{m['where']}: the original text is not once in {m['file']}")
        # Back to the unchanged tree: every tree when the tests are new here,
        # otherwise those that the mutant's build leaves as they are.
        new_tests = m["tests"] not in passing
        restore = stale | {p for p in m["build"] if p not in trees.configured} if new_tests \
            else stale - set(m["build"])
        for preset in sorted(restore):
            if not trees.build(preset):
                sys.exit(f"the unchanged tree does not build with the {preset} preset: {log}")
        stale -= restore
        if new_tests:
            if not trees.test(m["tests"]):
                sys.exit(f"the unchanged tree does not pass {m['tests']}: {log}")
            passing.add(m["tests"])
        open(path, "w", encoding="utf-8").write(source.replace(m["original"], m["mutant"]))
        try:
            for preset in m["build"]:
                stale.add(preset)
                if not trees.build(preset):
                    sys.exit(f"{m['where']}: the mutant does not build with the {preset} preset: "
                             f"{m['what']}")
            caught = not trees.test(m["tests"])
        finally:
            open(path, "w", encoding="utf-8").write(source)
        if caught:
            killed += 1
            verdict = "killed" if not m["equivalent"] else "killed (listed as equivalent: fix the list)"
        elif m["equivalent"]:
            equivalent += 1
            verdict = "equivalent (" + m["equivalent"] + ")"
        else:
            survived += 1
            verdict = "SURVIVED"
        print(f"{verdict:10} {m['file']}: {m['what']}", flush=True)
    # The Wine servers of the scratch tree's own prefixes, which a stopped
    # run may have left behind.
    for prefix in glob.glob(os.path.join(scratch, "build", "suite", "tests", "wineprefix*")):
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(os.path.dirname(scratch))
    judged = killed + survived
    print(f"\n{killed} killed, {survived} survived, {equivalent} equivalent of {len(mutants)}; "
          f"score {killed}/{judged} = {100 * killed / max(judged, 1):.1f}%")
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()
