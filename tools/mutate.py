#!/usr/bin/env python3
"""The mutation pass: each mutant in tools/mutants.txt is one plausible
mistake in src/. Each is applied in turn to a scratch copy of the tree, which
is rebuilt and given the native suite; a mutant the suite fails is killed.

    python3 tools/mutate.py [WORD]   # only the mutants whose line holds WORD

Prints killed or survived for each and the score, and exits 1 when a mutant
that is not marked equivalent survives. Takes a few minutes."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def unescape(text):
    return re.sub(r"\\([n\\])", lambda m: "\n" if m.group(1) == "n" else m.group(1), text)


def read_mutants(path):
    """Blocks of: '== what it breaks', 'file: PATH', '- original', '+ mutant'
    and, for a mutant no test can tell apart, 'equivalent: why'. In the two
    texts \\n stands for a line end and \\\\ for a backslash."""
    mutants, current = [], None
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if line.startswith("== "):
            current = {"what": line[3:], "line": number, "equivalent": None}
            mutants.append(current)
        elif line.startswith("file: "):
            current["file"] = line[6:]
        elif line.startswith("- "):
            current["original"] = unescape(line[2:])
        elif line.startswith("+ ") or line == "+":
            current["mutant"] = unescape(line[2:])
        elif line.startswith("equivalent: "):
            current["equivalent"] = line[12:]
    return mutants


def run(command, cwd, log):
    # A failing model case is not shrunk: the verdict is all that counts here.
    env = dict(os.environ, PELQUIN_MODEL_SHRINK="0")
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, env=env, stdout=out,
                              stderr=subprocess.STDOUT).returncode


def main():
    only = sys.argv[1] if len(sys.argv) > 1 else ""
    mutants = [m for m in read_mutants(os.path.join(ROOT, "tools", "mutants.txt"))
               if only in m["what"] or only in m["file"]]
    scratch = tempfile.mkdtemp(prefix="pelquin-mutate-")
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                           capture_output=True, text=True, check=True).stdout.split()
    for name in files:
        if os.path.isfile(os.path.join(ROOT, name)):
            os.makedirs(os.path.dirname(os.path.join(scratch, name)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, name), os.path.join(scratch, name))
    log = os.path.join(scratch, "log")
    jobs = str(os.cpu_count() or 2)
    build = ["cmake", "--build", "--preset", "native", "-j", jobs]
    suite = ["ctest", "--preset", "native", "-j", jobs, "-R", r"^native\.", "--timeout", "20",
             "--stop-on-failure"]
    if (run(["cmake", "--preset", "native"], scratch, log) or run(build, scratch, log)
            or run(suite, scratch, log)):
        sys.exit("the unchanged tree does not build or pass: " + log)

    killed = survived = equivalent = 0
    for m in mutants:
        path = os.path.join(scratch, m["file"])
        source = open(path, encoding="utf-8").read()
        if source.count(m["original"]) != 1:
            sys.exit(f"mutants.txt:{m['line']}: the original text is not once in {m['file']}")
        open(path, "w", encoding="utf-8").write(source.replace(m["original"], m["mutant"]))
        try:
            if run(build, scratch, log):
                sys.exit(f"mutants.txt:{m['line']}: the mutant does not build: {m['what']}")
            caught = run(suite, scratch, log) != 0
        finally:
            open(path, "w", encoding="utf-8").write(source)
            # A mutant that never ends may outlive its stopped test.
            subprocess.run(["pkill", "-KILL", "-f", os.path.join(scratch, "build")])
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
    run(build, scratch, log)
    shutil.rmtree(scratch)
    judged = killed + survived
    print(f"\n{killed} killed, {survived} survived, {equivalent} equivalent of {len(mutants)}; "
          f"score {killed}/{judged} = {100 * killed / max(judged, 1):.1f}%")
    sys.exit(1 if survived else 0)


if __name__ == "__main__":
    main()
