#!/usr/bin/env python3
"""Checks a release folder for what each artifact must be:

    python3 tests/release/check_release.py [--from-tarball] [--epoch-given] [--trees TREES] DIST [FORBIDDEN ...]
    python3 tests/release/check_release.py --packages TREES
    python3 tests/release/check_release.py --rebuild DOWNLOADS [DIST]
    python3 tests/release/check_release.py --zip-texts ZIP VERSION

The artifacts are exactly the expected ones, SHA256SUMS and the build record
cover each, every program is built for the architecture its package names,
modes and owners are fixed, the text files of the Windows zip end their lines
with CR LF, compressed files carry no name and no time, and no program and no
build record holds any FORBIDDEN text (the build folders' paths, say).
--from-tarball: the release was made from an unpacked source tarball, which
makes no tarball. --epoch-given: SOURCE_DATE_EPOCH was set by hand, and may
differ from the commit's time. --trees: the folder of the release's build
trees and the traces of its build steps (build/release of the tree built),
against which the build record's packages are checked. Prints one line for
each artifact; exits 1 on the first artifact that is wrong, with what is
wrong. --packages prints the packages that the traces in TREES show taking
part in the build, as the build record lists them; --zip-texts checks the
readme and the licence of a Windows zip alone. --rebuild compares a rebuild
(DIST, by default dist) with the release whose SHA256SUMS and build record
are in DOWNLOADS: each artifact by its checksum, the build records field by
field; the packages the records list may differ, and are told where they
do."""

import codecs
import datetime
import glob
import gzip
import hashlib
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))

sys.path.insert(0, os.path.join(TOP, "tools"))
import targets  # noqa: E402

# The Linux builds' package labels, as Debian and RPM name them, by the
# targets' table.
DEB_ARCH = {row["deb"]: row["rpm"] for row in targets.rows()}
NATIVE_ARCH = next(row["deb"] for row in targets.rows() if row["tree"] == "native")
PE = {32: (0x14C, "i386"), 64: (0x8664, "AMD64")}


def expected(version, from_tarball):
    """The artifacts this release makes: the packages of every Linux tree,
    the Windows zip and installers, the build record and the sums."""
    names = [f"pelquin-{version}-windows.zip", f"pelquin-{version}-x64.msi",
             f"pelquin-{version}-x86.msi", f"pelquin-{version}.buildinfo", "SHA256SUMS"]
    for deb_arch, rpm_arch in DEB_ARCH.items():
        names.append(f"pelquin_{version}_{deb_arch}.deb")
        # An architecture that no RPM distribution ships has no RPM ("-").
        if rpm_arch != "-":
            names.append(f"pelquin-{version}-1.{rpm_arch}.rpm")
    if not from_tarball:
        names.append(f"pelquin-{version}.tar.gz")
    return sorted(names)


class Wrong(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Wrong(message)


def tree_version():
    return run("sh", os.path.join(TOP, "tools", "version.sh")).decode().strip()


def run(*command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True)
    check(result.returncode == 0,
          f"{' '.join(command)} failed: {result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def no_forbidden(what, data, forbidden):
    for text in forbidden:
        check(text.encode() not in data, f"{what} holds {text!r}")


# The folders that /usr holds the real ones of, while dpkg may know a file by
# either name.
MERGED = re.compile(r"^/usr(?=/(bin|sbin|lib|lib32|lib64|libx32)/)")


def canonical(path):
    return MERGED.sub("", os.path.normpath(path))


def owners():
    """Each file that an installed Debian package holds, with its packages."""
    owner = {}
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        package = os.path.basename(listing)[:-len(".list")]
        for line in open(listing, encoding="utf-8", errors="replace"):
            owner.setdefault(canonical(line.rstrip("\n")), set()).add(package)
    return owner


def sysroot_owners(trees):
    """Each file of the cross trees' sysroots in TREES, with its package as
    'name:arch (= version)': packages unpacked there, which dpkg does not
    know, as tools/sysroot.sh lists them."""
    owner = {}
    for listing in glob.glob(os.path.join(trees, "*", "sysroot", ".owners")):
        root = os.path.dirname(listing)
        for line in open(listing, encoding="utf-8", errors="replace"):
            package, path = line.rstrip("\n").split("\t")
            owner.setdefault(os.path.normpath(root + path), set()).add(package)
    return owner


def link_chain(path):
    """The path and each link it leads through, to the file itself."""
    chain = [path, os.path.realpath(path)]
    for _ in range(40):
        if not os.path.islink(path):
            break
        path = os.path.join(os.path.dirname(path), os.readlink(path))
        chain.append(path)
    return chain


def packages_of(paths, owner):
    found = set()
    for path in paths:
        # A folder is no file of any one package's.
        if os.path.isdir(path):
            continue
        for step in link_chain(path):
            found |= owner.get(canonical(step), set())
    return found


TRACED = re.compile(r'\b(?:execve|openat|open)\((?:AT_FDCWD, |[0-9]+, )?"(/[^"]*)"')


def used_packages(trees):
    """The installed packages that own a file that a build step ran or
    opened, each as 'name (= version)' (name:arch where dpkg names it so)."""
    traces = glob.glob(os.path.join(trees, "traces", "*.trace"))
    check(traces, f"no traces of the build steps in {trees}")
    paths, programs = set(), set()
    for trace in traces:
        for line in open(trace, encoding="utf-8", errors="replace"):
            match = TRACED.search(line)
            if match:
                # strace writes a byte beyond ASCII as an octal escape: a
                # sysroot's path in a folder named so is read as it is.
                path = codecs.escape_decode(match.group(1).encode())[0].decode("utf-8", "replace")
                paths.add(path)
                if "execve(" in match.group(0):
                    programs.add(path)
    owner = owners()
    # Every program that ran is the source's own (its build folders are
    # in it), or a package's: no other one (a compiler or a Python of the
    # builder's own, wherever it lies) may build the release.
    source = os.path.dirname(os.path.dirname(os.path.abspath(trees))) + "/"
    for program in sorted(programs):
        check(program.startswith(source) or packages_of([program], owner),
              f"the build ran {program}, which no package holds")
    packages = packages_of(paths, owner)
    listed = run("dpkg-query", "-W", "-f=${db:Status-Abbrev} ${binary:Package} (= ${Version})\n",
                 *sorted(packages)).decode()
    installed = {line[3:].strip() for line in listed.splitlines() if line.startswith("ii ")}
    return sorted(installed | packages_of(paths, sysroot_owners(trees)))


# What a build tree's configure step wrote down about the files its build
# takes: the tools in CMakeCache.txt, the headers and library of the ODBC
# driver manager it found, and, in CMakeFiles/VERSION/CMake<LANG>Compiler.cmake,
# each compiler and the libraries it links into every program.
CACHED = re.compile(r"(CMAKE_(?:CXX_COMPILER|C_COMPILER|RC_COMPILER|LINKER|STRIP|MAKE_PROGRAM|COMMAND|"
                    r"CPACK_COMMAND|ROOT)|ODBC_LIBRARY|ODBC_INCLUDE_DIR):[A-Z]+=(/.+)$")
COMPILER_SET = re.compile(r'set\((CMAKE_(?:C|CXX|RC)_COMPILER|CMAKE_LINKER|'
                          r'CMAKE_CXX_IMPLICIT_LINK_(?:LIBRARIES|DIRECTORIES)) "([^"]+)"\)$')


def tree_files(trees):
    """The files that every build tree in TREES (each folder there with a
    CMakeCache.txt) names as taking part in its build, found apart from the
    traces: its compilers and the compilers proper they run, linker, strip,
    make, CMake and CPack, CMake's own modules, the ODBC headers and
    library, the C++ runtime and C library that the compiler links, and
    every system header that its compiles read; and the programs that the
    installers and the RPMs are made with."""
    files = set()
    # The source's own files, wherever it lies (/usr/src, say), are no system's.
    source = os.path.dirname(os.path.dirname(os.path.abspath(trees))) + "/"
    for cache in glob.glob(os.path.join(trees, "*", "CMakeCache.txt")):
        named = {}
        for line in open(cache, encoding="utf-8", errors="replace"):
            match = CACHED.match(line.rstrip("\n"))
            if match:
                named[match.group(1)] = match.group(2)
        for found in glob.glob(os.path.join(os.path.dirname(cache), "CMakeFiles", "*", "CMake*Compiler.cmake")):
            for line in open(found, encoding="utf-8", errors="replace"):
                match = COMPILER_SET.match(line.strip())
                if match:
                    named.setdefault(match.group(1), match.group(2))
        root = named.pop("CMAKE_ROOT", None)
        if root:
            files.add(os.path.join(root, "Modules", "CMakeCXXInformation.cmake"))
        include = named.pop("ODBC_INCLUDE_DIR", None)
        if include:
            files |= {os.path.join(include, header) for header in ("sql.h", "sqlext.h")}
        folders = named.pop("CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES", "").split(";")
        for library in set(named.pop("CMAKE_CXX_IMPLICIT_LINK_LIBRARIES", "").split(";")) - {""}:
            # The first folder that holds the library is where the linker takes it.
            for folder in folders:
                held = [path for path in (f"{folder}/lib{library}.so", f"{folder}/lib{library}.a")
                        if os.path.exists(path)]
                if held:
                    files |= set(held)
                    break
        for language, part in (("C", "cc1"), ("CXX", "cc1plus")):
            # The compiler proper, which the driver runs: the compiler says where.
            if f"CMAKE_{language}_COMPILER" in named:
                files.add(run(named[f"CMAKE_{language}_COMPILER"], f"-print-prog-name={part}").decode().strip())
        for tool in named.values():
            # windres is named bare, found on the system PATH.
            files.add(tool if tool.startswith("/") else os.path.join("/usr/bin", tool))
        # Every system header of every compile, as the compiler's own
        # dependency files list them, and every library of every link where
        # the linker writes one too (CMake 3.27 and later): make's rules,
        # whose targets end in a colon.
        for depfile in glob.glob(os.path.join(os.path.dirname(cache), "CMakeFiles", "**", "*.d"), recursive=True):
            text = open(depfile, encoding="utf-8", errors="replace").read().replace("\\\n", " ")
            files |= {word.rstrip(":") for word in text.split()
                      if word.startswith("/usr/") and not word.startswith(source)}
    # What the Windows installers and the RPMs are made with, run by name.
    for program in ("wixl", "msibuild", "faketime", "rpmbuild"):
        found = [os.path.join(folder, program) for folder in ("/usr/bin", "/bin")
                 if os.path.exists(os.path.join(folder, program))]
        check(found, f"no {program} on this system, which the release needs")
        files.add(found[0])
    return files


def check_gzip_header(what, data, level9=True):
    """gzip -9 -n: no file name, no time; XFL 2 says the slowest level."""
    check(data[:3] == b"\x1f\x8b\x08", f"{what} is not gzip")
    flags, mtime, xfl = data[3], int.from_bytes(data[4:8], "little"), data[8]
    check(not flags & 0x08, f"{what} records a file name")
    check(mtime == 0, f"{what} records a time ({mtime})")
    check(not level9 or xfl == 2, f"{what} is not compressed at level 9")


def check_label(what, program, kind, label):
    """The package's label fits its program, as the packaging tools tell it
    (tests/packages/check_label.sh); returns the program's ELF machine."""
    check(program[:4] == b"\x7fELF", f"{what} is not an ELF program")
    with tempfile.NamedTemporaryFile(prefix="pelquin-") as copy:
        copy.write(program)
        copy.flush()
        result = subprocess.run(
            ["sh", os.path.join(os.path.dirname(HERE), "packages", "check_label.sh"),
             copy.name, kind, label], capture_output=True)
        check(result.returncode == 0, f"{what}: {result.stdout.decode(errors='replace').strip()}")
        header = run("readelf", "-h", copy.name).decode()
    return re.search(r"^ *Machine: *(.*)$", header, re.M).group(1)


def check_pe(what, data, bits):
    wanted, name = PE[bits]
    check(data[:2] == b"MZ", f"{what} is not a Windows program")
    header = int.from_bytes(data[0x3C:0x40], "little")
    check(data[header:header + 4] == b"PE\0\0", f"{what} has no PE header")
    machine = int.from_bytes(data[header + 4:header + 6], "little")
    stamp = int.from_bytes(data[header + 8:header + 12], "little")
    check(machine == wanted, f"{what} has PE machine {machine:#x}, not {name} {wanted:#x}")
    check(stamp == 0, f"{what} records its link time ({stamp})")
    return f"{name} {wanted:#x}"


def check_modes(what, entries):
    """entries: (path, kind, mode, user, group), kind 'dir', 'file' or 'link'.
    Folders 0755, programs (bin/pelquin, *.exe) 0755, other files 0644, all
    root's."""
    for path, kind, mode, user, group in entries:
        check(user in ("root", 0) and group in ("root", 0),
              f"{what}: {path} belongs to {user}:{group}, not root")
        if kind == "link":
            continue
        if kind == "dir":
            check(mode == 0o755, f"{what}: folder {path} has mode {mode:04o}, not 0755")
        elif path.endswith(("bin/pelquin", ".exe")):
            check(mode == 0o755, f"{what}: program {path} has mode {mode:04o}, not 0755")
        else:
            check(mode == 0o644, f"{what}: {path} has mode {mode:04o}, not 0644")


def tar_entries(archive):
    return [(member.name, "dir" if member.isdir() else "link" if member.issym() else "file",
             member.mode, member.uname or member.uid, member.gname or member.gid)
            for member in archive.getmembers()]


def check_hardened(what, program):
    """The program as Debian builds its own (tests/packages/check_hardening.sh)."""
    with tempfile.NamedTemporaryFile(prefix="pelquin-") as copy:
        copy.write(program)
        copy.flush()
        result = subprocess.run(
            ["sh", os.path.join(os.path.dirname(HERE), "packages", "check_hardening.sh"),
             copy.name], capture_output=True)
    check(result.returncode == 0,
          f"{what}: not hardened: {result.stdout.decode(errors='replace').strip()}")


def check_package_files(what, files, kind, label, forbidden):
    """files: path -> bytes of the installed files of a .deb or .rpm
    labelled label."""
    program = files.get("usr/bin/pelquin")
    check(program is not None, f"{what} holds no usr/bin/pelquin")
    name = check_label(f"{what}: usr/bin/pelquin", program, kind, label)
    check_hardened(f"{what}: usr/bin/pelquin", program)
    no_forbidden(f"{what}: usr/bin/pelquin", program, forbidden)
    check("usr/share/man/man1/pelquin.1.gz" in files, f"{what} holds no manual page")
    for path, data in files.items():
        if path.endswith(".gz"):
            check_gzip_header(f"{what}: {path}", data)
    return name


def ar_times(data):
    """The times an ar archive (a .deb) records for its members."""
    check(data[:8] == b"!<arch>\n", "not an ar archive")
    times, at = [], 8
    while at + 60 <= len(data):
        times.append(int(data[at + 16:at + 28]))
        at += 60 + int(data[at + 48:at + 58])
        at += at % 2
    return times


def check_deb(path, arch, epoch, forbidden):
    what = os.path.basename(path)
    times = set(ar_times(open(path, "rb").read()))
    check(times == {epoch}, f"{what}: its members are dated {sorted(times)}, not SOURCE_DATE_EPOCH {epoch}")
    fields = run("dpkg-deb", "-f", path, "Package", "Architecture").decode()
    check(f"Architecture: {arch}\n" in fields and "Package: pelquin\n" in fields,
          f"{what}: the header says {fields.strip()!r}")
    control = tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", "--ctrl-tarfile", path)))
    check_modes(f"{what} control", tar_entries(control))
    data = tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", "--fsys-tarfile", path)))
    check_modes(what, tar_entries(data))
    times = {member.mtime for member in data.getmembers()}
    check(times == {epoch}, f"{what}: its files are dated {sorted(times)}, not SOURCE_DATE_EPOCH {epoch}")
    files = {m.name[2:] if m.name.startswith("./") else m.name: data.extractfile(m).read()
             for m in data.getmembers() if m.isfile()}
    return f"Architecture {arch}, usr/bin/pelquin {check_package_files(what, files, 'deb', arch, forbidden)}"


def cpio_files(data):
    """The regular files of a cpio archive of the newc format."""
    files, at = {}, 0
    while at + 110 <= len(data):
        check(data[at:at + 6] in (b"070701", b"070702"), "the RPM's payload is not cpio")
        field = lambda n: int(data[at + 6 + 8 * n:at + 14 + 8 * n], 16)
        mode, size, name_size = field(1), field(6), field(11)
        name = data[at + 110:at + 110 + name_size - 1].decode()
        at = (at + 110 + name_size + 3) & ~3
        if name == "TRAILER!!!":
            break
        if mode & 0o170000 == 0o100000:
            files[name[2:] if name.startswith("./") else name.lstrip("/")] = data[at:at + size]
        at = (at + size + 3) & ~3
    return files


def check_rpm(path, rpm_arch, epoch, forbidden):
    what = os.path.basename(path)
    header = run("rpm", "-qp", "--qf", "%{NAME} %{ARCH} %{BUILDTIME}", path).decode()
    check(header == f"pelquin {rpm_arch} {epoch}", f"{what}: the header says {header!r}, "
          f"not pelquin {rpm_arch} {epoch} (SOURCE_DATE_EPOCH)")
    entries = []
    for line in run("rpm", "-qp", "--dump", path).decode().splitlines():
        # path size mtime digest mode owner group isconfig isdoc rdev symlink
        fields = line.split()
        mode = int(fields[4], 8)
        kind = {0o040000: "dir", 0o120000: "link"}.get(mode & 0o170000, "file")
        entries.append((fields[0], kind, mode & 0o7777, fields[5], fields[6]))
    check_modes(what, entries)
    files = cpio_files(run("rpm2cpio", path))
    return f"Arch {rpm_arch}, usr/bin/pelquin {check_package_files(what, files, 'rpm', rpm_arch, forbidden)}"


def check_crlf(what, data):
    lines, crlf = data.count(b"\n"), data.count(b"\r\n")
    check(lines > 0 and crlf == lines and data.endswith(b"\r\n"),
          f"{what}: {crlf} of {lines} lines end with CR LF")
    return f"{lines} lines, each ending with CR LF"


def check_zip_texts(what, archive, folder):
    """The readme and the licence of the Windows zip: CR LF line ends, for
    Windows' readers, and the licence the tree's own."""
    said = [f"{text}: {check_crlf(f'{what}: {text}', archive.read(folder + text))}"
            for text in ("README.txt", "LICENSE.txt")]
    license = open(os.path.join(TOP, "LICENSE"), "rb").read()
    check(archive.read(folder + "LICENSE.txt").replace(b"\r\n", b"\n") == license,
          f"{what}: LICENSE.txt is not the tree's LICENSE")
    return said


def check_zip(path, version, epoch, forbidden):
    what = os.path.basename(path)
    folder = f"pelquin-{version}-windows/"
    archive = zipfile.ZipFile(path)
    names = sorted(info.filename for info in archive.infolist())
    wanted = sorted([folder] + [folder + n for n in
                                ("README.txt", "LICENSE.txt", "pelquin32.exe", "pelquin64.exe")])
    check(names == wanted, f"{what} holds {names}, not {wanted}")
    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=max(epoch, 315532800))
    stamp = when.timetuple()[:5] + (when.second // 2 * 2,)
    entries = []
    for info in archive.infolist():
        check(info.date_time == stamp, f"{what}: {info.filename} is dated {info.date_time}, "
              f"not SOURCE_DATE_EPOCH {stamp}")
        mode = info.external_attr >> 16
        entries.append((info.filename.rstrip("/"), "dir" if mode & 0o040000 else "file",
                        mode & 0o7777, 0, 0))
    # Windows reads no mode, but an unzip on Linux keeps it.
    check_modes(what, entries)
    check_zip_texts(what, archive, folder)
    machines = []
    for bits in (32, 64):
        program = archive.read(f"{folder}pelquin{bits}.exe")
        machines.append(f"pelquin{bits}.exe {check_pe(f'{what}: pelquin{bits}.exe', program, bits)}")
        no_forbidden(f"{what}: pelquin{bits}.exe", program, forbidden)
    return ", ".join(machines)


def check_msi(path, programs_wanted, forbidden):
    """programs_wanted: the installer's programs, each with its word size."""
    what = os.path.basename(path)
    with tempfile.TemporaryDirectory() as scratch:
        run("msiextract", "-C", scratch, path)
        programs = {f.lower(): os.path.join(d, f) for d, _, fs in os.walk(scratch) for f in fs
                    if f.lower().endswith(".exe")}
        check(sorted(programs) == sorted(programs_wanted),
              f"{what} holds the programs {sorted(programs)}, not {sorted(programs_wanted)}")
        machines = []
        for name, bits in sorted(programs_wanted.items()):
            data = open(programs[name], "rb").read()
            machines.append(f"{name} {check_pe(f'{what}: {name}', data, bits)}")
            no_forbidden(f"{what}: {name}", data, forbidden)
    return ", ".join(machines)


def check_tarball(path, version, record, epoch_given):
    what = os.path.basename(path)
    data = open(path, "rb").read()
    check_gzip_header(what, data)
    archive = tarfile.open(fileobj=io.BytesIO(data))
    prefix = f"pelquin-{version}/"
    entries = tar_entries(archive)
    for name, kind, mode, user, group in entries:
        check(name.startswith(prefix) or name + "/" == prefix, f"{what}: {name} lies outside {prefix}")
        check(user in ("root", 0) and group in ("root", 0), f"{what}: {name} belongs to {user}:{group}")
        check(mode == 0o755 if kind == "dir" else mode in (0o644, 0o755),
              f"{what}: {name} has mode {mode:04o}")
    names = {name for name, *_ in entries}
    for needed in ("LICENSE", "CMakeLists.txt", "tools/release.sh"):
        check(prefix + needed in names, f"{what} holds no {needed}")
    check(prefix + "packaging/source-commit" in names, f"{what} holds no packaging/source-commit")
    with tempfile.TemporaryDirectory() as scratch:
        archive.extract(prefix + "packaging/source-commit", scratch)
        filled = source_commit(os.path.join(scratch, prefix, "packaging/source-commit"))
    check(filled, f"{what}: git archive did not fill in packaging/source-commit")
    commit, stamp = filled
    check(commit == record["Commit"], f"{what} was made from {commit}, not {record['Commit']}")
    check(epoch_given or stamp == record["Source-Date-Epoch"],
          f"{what}: the commit's time is {stamp}, the release's SOURCE_DATE_EPOCH "
          f"{record['Source-Date-Epoch']}")
    times = {member.mtime for member in archive.getmembers()}
    check(times == {int(stamp)}, f"{what}: its files are dated {sorted(times)[:3]}, not {stamp}")
    return f"{len(entries)} entries under {prefix}, commit {commit[:12]}"


def read_record(path, forbidden):
    """The build record's fields; folded fields are lists of their lines."""
    text = open(path, encoding="utf-8").read()
    no_forbidden(os.path.basename(path), text.encode(), forbidden)
    record, field = {}, None
    for line in text.splitlines():
        if line.startswith(" "):
            check(field is not None, "the build record starts with a folded line")
            record[field].append(line.strip())
        else:
            field, _, value = line.partition(":")
            record[field] = value.strip() or []
    return record


def check_record(record, version, dist, artifacts, trees, commit):
    """commit: the commit that the source says it is, where it says one."""
    for field in ("Format", "Source", "Version", "Commit", "Source-Date-Epoch",
                  "Build-Architecture", "Environment", "Installed-Build-Depends",
                  "Checksums-Sha256"):
        check(field in record, f"the build record has no {field}")
    check(record["Format"] == "1.0", f"the build record is of format {record['Format']}")
    check(record["Source"] == "pelquin" and record["Version"] == version,
          f"the build record is of {record['Source']} {record['Version']}")
    check(re.fullmatch(r"[0-9a-f]{40}", record["Commit"]), f"no commit id: {record['Commit']}")
    check(commit is None or record["Commit"] == commit,
          f"the build record names commit {record['Commit']}, the source {commit}")
    epoch = record["Source-Date-Epoch"]
    check(re.fullmatch(r"[0-9]+", epoch), "no SOURCE_DATE_EPOCH")
    # What every build step ran with, and nothing else.
    environment = sorted(record["Environment"])
    wanted = sorted(['LC_ALL="C.UTF-8"', f'SOURCE_DATE_EPOCH="{epoch}"', 'TZ="UTC"', 'umask="0022"'])
    check(environment == wanted, f"the build record's environment is {environment}, not {wanted}")
    packages = []
    for line in record["Installed-Build-Depends"]:
        check(re.fullmatch(r"[a-z0-9.+-]+(:[a-z0-9]+)? \(= \S+\),?", line),
              f"the build record lists no package on {line!r}")
        packages.append(line.rstrip(","))
    if trees is not None:
        # The packages of the files the build ran and opened, by their
        # versions now; and, found another way, the tools the trees were
        # configured with.
        used = used_packages(trees)
        check(packages == used, "the build record's packages are not those the build used: "
              f"{sorted(set(packages) ^ set(used))} differ")
        names = {package.split(" ")[0] for package in packages}
        owner = owners()
        for path, held in sysroot_owners(trees).items():
            owner.setdefault(path, set()).update(held)
        for path in sorted(tree_files(trees)):
            held = packages_of([path], owner)
            check(held, f"the build trees name {path}, which no package holds")
            for package in sorted(held):
                check(package.split(" ")[0] in names,
                      f"the build record does not list {package}, which holds {path}")
    listed = {}
    for line in record["Checksums-Sha256"]:
        digest, size, name = line.split()
        listed[name] = (digest, int(size))
    # What is built from the source: the tarball is in SHA256SUMS alone.
    covered = sorted(a for a in artifacts if a not in ("SHA256SUMS", f"pelquin-{version}.buildinfo",
                                                       f"pelquin-{version}.tar.gz"))
    check(sorted(listed) == covered, f"the build record's checksums cover {sorted(listed)}, not {covered}")
    for name, (digest, size) in listed.items():
        data = open(os.path.join(dist, name), "rb").read()
        check(hashlib.sha256(data).hexdigest() == digest and len(data) == size,
              f"the build record's checksum of {name} does not match")


def source_commit(path):
    """The commit and time a source tarball's packaging/source-commit names,
    or None where git archive has not filled it in."""
    text = open(path, encoding="utf-8").read()
    commit = re.search(r"^commit=(.*)$", text, re.M).group(1)
    stamp = re.search(r"^time=(.*)$", text, re.M).group(1)
    return (commit, stamp) if re.fullmatch("[0-9]+", stamp) else None


# What a rebuild's build record may say otherwise than the release's: every
# other field (the source, the commit, the time, the machine, the steps'
# environment, each artifact's checksum) must be the same. The packages are
# what each build used, by the traces, with their versions on its machine: a
# machine that holds more packages (the linker reads every file in
# /etc/ld.so.conf.d, whoever put it there) or other versions lists other
# ones, and the artifacts say whether that changed anything.
MAY_DIFFER_IN_A_REBUILD = ("Installed-Build-Depends",)


def compare_rebuild(downloads, rebuilt, version):
    """A rebuild (REBUILT, the dist/ that tools/release.sh made) against
    the release (DOWNLOADS, the folder of its SHA256SUMS and build record):
    prints a line for each file, and for the packages in which the two
    records differ; returns whether every artifact is the same bytes and
    the records agree in all but MAY_DIFFER_IN_A_REBUILD."""
    record_name, tarball = f"pelquin-{version}.buildinfo", f"pelquin-{version}.tar.gz"
    sums = {}
    for line in open(os.path.join(downloads, "SHA256SUMS"), encoding="utf-8"):
        digest, name = line.split(None, 1)
        sums[name.strip().lstrip("*")] = digest
    sum_of = lambda path: hashlib.sha256(open(path, "rb").read()).hexdigest()
    check(record_name in sums and os.path.exists(os.path.join(downloads, record_name)),
          f"{downloads} holds no {record_name} that its SHA256SUMS covers")
    check(sum_of(os.path.join(downloads, record_name)) == sums[record_name],
          f"{downloads}/{record_name} is not the build record that its SHA256SUMS names")
    made = set(os.listdir(rebuilt)) - {"SHA256SUMS"}
    check(record_name in made, f"the rebuild in {rebuilt} has no {record_name}")
    same = True
    for name in sorted((set(sums) | made) - {record_name}):
        if name not in made:
            # A rebuild from the source tarball makes no tarball.
            said = ("not rebuilt, as a rebuild from the source tarball makes none" if name == tarball
                    else "FAILED: not rebuilt")
        elif name not in sums:
            said = "FAILED: the release has no such file"
        elif sum_of(os.path.join(rebuilt, name)) == sums[name]:
            said = "OK"
        else:
            said = "FAILED: other bytes than the release's"
        same = same and not said.startswith("FAILED")
        print(f"{name}: {said}")
    released = read_record(os.path.join(downloads, record_name), [])
    again = read_record(os.path.join(rebuilt, record_name), [])
    differ = [field for field in sorted(set(released) | set(again))
              if field not in MAY_DIFFER_IN_A_REBUILD and released.get(field) != again.get(field)]
    for field in differ:
        print(f"{record_name}: FAILED: {field} is {released.get(field)!r} in the release's, "
              f"{again.get(field)!r} in the rebuild's")
    same = same and not differ
    listed = [{line.rstrip(",").split(" ", 1)[0]: line.rstrip(",").split(" ", 1)[1]
               for line in record.get("Installed-Build-Depends", [])} for record in (released, again)]
    packages = [package for package in sorted(set(listed[0]) | set(listed[1]))
                if listed[0].get(package) != listed[1].get(package)]
    if not differ:
        print(f"{record_name}: OK" if not packages else
              f"{record_name}: OK in every field but {', '.join(MAY_DIFFER_IN_A_REBUILD)}, which may "
              f"differ; it does in {', '.join(packages)}")
    for package in packages:
        versions = [where.get(package) for where in listed]
        print(f"  (not compared) {package}: {versions[0] or 'not listed'} in the release's record, "
              f"{versions[1] or 'not listed'} in the rebuild's")
    return same


def check_sums(dist, artifacts):
    lines = open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8").read().splitlines()
    names = sorted(line.split(None, 1)[1].lstrip("*") for line in lines)
    others = sorted(a for a in artifacts if a != "SHA256SUMS")
    check(names == others, f"SHA256SUMS covers {names}, not {others}")
    run("sha256sum", "-c", "--strict", "--quiet", "SHA256SUMS", cwd=dist)


def main():
    args = sys.argv[1:]
    if args[:1] == ["--zip-texts"] and len(args) == 3:
        try:
            path, version = args[1:]
            print("\n".join(check_zip_texts(os.path.basename(path), zipfile.ZipFile(path),
                                             f"pelquin-{version}-windows/")))
        except Wrong as wrong:
            sys.exit(f"check_release: {wrong}")
        return
    if args[:1] == ["--rebuild"] and len(args) in (2, 3):
        try:
            same = compare_rebuild(args[1], args[2] if len(args) == 3 else "dist", tree_version())
        except Wrong as wrong:
            sys.exit(f"check_release: {wrong}")
        print("the rebuild is the release, artifact for artifact" if same else
              "check_release: the rebuild is not the release")
        sys.exit(0 if same else 1)
    if args[:1] == ["--packages"] and len(args) == 2:
        try:
            print("\n".join(used_packages(args[1])))
        except Wrong as wrong:
            sys.exit(f"check_release: {wrong}")
        return
    from_tarball = "--from-tarball" in args
    epoch_given = "--epoch-given" in args
    args = [a for a in args if a not in ("--from-tarball", "--epoch-given")]
    trees = None
    if args[:1] == ["--trees"] and len(args) > 1:
        trees, args = args[1], args[2:]
    if not args:
        sys.exit(__doc__)
    dist, forbidden = args[0], [a for a in args[1:] if a]
    version = tree_version()
    if not os.path.isdir(dist):
        sys.exit(f"check_release: no folder {dist}")
    artifacts = sorted(os.listdir(dist))
    try:
        record_name = f"pelquin-{version}.buildinfo"
        check(record_name in artifacts, f"no {record_name}")
        record = read_record(os.path.join(dist, record_name), forbidden)
        check(record.get("Build-Architecture") == NATIVE_ARCH,
              f"the build record names the build architecture {record.get('Build-Architecture')}, "
              f"not {NATIVE_ARCH}, the native tree's of cmake/linux-targets.txt")
        wanted = expected(version, from_tarball)
        check(artifacts == wanted, f"the release holds {artifacts}, not {wanted}")
        check_sums(dist, artifacts)
        print(f"SHA256SUMS: covers the {len(artifacts) - 1} other artifacts, and each matches")
        # A release from a tarball is of the commit the tarball names (this
        # tree's, the one released); from git, the tarball it made says.
        commit = None
        if from_tarball:
            filled = source_commit(os.path.join(TOP, "packaging", "source-commit"))
            check(filled, "a release from a tarball, but this tree's packaging/source-commit is not filled in")
            commit = filled[0]
        check_record(record, version, dist, artifacts, trees, commit)
        print(f"{record_name}: commit {record['Commit']}, SOURCE_DATE_EPOCH "
              f"{record['Source-Date-Epoch']}, {len(record['Installed-Build-Depends'])} packages"
              + (", each one the build used" if trees else ""))
        epoch = int(record["Source-Date-Epoch"])
        for name in artifacts:
            path = os.path.join(dist, name)
            if name.endswith(".deb"):
                arch = re.fullmatch(rf"pelquin_{re.escape(version)}_([a-z0-9]+)\.deb", name)
                check(arch and arch.group(1) in DEB_ARCH, f"{name}: no package name of ours")
                print(f"{name}: {check_deb(path, arch.group(1), epoch, forbidden)}")
            elif name.endswith(".rpm"):
                arch = re.fullmatch(rf"pelquin-{re.escape(version)}-1\.([a-z0-9_]+)\.rpm", name)
                check(arch and arch.group(1) in DEB_ARCH.values(), f"{name}: no package name of ours")
                print(f"{name}: {check_rpm(path, arch.group(1), epoch, forbidden)}")
            elif name.endswith(".zip"):
                print(f"{name}: {check_zip(path, version, epoch, forbidden)}")
            elif name.endswith(".msi"):
                wanted = {f"pelquin-{version}-x86.msi": {"pelquin32.exe": 32},
                          f"pelquin-{version}-x64.msi": {"pelquin32.exe": 32, "pelquin64.exe": 64}}
                print(f"{name}: {check_msi(path, wanted[name], forbidden)}")
            elif name.endswith(".tar.gz"):
                print(f"{name}: {check_tarball(path, version, record, epoch_given)}")
    except Wrong as wrong:
        sys.exit(f"check_release: {wrong}")
    print(f"the release in {dist} is as it must be")


if __name__ == "__main__":
    main()
