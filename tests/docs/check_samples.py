#!/usr/bin/env python3
"""Runs every sample run of the documents (their console blocks) and of the
manual page (its .EX blocks) and fails where what a command prints differs
from what the document shows.

    check_samples.py SOURCE_DIR BUILD_DIR DRIVER_MANAGER [CPACK_CONFIG]

Each tree runs the samples of its own driver manager: a block marked with
`<!-- sample: iodbc -->` (in the manual `.\\" sample: iodbc`) on the line
before it runs in the iODBC tree, an unmarked one in the unixODBC tree. A
marker that names a driver manager with no tree fails in every tree.

Each command runs with sh in the source folder, on a terminal as a user's
would be, so that both streams appear in the order a user sees them. The
built pelquin comes first on PATH. The export, unset and cd lines of every
block, whichever tree runs it, hold for all that follows, documents in the
order below: a reader who runs the samples one after another in one shell
gets what they show. No command may create or change a file in examples/.

The documents name the folder where the packages install the example
configuration (INSTALLED_DOCS); in the source tree's documents (the manual
page's samples) it stands for the source folder, whose examples/ the
package checks show to be the files installed there.

With CPACK_CONFIG, the tree's Debian package is made and unpacked, and the
samples of the documents as it installs them (README.md.gz,
driver-managers.md.gz, the manual page) run too, as a reader of them runs
them: in a shell of their own, in the unpacked /usr/share/doc/pelquin
(which INSTALLED_DOCS then stands for), with the tree's program first on
PATH and a home folder of the reader's own. They run twice: as the account
that runs the check, and as an ordinary one that cannot write the installed
files, as every account but root cannot. As root that is nobody, on the
files as dpkg unpacks them, root's; otherwise it is the check's own
account, mapped to root in a user namespace where the unpacked package is
mounted read-only (without root no file can be made another account's, and
a mode that took write access away would travel with the reader's copy)."""

import gzip
import os
import pty
import pwd
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../packaging"))
import installed_docs  # noqa: E402

# In the order a reader meets them: the README, the pages it links, the manual.
DOCUMENTS = ["README.md", "doc/driver-managers.md", "CONTRIBUTING.md", "bench/README.md",
             "doc/pelquin.1"]
INSTALLED_DOCS = "/usr/share/doc/pelquin"
# The same documents as the Debian package installs them, under its root.
INSTALLED_DOCUMENTS = ["usr/share/doc/pelquin/README.md.gz",
                       "usr/share/doc/pelquin/driver-managers.md.gz",
                       "usr/share/man/man1/pelquin.1.gz"]
TREES = ("unixodbc", "iodbc")  # the driver managers a tree is built for
DEFAULT_TREE = "unixodbc"
MARKDOWN_MARKER = re.compile(r"^<!-- sample: (\S+) -->$")
ROFF_MARKER = re.compile(r'^\.\\" sample: (\S+)$')
ROFF_ESCAPES = {r"\-": "-", r"\(ti": "~", r"\(rs": "\\", r"\e": "\\", r"\(aq": "'",
                r"\(dq": '"'}


def blocks(lines, opening, closing, marker, unescape=lambda line: line):
    """(line number, driver manager, lines) of each sample block, and the
    errors of its markers."""
    found, errors = [], []
    pending = None  # (line number, driver manager) of a marker not yet used
    inside = None
    indent = ""  # a block inside a list item is indented as the item
    for number, line in enumerate(lines, 1):
        if inside is not None:
            if line.strip() == closing:
                found.append(inside)
                inside = None
            else:
                inside[2].append(unescape(line[len(indent):] if line.startswith(indent) else line))
            continue
        match = marker.match(line.strip())
        if match:
            if pending:
                errors.append(f"line {pending[0]}: a sample marker with no block after it")
            pending = (number, match.group(1).lower())
        elif line.strip() == opening:
            indent = line[:len(line) - len(line.lstrip())]
            tree = DEFAULT_TREE
            if pending:
                tree = pending[1]
                if tree not in TREES:
                    errors.append(f"line {pending[0]}: no tree runs the samples of "
                                  f"'{tree}' (the trees: {', '.join(TREES)})")
            inside = (number, tree, [])
            pending = None
        elif line.strip() and pending:
            errors.append(f"line {pending[0]}: a sample marker with no block after it")
            pending = None
    if pending:
        errors.append(f"line {pending[0]}: a sample marker with no block after it")
    return found, errors


def unescape_roff(line):
    for escape, character in ROFF_ESCAPES.items():
        line = line.replace(escape, character)
    return line


def document_blocks(document, text):
    lines = text.splitlines()
    if document.endswith((".1", ".1.gz")):
        return blocks(lines, ".EX", ".EE", ROFF_MARKER, unescape_roff)
    return blocks(lines, "```console", "```", MARKDOWN_MARKER)


def commands(lines):
    """(command, expected output) pairs of a block."""
    pairs = []
    for line in lines:
        if line.startswith("$ "):
            pairs.append([line[2:], []])
        elif pairs:
            pairs[-1][1].append(line)
    return [(command, "".join(l + "\n" for l in out)) for command, out in pairs]


def on_terminal(command, cwd, env, account):
    leader, follower = pty.openpty()
    process = subprocess.Popen(account + ["sh", "-c", command], cwd=cwd, env=env, stdin=follower,
                               stdout=follower, stderr=follower, start_new_session=True)
    os.close(follower)
    shown = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the terminal's last writer is gone
            break
        if not chunk:
            break
        shown += chunk
    os.close(leader)
    process.wait()
    return shown.decode("utf-8", "replace").replace("\r\n", "\n")


def snapshot(folder):
    """Every file under folder, with its size and modification time."""
    files = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            status = os.lstat(path)
            files[os.path.relpath(path, folder)] = (status.st_size, status.st_mtime_ns)
    return files


def run_documents(documents, folder, tree, env, account=()):
    """Runs the samples of each (name, text) in order, in folder, on the
    examples/ there, INSTALLED_DOCS standing for folder, with the command
    prefix account; returns the samples run, passed and failed."""
    examples = os.path.join(folder, "examples")
    settings = []  # the export, unset and cd lines run so far, in order
    failures = count = passed = 0
    for document, text in documents:
        found, errors = document_blocks(document, text)
        for error in errors:
            failures += 1
            print(f"{document}: {error}")
        for _, block_tree, lines in found:
            for command, expected in commands(lines):
                command = command.replace(INSTALLED_DOCS, shlex.quote(folder))
                if command.startswith(("export ", "unset ", "cd ")):
                    settings.append(command)
                    continue
                if block_tree != tree:
                    continue
                count += 1
                before = snapshot(examples)
                actual = on_terminal("; ".join(settings + [command]), folder, env, list(account))
                after = snapshot(examples)
                passed += actual == expected and after == before
                if actual != expected:
                    failures += 1
                    print(f"{document}: $ {command}\n(after: {'; '.join(settings)})\n"
                          f"--- shown\n{expected}--- printed\n{actual}---")
                if after != before:
                    failures += 1
                    changed = sorted(set(before.items()) ^ set(after.items()))
                    print(f"{document}: $ {command}\n(after: {'; '.join(settings)})\n"
                          f"--- changed in examples/: {', '.join(sorted({p for p, _ in changed}))}")
                    for created in set(after) - set(before):  # leave the tree as it was
                        os.remove(os.path.join(examples, created))
    return count, passed, failures


def packaged_documents(config, work):
    """The Debian package made from the tree's CPack configuration and
    unpacked in work: its doc folder, and its documents as it installs them."""
    out, root = os.path.join(work, "out"), os.path.join(work, "root")
    made = subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", out],
                          capture_output=True, text=True)
    if made.returncode:
        sys.exit(f"check_samples: cpack could not make the package:\n{made.stdout}{made.stderr}")
    deb = [n for n in os.listdir(out) if n.endswith(".deb")]
    subprocess.run(["dpkg-deb", "-x", os.path.join(out, deb[0]), root], check=True)
    documents = []
    for name in INSTALLED_DOCUMENTS:
        with gzip.open(os.path.join(root, name)) as f:
            documents.append(("/" + name, f.read().decode("utf-8")))
    return os.path.join(root, INSTALLED_DOCS.lstrip("/")), documents


def reader_home(work, name, owner=None):
    """A home folder of a reader's own, under work."""
    home = os.path.join(work, name)
    os.mkdir(home, 0o700)
    if owner:
        os.chown(home, owner.pw_uid, owner.pw_gid)
    return home


def ordinary_reader(work, root, build, env):
    """The command prefix and environment of a reader who cannot write the
    unpacked package root: nobody as root, on a copy of the program that it
    can reach; otherwise this account with root mounted read-only."""
    env = dict(env)
    if os.geteuid() != 0:
        env["HOME"] = reader_home(work, "home-ordinary")
        quoted = shlex.quote(root)
        mount = f"mount --bind {quoted} {quoted} && mount -o remount,bind,ro {quoted} {quoted}"
        probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                                f"{mount} && ! test -w {quoted}"], capture_output=True, text=True)
        if probe.returncode:
            sys.exit("check_samples: no user namespace here in which to mount the package "
                     f"read-only, as its files are for an ordinary user:\n{probe.stderr}")
        return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                mount + ' && cd -- "$PWD" && exec "$@"', "sh"], env  # the folder anew, on the mount
    try:
        account = pwd.getpwnam("nobody")
    except KeyError:
        sys.exit("check_samples: no account nobody to read the installed documents as")
    os.chmod(work, 0o755)  # nobody reaches the package and the program's copy
    programs = os.path.join(work, "bin")
    os.mkdir(programs)
    os.chmod(programs, 0o755)  # whatever the umask
    shutil.copy(os.path.join(build, "pelquin"), programs)
    os.chmod(os.path.join(programs, "pelquin"), 0o755)
    env["PATH"] = programs + os.pathsep + env["PATH"]
    env["HOME"] = reader_home(work, "home-nobody", account)
    return ["setpriv", f"--reuid={account.pw_uid}", f"--regid={account.pw_gid}",
            "--clear-groups", "--"], env


def main():
    source, build, tree = sys.argv[1], sys.argv[2], sys.argv[3].lower()
    config = sys.argv[4] if len(sys.argv) > 4 else None
    if tree not in TREES:
        sys.exit(f"no samples for the driver manager '{tree}' (the trees: {', '.join(TREES)})")
    env = dict(os.environ)
    env["PATH"] = build + os.pathsep + env["PATH"]
    for name in ("ODBCSYSINI", "ODBCINI", "ODBCINSTINI", "SYSODBCINI", "SYSODBCINSTINI"):
        env.pop(name, None)
    documents = []
    for document in DOCUMENTS:
        with open(os.path.join(source, document), encoding="utf-8") as f:
            text = f.read()
        documents.append((document, installed_docs.source_view(text)
                          if document.endswith(".md") else text))
    count, passed, failures = run_documents(documents, source, tree, env)
    print(f"{tree}, the source tree's documents: {passed} of {count} samples passed, "
          f"{failures} failures")
    total, failed = count, failures
    if config:
        # /tmp, since TMPDIR may lie in a folder that only this account enters.
        with tempfile.TemporaryDirectory(dir="/tmp") as work:
            folder, documents = packaged_documents(config, work)
            own = dict(env, HOME=reader_home(work, "home"))
            account, ordinary = ordinary_reader(work, os.path.join(work, "root"), build, env)
            for reader, reader_env, prefix in (("as this account", own, ()),
                                               ("as an ordinary user", ordinary, account)):
                count, passed, failures = run_documents(documents, folder, tree, reader_env, prefix)
                print(f"{tree}, the documents as the package installs them, {reader}: {passed} "
                      f"of {count} samples passed, {failures} failures")
                failed += failures
                if not count:
                    failed += 1
                    print("the documents as the package installs them have no sample")
    sys.exit(1 if failed or not total else 0)


if __name__ == "__main__":
    main()
