#!/usr/bin/env python3
"""pelquin's benchmark: the tool beside the bare ODBC calls it makes, beside
unixODBC's own lister and a pyodbc script, the same on iODBC, and on the fake
driver manager.

Every figure is a ratio of two commands measured in the same run, side by
side and alternating: instruction counts from callgrind where a ratio of
times would be noise, the median of repeated runs otherwise. Prints a
Markdown table."""

import datetime
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "native")
TOOL = os.path.join(BUILD, "pelquin")
BARE = os.path.join(BUILD, "bench", "bare_lister")
FAKE_DIR = os.path.join(BUILD, "tests", "fake")
IODBC_BUILD = os.path.join(ROOT, "build", "iodbc")
TOOL_IODBC = os.path.join(IODBC_BUILD, "pelquin")
BARE_IODBC = os.path.join(IODBC_BUILD, "bench", "bare_lister")
DRIVERS = 50
SIZES = (10, 100, 500)
# Debian's python3, the one python3-pyodbc installs into.
PYODBC_PYTHON = "/usr/bin/python3"

PYODBC_LISTER = """
import pyodbc
installed = {d.lower() for d in pyodbc.drivers()}
for name, driver in pyodbc.dataSources().items():
    if driver.lower() in installed:
        print(name + "\\t" + driver)
"""


def write_ini(folder, sources, iodbc=False):
    """50 drivers; the data sources split between user and system, one in
    ten naming a driver that is not installed. iODBC also wants the lists of
    the sections [ODBC Drivers] and [ODBC Data Sources]."""
    with open(os.path.join(folder, "odbcinst.ini"), "w") as f:
        if iodbc:
            f.write("[ODBC Drivers]\n" + "".join(f"Driver {d:02d} = Installed\n"
                                                for d in range(DRIVERS)) + "\n")
        for d in range(DRIVERS):
            f.write(f"[Driver {d:02d}]\nDescription=Benchmark driver {d}\n"
                    f"Driver=libbench{d:02d}.so\n\n")
    sources_of = {"odbc.ini": [], "user.ini": []}
    for i in range(sources):
        driver = "Missing driver" if i % 10 == 9 else f"Driver {i % DRIVERS:02d}"
        sources_of["user.ini" if i % 2 else "odbc.ini"].append((f"source{i:04d}", driver))
    for name, entries in sources_of.items():
        with open(os.path.join(folder, name), "w") as f:
            if iodbc:
                f.write("[ODBC Data Sources]\n" +
                        "".join(f"{s} = {d}\n" for s, d in entries) + "\n")
            for s, d in entries:
                f.write(f"[{s}]\nDriver={d}\nDatabase=/var/lib/{s}.db\n\n")
    if iodbc:
        return {"ODBCINI": os.path.join(folder, "user.ini"),
                "ODBCINSTINI": os.path.join(folder, "odbcinst.ini"),
                "SYSODBCINI": os.path.join(folder, "odbc.ini"),
                "SYSODBCINSTINI": os.path.join(folder, "odbcinst.ini"), "HOME": folder}
    return {"ODBCSYSINI": folder, "ODBCINI": os.path.join(folder, "user.ini"), "HOME": folder}


def environment(extra):
    env = dict(os.environ)
    env.update(extra)
    return env


def instructions(commands, extra):
    """Instruction counts of the commands, run side by side: a count does not
    depend on what else the machine is doing."""
    processes = [subprocess.Popen(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
        env=environment(extra), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for command in commands]
    counts = []
    for command, process in zip(commands, processes):
        _, err = process.communicate()
        match = re.search(r"Collected : (\d+)", err)
        if not match:
            sys.exit(f"callgrind gave no count for {command}: {err[-500:]}")
        counts.append(int(match.group(1)))
    return counts


def run_once(command, extra):
    """Wall time of one run, in seconds."""
    start = time.perf_counter()
    result = subprocess.run(command, env=environment(extra), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit(f"{command} failed")
    return elapsed


def peak_memory(command, extra):
    """Peak resident memory of one run, in KiB. GNU time measures it from a
    small process of its own; a child forked from this script would count
    the script's pages too."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                       env=environment(extra), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return int(report.read().split()[-1])


def alternate(commands, extra, repeats):
    """Runs the commands in turn, `repeats` rounds, each round starting one
    command further on so that none always follows the same one; the median
    time of each."""
    times = [[] for _ in commands]
    for round in range(repeats):
        for k in range(len(commands)):
            i = (round + k) % len(commands)
            times[i].append(run_once(commands[i], extra))
    return [statistics.median(t) for t in times]


def fake_fixture(folder, best):
    path = os.path.join(folder, "best" if best else "worst")
    with open(path, "w") as f:
        for d in range(1, 512):
            f.write(f"driver\tDriver {d}\t\n")
        driver = "Driver 1" if best else "Not installed"
        for i in range(100000):
            f.write(f"user\tsource{i}\t{driver}\n")
    return {"FAKE_ODBC_FIXTURE": path, "LD_LIBRARY_PATH": FAKE_DIR}


def main():
    quick = "--quick" in sys.argv
    repeats = 5 if quick else 21
    rows = []
    growth = []
    iodbc_rows = []
    with tempfile.TemporaryDirectory() as tmp:
        for sources in SIZES:
            folder = os.path.join(tmp, str(sources))
            os.mkdir(folder)
            extra = write_ini(folder, sources)
            tool_i, bare_i = instructions([[TOOL], [BARE]], extra)
            tool_m, bare_m = peak_memory([TOOL], extra), peak_memory([BARE], extra)
            tool_t, bare_t, odbcinst_t, pyodbc_t = alternate(
                [[TOOL], [BARE], ["odbcinst", "-q", "-s"], [PYODBC_PYTHON, "-c", PYODBC_LISTER]],
                extra, repeats if sources < 500 else max(3, repeats // 2))
            rows.append((sources, tool_i, bare_i, tool_t, bare_t, odbcinst_t, pyodbc_t,
                         tool_m, bare_m))
            growth.append((sources, tool_i, bare_i))

            folder = os.path.join(tmp, f"iodbc{sources}")
            os.mkdir(folder)
            extra = write_ini(folder, sources, iodbc=True)
            tool_i, bare_i = instructions([[TOOL_IODBC], [BARE_IODBC]], extra)
            tool_t, bare_t = alternate([[TOOL_IODBC], [BARE_IODBC]], extra, repeats)
            iodbc_rows.append((sources, tool_i, bare_i, tool_t, bare_t))

        fake = {}
        for best in (True, False):
            extra = fake_fixture(tmp, best)
            tool_t, bare_t = alternate([[TOOL], [BARE]], extra, 3 if quick else 7)
            fake[best] = (tool_t, bare_t)

    print(f"pelquin benchmark, {datetime.date.today()}, {os.cpu_count()} cores\n")
    print("| data sources | tool / bare, instructions | tool / bare, time | "
          "tool / odbcinst -q -s, time | tool / pyodbc, time | tool ms | peak KiB tool / bare |")
    print("|---:|---:|---:|---:|---:|---:|---:|")
    for (n, ti, bi, tt, bt, ot, pt, tm, bm) in rows:
        print(f"| {n} | {ti / bi:.4f} ({ti:,} / {bi:,}) | {tt / bt:.2f} | {tt / ot:.2f} | "
              f"{tt / pt:.3f} | {tt * 1000:.2f} | {tm} / {bm} |")
    print()
    print("| unixODBC, growth | tool instructions | per data source added | "
          "bare calls / tool, instructions |")
    print("|---:|---:|---:|---:|")
    previous = None
    for (n, ti, bi) in growth:
        per = f"{(ti - previous[1]) / (n - previous[0]):,.0f}" if previous else "-"
        print(f"| {n} | {ti:,} | {per} | {bi / ti:.1%} |")
        previous = (n, ti)
    print()
    print("| iODBC, data sources | tool / bare, instructions | tool / bare, time | tool ms | "
          "tool instructions per data source added |")
    print("|---:|---:|---:|---:|---:|")
    previous = None
    for (n, ti, bi, tt, bt) in iodbc_rows:
        per = f"{(ti - previous[1]) / (n - previous[0]):,.0f}" if previous else "-"
        print(f"| {n} | {ti / bi:.4f} ({ti:,} / {bi:,}) | {tt / bt:.2f} | {tt * 1000:.2f} | "
              f"{per} |")
        previous = (n, ti)
    print()
    print("| fake driver manager, 100,000 data sources, 511 drivers | tool, ns per source | "
          "fake driver manager alone, ns per source | the tool's own, ns per source |")
    print("|---|---:|---:|---:|")
    for best, label in ((True, "best: every source matches the first driver"),
                        (False, "worst: no source matches")):
        tool_t, bare_t = fake[best]
        print(f"| {label} | {tool_t / 1e5 * 1e9:.0f} | {bare_t / 1e5 * 1e9:.0f} | "
              f"{(tool_t - bare_t) / 1e5 * 1e9:.0f} |")


if __name__ == "__main__":
    main()
