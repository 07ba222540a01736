#!/usr/bin/env python3
"""Makes the Windows zip from the two cross-built programs, with the readme
and the licence:

    python3 windows_zip.py WIN32_EXE WIN64_EXE VERSION OUTPUT_DIR

The zip is the same bytes for the same inputs: entries in a fixed order,
each dated in UTC by source_date.py (SOURCE_DATE_EPOCH, or else the source
tree's commit time), as the installers are, with fixed permissions and no
owner."""

import datetime
import os
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def source_date_epoch():
    """The time every entry is dated by, by the rule that the installers
    follow too (source_date.py): the clock would give every build other
    bytes."""
    done = subprocess.run([sys.executable, os.path.join(HERE, "source_date.py")],
                          stdout=subprocess.PIPE, text=True, check=False)
    if done.returncode != 0:
        sys.exit(done.returncode)
    return int(done.stdout)


def main():
    win32, win64, version, output = sys.argv[1:5]
    epoch = source_date_epoch()
    # A zip's dates cannot go before 1980. Counted from the epoch, not by
    # gmtime, which a time zone with leap seconds (right/UTC) moves.
    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=max(epoch, 315532800))
    stamp = when.timetuple()[:6]
    name = f"pelquin-{version}-windows"
    entries = []
    # Windows readers want CR LF.
    for entry, source in (("README.txt", os.path.join(HERE, "windows-readme.txt")),
                          ("LICENSE.txt", os.path.join(HERE, os.pardir, "LICENSE"))):
        with open(source, encoding="utf-8") as f:
            entries.append((entry, f.read().replace("\n", "\r\n").encode("utf-8"), 0o644))
    for program, bits in ((win32, 32), (win64, 64)):
        with open(program, "rb") as f:
            entries.append((f"pelquin{bits}.exe", f.read(), 0o755))
    path = os.path.join(output, name + ".zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        folder = zipfile.ZipInfo(name + "/", stamp)
        folder.create_system = 3
        folder.external_attr = (0o40755 << 16) | 0x10
        archive.writestr(folder, b"")
        for entry, data, mode in entries:
            info = zipfile.ZipInfo(f"{name}/{entry}", stamp)
            info.create_system = 3
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    print(path)


if __name__ == "__main__":
    main()
