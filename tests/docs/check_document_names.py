#!/usr/bin/env python3
"""Checks that the documents a user reads name only what the release makes,
and say of each artifact only what it holds:

    check_document_names.py [--documents TREE] DIST

DIST is a release folder made from git (it holds the source tarball). The
documents are read as they ship: README.md, CONTRIBUTING.md and doc/pelquin.1
from the source tarball, README.txt from the Windows zip; with --documents,
from the source tree TREE (README.txt as packaging/windows-readme.txt), to
check a change of them against a release already built.

Every name of a release file (pelquin...deb/rpm/msi/zip/tar.gz/buildinfo,
SHA256SUMS), with its {a,b} and "(or _i386, _arm64)" variants, must be a file
of DIST; every program (pelquinNN, pelquinNN.exe), installed path (/usr/...
pelquin...), file of the zip or the installers (README.txt, LICENSE.txt),
installation folder (Program Files\\pelquin), build record field (field
`Commit`) and file of the source tree (tools/run.sh, main.cpp, options.*)
must be one that an artifact holds. Where a clause names an artifact, or a
kind of them (the RPM, the packages, the installers, the zip), what it says
that artifact holds must be in it: "installs both programs", "pelquin32.exe
alone" (exactly), "/usr/bin/pelquin and its manual page"; and an installer
said to be "for 32-bit Windows" (or 64-bit), or named "NAME on 32-bit
Windows", is one whose Summary Information gives that platform (Template
"Intel;..." for 32-bit, "x64;..." for 64-bit). A clause without
an artifact speaks of the last one its paragraph named. Names under build/
and dist/ are the build tree's, not checked but for the release files'
names. Prints what it checked; exits 1 with every wrong name and claim."""

import fnmatch
import io
import os
import re
import subprocess
import sys
import tarfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools"))
import targets  # noqa: E402

RELEASE_FILE = re.compile(
    r"(?<![\w.-])(pelquin(?:[\w.+-]|\{[\w.+,-]*\})*?\.(?:deb|rpm|msi|zip|tar\.gz|buildinfo)"
    r"|SHA256SUMS)(?![\w])")
# "(or `_i386`, `_arm64`)", ", -x86.msi": another release file, told by the
# part of the name that differs.
FRAGMENT = re.compile(r"[\s`(),;]*(?:or\s+|and\s+)?`?([-_.][A-Za-z0-9][\w.]*)(?=[`\s,;)])")
PROGRAM = re.compile(r"(?<![\w./\\-])(pelquin\w*\.exe)(?![\w])", re.I)
COMMAND = re.compile(r"(?<![\w./\\-])(pelquin\d+)(?![\w.])")
ZIP_FILE = re.compile(r"(?<![\w./\\-])((?:README|LICENSE)\.txt)(?![\w])")
INSTALLED = re.compile(r"(?<![\w.~-])(/usr/[\w./+-]*pelquin[\w./+-]*)")
WINDOWS_FOLDER = re.compile(r"Program Files(?: \(x86\))?\\(\w+)")
FIELD = re.compile(r"\bfield `([A-Za-z0-9-]+)`")
TREE_PATH = re.compile(r"(?<![\w./~$%\\-])((?:\.?[\w+-]+/)+[\w.*+-]*)")
BARE_FILE = re.compile(r"(?<![\w./~$%\\-])([\w*+-]+(?:\.[\w*+-]+)+)(?![\w/])")
SOURCE_KINDS = {"cpp", "h", "c", "py", "sh", "cmake", "md", "json", "in", "manifest", "toml", "*"}
NOT_CHECKED = ("build/", "dist/")  # the build tree's folders
BOTH_PROGRAMS = re.compile(r"\bboth programs\b")
EXACTLY = re.compile(r"\b(?:alone|only)\b")
MANUAL_PAGE = re.compile(r"\bmanual page\b")
MANUAL_PATH = "/usr/share/man/man1/pelquin.1.gz"
# "... is for 32-bit Windows", "`pelquin-1.0.0-x86.msi` on 32-bit Windows":
# the Windows an installer is for; "On 64-bit Windows the x86 installer
# refuses" says where it is refused, not what it is for.
FOR_WINDOWS = re.compile(r"\bfor (32|64)-bit Windows\b|(?<=\.msi)`?\)? on (32|64)-bit Windows\b")
# The platform of an installer's Template, as the word size of its Windows.
TEMPLATE_BITS = {"Intel": 32, "x64": 64}
# A kind of artifact, named in a clause without a file name; of two, the
# clause speaks of the later ("the x86 installer names the x64 one, which
# holds both"), and of two at one place, of the one listed first here.
KINDS = [(re.compile(r"\bx64 (?:installer|one)\b"), lambda n: n.endswith("-x64.msi")),
         (re.compile(r"\bx86 (?:installer|one)\b"), lambda n: n.endswith("-x86.msi")),
         (re.compile(r"\binstallers?\b|\bMSIs?\b"), lambda n: n.endswith(".msi")),
         (re.compile(r"\.deb\b|\bDebian packages?\b"), lambda n: n.endswith(".deb")),
         (re.compile(r"\bRPMs?\b"), lambda n: n.endswith(".rpm")),
         (re.compile(r"\bpackages?\b"), lambda n: n.endswith((".deb", ".rpm"))),
         (re.compile(r"\bzip\b"), lambda n: n.endswith(".zip"))]


def run(*command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode:
        sys.exit(f"check_document_names: {' '.join(command)} failed: "
                 f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


class Artifact:
    def __init__(self, name):
        self.name = name
        self.paths = set()     # what it installs or holds, as its users see the paths
        self.programs = set()  # the Windows programs it holds, lower case
        self.folder = None     # the installers' folder under Program Files
        self.windows = None    # the installers' Windows, 32 or 64, by their Template


def inventory(dist):
    """Each artifact of dist, with what it holds."""
    artifacts = {}
    for name in sorted(os.listdir(dist)):
        path = os.path.join(dist, name)
        artifact = artifacts[name] = Artifact(name)
        if name.endswith(".deb"):
            data = tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", "--fsys-tarfile", path)))
            artifact.paths = {"/" + m.name.lstrip("./").rstrip("/") for m in data.getmembers()}
        elif name.endswith(".rpm"):
            artifact.paths = set(run("rpm", "-qpl", path).decode().split("\n")) - {""}
        elif name.endswith(".msi"):
            files = run("msiextract", "-l", path).decode().split("\n")
            artifact.paths = {os.path.basename(f) for f in files if f}
            for line in run("msiinfo", "export", path, "Directory").decode().splitlines():
                fields = line.split("\t")
                if fields[0] == "INSTALLDIR" and fields[1].startswith("ProgramFiles"):
                    artifact.folder = fields[2].split("|")[-1]
            summary = run("msiinfo", "suminfo", path).decode()
            template = re.search(r"^Template: ([^;\n]*)", summary, re.M)
            artifact.windows = TEMPLATE_BITS.get(template.group(1)) if template else None
        elif name.endswith(".zip"):
            artifact.paths = {info.filename.rstrip("/").split("/")[-1]
                              for info in zipfile.ZipFile(path).infolist()}
        elif name.endswith(".tar.gz"):
            members = tarfile.open(path).getnames()
            artifact.paths = {m.split("/", 1)[1] for m in members if "/" in m}
        elif name.endswith(".buildinfo"):
            text = open(path, encoding="utf-8").read()
            artifact.paths = set(re.findall(r"^([A-Za-z0-9-]+):", text, re.M))
        artifact.programs = {p.lower() for p in artifact.paths if p.lower().endswith(".exe")}
    return artifacts


def tree_documents(tree):
    """(name, kind, text) of each document, as a source tree has it."""
    found = []
    for name, kind in (("README.md", "markdown"), ("CONTRIBUTING.md", "markdown"),
                       ("doc/pelquin.1", "roff"), ("packaging/windows-readme.txt", "text")):
        with open(os.path.join(tree, name), encoding="utf-8") as f:
            found.append((name, kind, f.read()))
    return found


def documents(dist, artifacts):
    """(name, kind, text) of each document, as the release ships it."""
    tarball = [n for n in artifacts if n.endswith(".tar.gz")]
    if not tarball:
        sys.exit(f"check_document_names: {dist} holds no source tarball to read the documents from")
    archive = tarfile.open(os.path.join(dist, tarball[0]))
    prefix = archive.getnames()[0].split("/")[0]
    found = []
    for name in ("README.md", "CONTRIBUTING.md", "doc/pelquin.1"):
        text = archive.extractfile(f"{prefix}/{name}").read().decode("utf-8")
        found.append((name, "roff" if name.endswith(".1") else "markdown", text))
    zips = [n for n in artifacts if n.endswith(".zip")]
    archive = zipfile.ZipFile(os.path.join(dist, zips[0])) if zips else None
    readme = [n for n in archive.namelist() if n.endswith("/README.txt")] if archive else []
    if not readme:
        sys.exit(f"check_document_names: {dist} holds no Windows zip with a README.txt")
    text = archive.read(readme[0]).decode("utf-8").replace("\r\n", "\n")
    found.append(("README.txt (the zip's)", "text", text))
    return found


ROFF_ESCAPES = [(r"\-", "-"), (r"\(rs", "\\"), (r"\e", "\\"), (r"\(aq", "'"), (r"\(dq", '"'),
                (r"\(ti", "~"), (r"\(lq", '"'), (r"\(rq", '"'), (r"\ ", " "), (r"\&", "")]


def roff_line(line):
    """A line of the manual as it reads: fonts and escapes gone, a macro's
    arguments joined as the macro sets them."""
    line = re.sub(r"\\f[BIRP]", "", line)
    for escape, text in ROFF_ESCAPES:
        line = line.replace(escape, text)
    if line.startswith('.\\"'):
        return ""
    match = re.match(r"\.([A-Z]{1,2})\s*(.*)$", line)
    if not match:
        return line
    macro, rest = match.groups()
    if macro in ("B", "I"):
        return rest.replace('"', "")
    if macro in ("BR", "RB", "IR", "RI", "BI", "IB"):
        return "".join(a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', rest))
    return ""  # .PP, .TP, .SH and the like: no text of their own here


def paragraphs(kind, text):
    """(first line number, text) of each paragraph: blank lines, list items
    and the manual's paragraph macros part them."""
    found, lines, start = [], [], 1
    for number, line in enumerate(text.splitlines(), 1):
        breaks = not line.strip()
        if kind == "markdown":
            breaks = breaks or re.match(r"\s*(?:[-*] |\d+\. |#|\||```)", line)
        elif kind == "roff":
            breaks = breaks or re.match(r"\.(?:PP|TP|SH|SS|RS|RE|EX|EE|br)\b", line)
            line = roff_line(line)
        elif kind == "text":
            breaks = breaks or re.match(r"\s{2,}\S", line)
        if breaks and lines:
            found.append((start, lines))
            lines = []
        if not lines:
            start = number
        if line.strip():
            lines.append((number, line))
    if lines:
        found.append((start, lines))
    return found


def expand_braces(name):
    match = re.search(r"\{([^{}]*)\}", name)
    if not match:
        return [name]
    return [n for part in match.group(1).split(",")
            for n in expand_braces(name[:match.start()] + part + name[match.end():])]


def variant(name, fragment):
    """The release file that fragment names, in place of the part of name
    that begins with the fragment's first character."""
    extension = re.search(r"\.(?:tar\.gz|\w+)$", name).group(0)
    stem = name[:-len(extension)]
    cut = stem.rfind(fragment[0])
    if cut < 0:
        return None
    if fragment.endswith(extension):
        return stem[:cut] + fragment
    return stem[:cut] + fragment + extension


def clause_bounds(text):
    """The offsets where clauses end: sentence ends, ';', ':', ','."""
    ends = [m.end() for m in re.finditer(r"[.!?](?=\s+[A-Z`(\"*]|\s*$)|[;:,](?=\s)", text)]
    return ends + [len(text) + 1]


class Checker:
    def __init__(self, artifacts, version):
        self.artifacts = artifacts
        self.version = version
        self.errors = []
        self.names = self.claims = 0
        self.tree = next((a.paths for n, a in artifacts.items() if n.endswith(".tar.gz")), set())
        self.held = set().union(*(a.paths for a in artifacts.values()))
        self.fields = next((a.paths for n, a in artifacts.items() if n.endswith(".buildinfo")), set())
        # The packages of the Linux trees that cannot be built on this
        # Debian release, whose release lacks them.
        self.not_made_here = set()
        for row in targets.rows(every=True):
            if targets.missing_here(row):
                self.not_made_here |= {f"pelquin_{version}_{row['deb']}.deb"}
                if row["rpm"] != "-":
                    self.not_made_here.add(f"pelquin-{version}-1.{row['rpm']}.rpm")

    def wrong(self, where, message):
        self.errors.append(f"{where}: {message}")

    def release_files(self, text):
        """(offset, names) of each release file named, with its variants."""
        found = []
        for match in RELEASE_FILE.finditer(text):
            names = expand_braces(match.group(1))
            at = match.end()
            while names[0] != "SHA256SUMS":
                fragment = FRAGMENT.match(text, at)
                if not fragment:
                    break
                other = variant(names[0], fragment.group(1))
                if not other:
                    break
                names.append(other)
                at = fragment.end()
            found.append((match.start(), names))
        return found

    def in_tree(self, path):
        path = path.rstrip("/")
        if any(c in path for c in "*?["):
            return any(fnmatch.fnmatchcase(p, path) for p in self.tree)
        return path in self.tree

    def check_paragraph(self, document, lines):
        text = " ".join(line for _, line in lines).replace("**", "")
        text = text.replace("VERSION", self.version)
        offsets, at = [], 0
        for number, line in lines:
            offsets.append((at, number))
            at += len(line) + 1

        def where(offset):
            return f"{document}:{max(n for o, n in offsets if o <= offset)}"

        subjects_at = []  # (offset, artifact names)
        for offset, names in self.release_files(text):
            self.names += len(names)
            for name in names:
                if name not in self.artifacts and name not in self.not_made_here:
                    self.wrong(where(offset), f"names {name}, which the release does not make "
                               f"(it makes {', '.join(sorted(self.artifacts))})")
            subjects_at.append((offset, [n for n in names if n in self.artifacts]))

        for pattern, what in ((PROGRAM, "program"), (ZIP_FILE, "file")):
            for match in pattern.finditer(text):
                self.names += 1
                if match.group(1) not in self.held:
                    self.wrong(where(match.start()), f"names the {what} {match.group(1)}, which "
                               "no artifact of the release holds")
        for match in COMMAND.finditer(text):
            self.names += 1
            if match.group(1) + ".exe" not in self.held:
                self.wrong(where(match.start()), f"names the program {match.group(1)}, and no "
                           f"artifact holds {match.group(1)}.exe")
        for match in INSTALLED.finditer(text):
            self.names += 1
            path = match.group(1).rstrip(".,;:/")
            if not any(p == path or p.startswith(path + "/") for p in self.held):
                self.wrong(where(match.start()), f"names {path}, which no package installs")
        for match in WINDOWS_FOLDER.finditer(text):
            self.names += 1
            folders = {a.folder for a in self.artifacts.values() if a.folder}
            if match.group(1) not in folders:
                self.wrong(where(match.start()), f"names the folder {match.group(0)}, but the "
                           f"installers install into {sorted(folders)}")
        for match in FIELD.finditer(text):
            self.names += 1
            if match.group(1) not in self.fields:
                self.wrong(where(match.start()), f"names the build record's field {match.group(1)}, "
                           f"which it has not (it has {', '.join(sorted(self.fields))})")
        top = {p.split("/")[0] for p in self.tree}
        for match in TREE_PATH.finditer(text):
            path = match.group(1)
            if path.startswith(NOT_CHECKED) or path.split("/")[0] not in top:
                continue
            self.names += 1
            if not self.in_tree(path):
                self.wrong(where(match.start()), f"names {path}, which the source tarball lacks")
        for match in BARE_FILE.finditer(text):
            name = match.group(1)
            if name.rsplit(".", 1)[1] not in SOURCE_KINDS or RELEASE_FILE.fullmatch(name):
                continue
            self.names += 1
            if not any(fnmatch.fnmatchcase(os.path.basename(p), name) for p in self.held):
                self.wrong(where(match.start()), f"names the file {name}, which the release "
                           "does not hold anywhere")

        self.check_claims(text, subjects_at, where)

    def check_claims(self, text, subjects_at, where):
        """What each clause says its artifacts hold."""
        subjects, start = [], 0
        for end in clause_bounds(text):
            clause = text[start:end]
            at = start + len(clause) - len(clause.lstrip())  # where it is told
            named = [n for o, names in subjects_at if start <= o < end for n in names]
            if named:
                subjects = named
            else:
                kinds = [(m.end(), -index, kind) for index, (pattern, kind) in enumerate(KINDS)
                         for m in pattern.finditer(clause)]
                if kinds:
                    kind = max(kinds, key=lambda k: k[:2])[2]
                    subjects = [n for n in self.artifacts if kind(n)]
            programs = {m.group(1).lower() for m in PROGRAM.finditer(clause)}
            if BOTH_PROGRAMS.search(clause):
                programs |= {"pelquin32.exe", "pelquin64.exe"}
            files = {m.group(1) for m in ZIP_FILE.finditer(clause)}
            paths = {m.group(1).rstrip(".,;:/") for m in INSTALLED.finditer(clause)}
            folders = {m.group(1) for m in WINDOWS_FOLDER.finditer(clause)}
            for match in FOR_WINDOWS.finditer(clause):
                # The installer named last before the claim, else the clause's.
                before = [names for o, names in subjects_at if start <= o < start + match.start()]
                bits = int(match.group(1) or match.group(2))
                for name in [n for n in (before[-1] if before else subjects) if n.endswith(".msi")]:
                    self.claims += 1
                    if self.artifacts[name].windows != bits:
                        self.wrong(where(at), f"says {name} is for {bits}-bit Windows; its "
                                   f"Template is for {self.artifacts[name].windows}-bit Windows")
            for name in subjects:
                artifact = self.artifacts[name]
                if name.endswith(".msi") or name.endswith(".zip"):
                    self.claims += bool(programs or files or folders)
                    missing = sorted(programs - artifact.programs) + sorted(files - artifact.paths)
                    if missing:
                        self.wrong(where(at), f"says {name} holds {', '.join(missing)}; it holds "
                                   f"{', '.join(sorted(artifact.paths))}")
                    if programs and EXACTLY.search(clause) and artifact.programs - programs:
                        self.wrong(where(at), f"says {name} holds {', '.join(sorted(programs))} "
                                   f"alone; it also holds {', '.join(sorted(artifact.programs - programs))}")
                    for folder in folders:
                        if name.endswith(".msi") and folder != artifact.folder:
                            self.wrong(where(at), f"says {name} installs into Program Files\\"
                                       f"{folder}; it installs into {artifact.folder}")
                elif name.endswith((".deb", ".rpm")):
                    wanted = set(paths)
                    if MANUAL_PAGE.search(clause):
                        wanted.add(MANUAL_PATH)
                    self.claims += bool(wanted)
                    for path in sorted(wanted):
                        if not any(p == path or p.startswith(path + "/") for p in artifact.paths):
                            self.wrong(where(at), f"says {name} installs {path}; it does not")
            start = end


def main():
    args = sys.argv[1:]
    tree = None
    if args[:1] == ["--documents"] and len(args) > 1:
        tree, args = args[1], args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    dist = args[0]
    artifacts = inventory(dist)
    record = [n for n in artifacts if n.endswith(".buildinfo")]
    version = re.fullmatch(r"pelquin-(.*)\.buildinfo", record[0]).group(1) if record else ""
    checker = Checker(artifacts, version)
    for document, kind, text in tree_documents(tree) if tree else documents(dist, artifacts):
        names, claims = checker.names, checker.claims
        for _, lines in paragraphs(kind, text):
            checker.check_paragraph(document, lines)
        print(f"{document}: {checker.names - names} names of the release, "
              f"{checker.claims - claims} statements of what an artifact holds")
    for error in checker.errors:
        print(f"check_document_names: {error}")
    if checker.errors:
        sys.exit(1)
    print("every name the documents give is one the release makes, holding what they say")


if __name__ == "__main__":
    main()
