#!/usr/bin/env python3
"""Writes the README and the driver managers' page as the packages install
them, in /usr/share/doc/pelquin beside the example configuration:

    installed_docs.py SOURCE_DIR OUT_DIR

The source tree's copies say more than a user of the package can use. What
concerns the source tree alone lies between `<!-- source-tree-only -->` and
`<!-- end -->`, on lines of its own or within a line, and is left out; what
the installed copy says in its place is an HTML comment,
`<!-- installed: TEXT -->`, which the source tree's copy does not show. A
link to the other document becomes its installed name as plain text (the
packages compress both, as Debian policy asks for documents over 4 KB); a
link to a file that the packages do not install stops the build. OUT_DIR
gets README.md and driver-managers.md, to be compressed."""

import os
import re
import sys

# Each document as the source tree names it, and as the packages install it.
INSTALLED = {"README.md": "README.md.gz", "doc/driver-managers.md": "driver-managers.md.gz"}
LEFT_OUT = re.compile(r"<!-- source-tree-only -->.*?<!-- end -->", re.S)
INSTALLED_TEXT = re.compile(r"<!-- installed:[ \n](.*?)[ \n]?-->", re.S)
MARKERS = re.compile(r"<!-- (?:source-tree-only|end) -->")
LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]+)\)")


def source_view(text):
    """The document as the source tree's reader sees it: the installed
    copy's own text and the markers gone."""
    return MARKERS.sub("", INSTALLED_TEXT.sub("", text))


def _cut(text, pattern, replacement):
    """Replaces each match; one that fills whole lines goes with its lines,
    one within a line with the blanks before it, unless the installed
    copy's own text follows it."""
    out, at = [], 0
    for match in pattern.finditer(text):
        start, end = match.start(), match.end()
        new = replacement(match)
        line_start = text.rfind("\n", 0, start) + 1
        whole_lines = not text[line_start:start].strip() and text.startswith("\n", end)
        if whole_lines and not new:
            start, end = line_start, end + 1
        elif not whole_lines and not new and not text.startswith("<!-- installed:", end):
            while start > at and text[start - 1] in " \t":
                start -= 1
        out.append(text[at:start] + new)
        at = end
    return "".join(out) + text[at:]


def installed_view(document, text):
    """The document as the packages install it; raises ValueError for a
    link to a file they do not install."""
    text = _cut(text, LEFT_OUT, lambda m: "")
    text = _cut(text, INSTALLED_TEXT, lambda m: m.group(1))
    folder = os.path.dirname(document)

    def relink(match):
        words, target = match.groups()
        if target.startswith(("#", "https://", "http://")):
            return match.group(0)
        path = os.path.normpath(os.path.join(folder, target.split("#")[0]))
        if path not in INSTALLED:
            raise ValueError(f"{document} links {target}, which the packages do not install: "
                             "mark it <!-- source-tree-only -->")
        name = INSTALLED[path]
        if words.strip("`") in (target.split("#")[0], path):
            return name
        return f"{words}, in {name}"

    text = LINK.sub(relink, text)
    return re.sub(r"\n{3,}", "\n\n", text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for document, name in INSTALLED.items():
        with open(os.path.join(source, document), encoding="utf-8") as f:
            text = f.read()
        try:
            text = installed_view(document, text)
        except ValueError as error:
            sys.exit(f"installed_docs: {error}")
        with open(os.path.join(out, name[:-len(".gz")]), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
