#!/usr/bin/env python3
"""The label check on small programs of its own: ELF headers made here, each
with the loader its C library installs, labelled rightly and wrongly. A
label that fits passes, and each wrong one fails for the reason given.

    check_label_test.py"""

import os
import struct
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_label.sh")


def elf(bits, order, machine, flags, loader):
    """An ELF program of header, one program header and the loader's name
    it requests: all that objdump and readelf read of it."""
    end = "<" if order == "little" else ">"
    header_size, entry_size = (64, 56) if bits == 64 else (52, 32)
    name = loader.encode() + b"\0"
    at = header_size + entry_size
    ident = b"\x7fELF" + bytes([bits // 32, 1 if order == "little" else 2, 1]) + bytes(9)
    if bits == 64:
        header = struct.pack(end + "HHIQQQIHHHHHH", 3, machine, 1, 0, header_size, 0, flags,
                             header_size, entry_size, 1, 64, 0, 0)
        interp = struct.pack(end + "IIQQQQQQ", 3, 4, at, at, at, len(name), len(name), 1)
    else:
        header = struct.pack(end + "HHIIIIIHHHHHH", 3, machine, 1, 0, header_size, 0, flags,
                             header_size, entry_size, 1, 40, 0, 0)
        interp = struct.pack(end + "IIIIIIII", 3, at, at, at, len(name), len(name), 4, 1)
    return ident + header + interp + name


PROGRAMS = {
    "amd64": elf(64, "little", 62, 0, "/lib64/ld-linux-x86-64.so.2"),
    "armhf": elf(32, "little", 40, 0x05000400, "/lib/ld-linux-armhf.so.3"),
    "ppc64el": elf(64, "little", 21, 2, "/lib64/ld64.so.2"),
    # armhf's loader with soft-float flags
    "armhf-soft-float": elf(32, "little", 40, 0x05000200, "/lib/ld-linux-armhf.so.3"),
    "armel": elf(32, "little", 40, 0x05000200, "/lib/ld-linux.so.3"),
    "s390x": elf(64, "big", 22, 0, "/lib/ld64.so.1"),
    "s390x-little": elf(64, "little", 22, 0, "/lib/ld64.so.1"),
}

# name, program, package kind, label, status, what the output must say
CASES = [
    ("amd64 as a .deb", "amd64", "deb", "amd64", 0, "label amd64 fits the program"),
    ("amd64 as an RPM", "amd64", "rpm", "x86_64", 0, "label x86_64 fits the program"),
    ("armhf as an RPM", "armhf", "rpm", "armv7hl", 0, "label armv7hl fits the program"),
    ("armhf as the soft-float armel", "armhf", "deb", "armel", 1,
     "labelled armel, but its loader /lib/ld-linux-armhf.so.3 is libc6"),
    ("armel as a .deb, its C library the cross compilers'", "armel", "deb", "armel", 0,
     "label armel fits the program"),
    ("armel as the hard-float armhf", "armel", "deb", "armhf", 1,
     "labelled armhf, but its loader /lib/ld-linux.so.3 is libc6-armel-cross"),
    ("soft-float flags with armhf's loader, as armhf", "armhf-soft-float", "deb", "armhf", 1,
     "labelled armhf, whose ABI (eabihf) is hard-float, but the program's flags are"
     " 0x5000200, Version5 EABI, soft-float ABI"),
    ("s390x as a .deb, its C library the cross compilers'", "s390x", "deb", "s390x", 0,
     "label s390x fits the program"),
    ("s390x as an RPM", "s390x", "rpm", "s390x", 0, "label s390x fits the program"),
    ("little-endian s390x as a .deb", "s390x-little", "deb", "s390x", 1,
     "labelled s390x (s390x-linux-gnu, elf64-s390), but the program is"),
    ("little-endian s390x as an RPM", "s390x-little", "rpm", "s390x", 1,
     "a big-endian processor (s390x), but the program is little-endian"),
    ("amd64 as the 32-bit i686 RPM", "amd64", "rpm", "i686", 1,
     "a 32-bit architecture, but the program is ELF64"),
    ("ppc64el as the big-endian ppc64 RPM", "ppc64el", "rpm", "ppc64", 1,
     "a big-endian processor (ppc64), but the program is little-endian"),
    ("amd64 as the aarch64 RPM, of its word size and byte order", "amd64", "rpm", "aarch64", 1,
     "the binutils of its processor (arm64) read the program as elf64-little, not as their own"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        for name, data in PROGRAMS.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        for name, program, kind, label, status, said in CASES:
            run = subprocess.run(["sh", CHECK, os.path.join(work, program), kind, label],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, encoding="utf-8")
            if run.returncode != status or said not in run.stdout:
                failed += 1
                print(f"{name}: status {run.returncode}, not {status}, or no {said!r} in:\n{run.stdout}")
            else:
                print(f"{name}: as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
