#!/usr/bin/env python3
"""Makes the Windows zip from the two cross-built programs, with the readme
and the licence:

    python3 windows_zip.py WIN32_EXE WIN64_EXE VERSION OUTPUT_DIR

The zip is the same bytes for the same inputs: entries in a fixed order,
each dated SOURCE_DATE_EPOCH (or now, without it) in UTC, with fixed
permissions and no owner."""

import datetime
import os
import sys
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    win32, win64, version, output = sys.argv[1:5]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", time.time()))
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
