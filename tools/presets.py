"""Writes the Linux cross trees' presets of CMakePresets.json from the
targets' table, cmake/linux-targets.txt: for each row but the native one,
TREE (the tree the tests build) and release-TREE (the release's), each a
configure and a build preset, with the row's toolchain file, cmake/TREE.cmake.
The other presets are the file's own, kept as they stand; the cross trees'
follow win64's and release-native's.

    python3 tools/presets.py [--check]

--check writes nothing, and fails naming what is not current: presets that
differ from the table's, or a row without its toolchain file."""

import json
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tools"))
import targets  # noqa: E402

PRESETS = os.path.join(TOP, "CMakePresets.json")
# The presets made here, of this table's rows or of a row now gone.
MADE = re.compile(r"^(linux-|release-linux-)")


def made(rows):
    """The configure and build presets of the cross rows, as (tests,
    release) lists for each kind."""
    tests, release, tests_build, release_build = [], [], [], []
    for row in rows:
        tree, title = row["tree"], row["title"]
        toolchain = "${sourceDir}/cmake/" + tree + ".cmake"
        tests.append({"name": tree, "displayName": f"{title}, cross-built, with {row['deb']}'s unixODBC",
                      "inherits": "development", "toolchainFile": toolchain})
        release.append({"name": "release-" + tree, "displayName": f"Release: {title} and its packages",
                        "inherits": "release", "toolchainFile": toolchain,
                        "binaryDir": "${sourceDir}/build/release/" + tree})
        tests_build.append({"name": tree, "configurePreset": tree})
        release_build.append({"name": "release-" + tree, "configurePreset": "release-" + tree})
    return (tests, release), (tests_build, release_build)


def placed(presets, tests, release):
    """PRESETS without the made ones, with TESTS after win64's and RELEASE
    after release-native's."""
    kept = [preset for preset in presets if not MADE.match(preset["name"])]
    names = [preset["name"] for preset in kept]
    for anchor in ("win64", "release-native"):
        if anchor not in names:
            sys.exit(f"presets.py: {PRESETS} has no {anchor} preset, which the cross trees' follow")
    at = names.index("win64") + 1
    kept[at:at] = tests
    at = [preset["name"] for preset in kept].index("release-native") + 1
    kept[at:at] = release
    return kept


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] not in ([], ["--check"]):
        sys.exit("usage: python3 tools/presets.py [--check]")
    rows = [row for row in targets.rows(every=True) if row["tree"] != "native"]
    missing = [f"cmake/{row['tree']}.cmake" for row in rows
               if not os.path.isfile(os.path.join(TOP, "cmake", row["tree"] + ".cmake"))]
    if missing:
        sys.exit(f"presets.py: no toolchain file {', '.join(missing)} for the row of the targets' table")
    text = open(PRESETS, encoding="utf-8").read()
    presets = json.loads(text)
    configure, build = made(rows)
    presets["configurePresets"] = placed(presets["configurePresets"], *configure)
    presets["buildPresets"] = placed(presets["buildPresets"], *build)
    current = json.dumps(presets, indent=2) + "\n"
    if current == text:
        return
    if check:
        sys.exit("presets.py: CMakePresets.json's Linux cross presets are not the targets' table's:"
                 " run python3 tools/presets.py")
    with open(PRESETS, "w", encoding="utf-8") as out:
        out.write(current)


if __name__ == "__main__":
    main()
