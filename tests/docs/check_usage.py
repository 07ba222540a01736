#!/usr/bin/env python3
"""Compares the usage text that the documents restate with what the built
program prints for -h:

    check_usage.py SOURCE_DIR PROGRAM

- README.md: the plain block under "## Usage", which the sentence after it
  calls the tool's own text, is that text, line for line.
- packaging/windows-readme.txt (the zip's README.txt): its usage block gives
  a line for each Windows program in place of the text's first line, the
  first line with the program's name, and then the text's option lines as
  they are, all indented as the block; the text itself calls the program
  "pelquin", as README.txt says.
- doc/pelquin.1: each form of the synopsis names the options the text
  lists (and -h), and OPTIONS has an entry for each.

The Windows programs print the same text, from the same messages.h.
Prints each mismatch; exits 1 if there is one."""

import os
import re
import subprocess
import sys

USAGE_OPTION = re.compile(r"^\s+-(\w) - ")  # "  -b - brief mode, ..."


def usage_text(program):
    """The lines the program prints for -h, after its title line."""
    result = subprocess.run([program, "-h"], capture_output=True, text=True)
    lines = result.stderr.splitlines()
    if result.returncode != 0 or result.stdout or len(lines) < 2:
        sys.exit(f"check_usage: {program} -h ended with status {result.returncode}, printing "
                 f"{result.stdout!r} and {result.stderr!r}")
    return lines[1:]


def readme_block(text):
    """The lines of the first plain block under '## Usage', and the first
    line of text after it."""
    lines = text.splitlines()
    start = lines.index("## Usage")
    opening = lines.index("```", start)
    closing = lines.index("```", opening + 1)
    after = next((line for line in lines[closing + 1:] if line.strip()), "")
    return lines[opening + 1:closing], after


def windows_readme_block(text):
    """The lines of the block that starts with a program's usage line,
    without the block's indent."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if re.match(r"  pelquin\d+ \[", line))
    block = []
    for line in lines[start:]:
        if not line.strip():
            break
        block.append(line[2:] if line.startswith("  ") else line)
    return block


def manual_options(text):
    """The options of each form of the synopsis, and those that OPTIONS
    gives an entry (.TP) for."""
    synopsis = text.split(".SH SYNOPSIS\n", 1)[1].split("\n.SH ", 1)[0]
    forms, current = [], None
    for line in synopsis.splitlines():
        if re.match(r"\.B pelquin\w*$", line):
            current = set()
            forms.append((line.split()[1], current))
        elif current is not None:
            current.update(re.findall(r"\\-(\w)", line))
    options = text.split('.SH OPTIONS\n', 1)[1].split("\n.SH ", 1)[0]
    entries = set(re.findall(r"^\.TP\n\.BR? \\-(\w)", options, re.M))
    return forms, entries


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, program = sys.argv[1], sys.argv[2]
    usage = usage_text(program)
    listed = {m.group(1) for m in map(USAGE_OPTION.match, usage[1:]) if m}
    errors = []

    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        block, after = readme_block(f.read())
    if not after.startswith("That is the tool's own text"):
        errors.append(f"README.md: the sentence after the usage block is {after!r}, not one "
                      "that calls it the tool's own text")
    if block != usage:
        errors.append("README.md: the usage block is not the tool's own text:\n--- shown\n"
                      + "\n".join(block) + "\n--- printed\n" + "\n".join(usage))

    with open(os.path.join(source, "packaging/windows-readme.txt"), encoding="utf-8") as f:
        text = f.read()
    block = windows_readme_block(text)
    programs = [line.split()[0] for line in block if re.match(r"pelquin\d+ \[", line)]
    if sorted(programs) != ["pelquin32", "pelquin64"]:
        errors.append(f"README.txt: the usage block gives the lines of {programs}, "
                      "not of pelquin32 and pelquin64")
    for line in block:
        name = line.split()[0]
        if re.match(r"pelquin\d+ \[", line) and line != usage[0].replace("pelquin", name, 1):
            errors.append(f"README.txt: {line!r} is not the usage text's first line "
                          f"{usage[0]!r} with the name {name}")
    options = [line for line in block if line.startswith(" ")]
    if options != usage[1:]:
        errors.append("README.txt: the usage block's option lines are not the tool's:\n"
                      "--- shown\n" + "\n".join(options) + "\n--- printed\n" + "\n".join(usage[1:]))
    if 'The usage text itself calls the program "pelquin"' in " ".join(text.split()) \
            and usage[0].split()[0] != "pelquin":
        errors.append(f"README.txt: says the usage text calls the program \"pelquin\"; it "
                      f"begins {usage[0]!r}")

    with open(os.path.join(source, "doc/pelquin.1"), encoding="utf-8") as f:
        forms, entries = manual_options(f.read())
    named = set().union(*(options for _, options in forms)) if forms else set()
    for name, options in forms:
        if options - {"h"} and options != listed:
            errors.append(f"pelquin.1: the synopsis gives {name} the options "
                          f"{sorted(options)}; the usage text lists {sorted(listed)}")
    if not listed <= named or "h" not in named:
        errors.append(f"pelquin.1: the synopsis names {sorted(named)}, not every option of the "
                      f"usage text ({sorted(listed)}) and -h")
    if not listed | {"h"} <= entries:
        errors.append(f"pelquin.1: OPTIONS has entries for {sorted(entries)}, not for every "
                      f"option of the usage text ({sorted(listed)}) and -h")

    for error in errors:
        print(f"check_usage: {error}")
    if errors:
        sys.exit(1)
    print(f"the usage text ({len(usage)} lines, options {', '.join(sorted(listed))}) is the one "
          "README.md and README.txt show, and the manual's synopsis and options name its options")


if __name__ == "__main__":
    main()
