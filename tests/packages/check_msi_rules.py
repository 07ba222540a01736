#!/usr/bin/env python3
"""Checks a Windows installer's tables against those of Windows Installer's
consistency rules (the validation's ICEs) that bear on what
packaging/msi/build.sh makes, and prints each breach with its rule:

    check_msi_rules.py MSI...

Kept: ICE80 (64-bit components and folders against the package's
platform), ICE18 (a component without a key path has its folder in
CreateFolder), ICE30 (no two components install a file of one name into one
folder), ICE68 (an immediate custom action carries no option of a deferred
one), ICE27 (the order of the standard actions of InstallExecuteSequence),
and two rules of the tables' own documentation: a per-machine package
writes the machine's environment (the Environment table's "*"), and the
properties a feature condition reads are set before CostFinalize, which
evaluates it. Left out, because our tables have nothing they look at:
ICE38, ICE43, ICE57 and ICE64 (components and folders in the user's
profile, per-user registry entries), ICE09 (files in the system folders)
and ICE99 (folders named as public properties). The last rule here fails
on any folder outside Program Files, so that those come back into view
the day a folder of that kind is added."""
import os
import re
import subprocess
import sys

FOLDERS_64 = {"ProgramFiles64Folder", "CommonFiles64Folder", "System64Folder"}
FOLDERS_32 = {"ProgramFilesFolder", "CommonFilesFolder", "SystemFolder"}
# The folders that the rules above cover: one under any other (the user's
# profile, the system folders) brings rules that this does not check.
PROGRAM_FILES = {"ProgramFilesFolder", "ProgramFiles64Folder"}
# ICE27's order, for the actions our packages hold: the costing, then the
# script between InstallInitialize and InstallFinalize, where every action
# that changes the machine belongs.
COSTING = ["CostInitialize", "FileCost", "CostFinalize", "InstallValidate", "InstallInitialize"]
SCRIPT = {"ProcessComponents", "UnpublishFeatures", "RemoveEnvironmentStrings", "RemoveFiles",
          "RemoveFolders", "CreateFolders", "InstallFiles", "WriteEnvironmentStrings",
          "RegisterUser", "RegisterProduct", "PublishFeatures", "PublishProduct"}
# Custom action type bits.
IN_SCRIPT, ROLLBACK, COMMIT, NO_IMPERSONATE = 0x400, 0x100, 0x200, 0x800


class Unreadable(Exception):
    """The package, or one of its tables, could not be read: no rule can
    be checked on what was not read."""


def run_msiinfo(*args):
    """msiinfo's output for ACTION MSI [TABLE]."""
    run = subprocess.run(["msiinfo", *args], capture_output=True, text=True,
                         env=dict(os.environ, LC_ALL="C"))
    if run.returncode != 0:
        raise Unreadable(f"msiinfo {' '.join(args[:1] + args[2:])} failed with status "
                         f"{run.returncode}: {' '.join(run.stderr.split())}")
    return run.stdout


TABLES = {}


def table(msi, name):
    """The rows of a table as dicts by column name; no rows where the
    package has no such table, as its list of tables says."""
    if msi not in TABLES:
        TABLES[msi] = set(run_msiinfo("tables", msi).replace("\r", "").split())
    if name not in TABLES[msi]:
        return []
    lines = run_msiinfo("export", msi, name).replace("\r", "").split("\n")
    columns = lines[0].split("\t")
    if len(lines) < 3 or not columns[0]:
        raise Unreadable(f"msiinfo export of {name} wrote no table: {lines[0]!r}")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def platform(msi):
    """The platform of the summary's Template: Intel, x64, ..."""
    match = re.search(r"^Template: ([^;]*);", run_msiinfo("suminfo", msi), re.M)
    if not match:
        raise Unreadable("the summary information holds no Template")
    return match.group(1)


def breaches(msi):
    found = []
    is_64 = platform(msi) in ("x64", "Arm64", "Intel64")
    directories = {row["Directory"]: row["Directory_Parent"] for row in table(msi, "Directory")}

    def chain(directory):
        """The folder and those above it, up to the root."""
        seen = []
        while directory and directory not in seen:
            seen.append(directory)
            directory = directories.get(directory, "")
        return seen

    components = table(msi, "Component")
    for component in components:
        name, folders = component["Component"], chain(component["Directory_"])
        bits_64 = int(component["Attributes"] or 0) & 256
        if bits_64 and not is_64:
            found.append(f"ICE80: component {name} is 64-bit (Attributes 256) in a 32-bit package")
        if is_64 and FOLDERS_64 & set(folders) and not bits_64:
            found.append(f"ICE80: component {name} is 32-bit in a 64-bit folder")
        if bits_64 and FOLDERS_32 & set(folders):
            found.append(f"ICE80: component {name} is 64-bit in a 32-bit folder")
        if not component["KeyPath"]:
            created = {(row["Directory_"], row["Component_"]) for row in table(msi, "CreateFolder")}
            if (component["Directory_"], name) not in created:
                found.append(f"ICE18: component {name} has no key path, and its folder "
                             f"{component['Directory_']} is not in CreateFolder for it")
    if not is_64:
        for directory in directories:
            if FOLDERS_64 & set(chain(directory)):
                found.append(f"ICE80: folder {directory} is in a 64-bit folder of a 32-bit package")
        for locator in table(msi, "RegLocator"):
            if int(locator["Type"] or 0) & 16:
                found.append(f"ICE80: RegLocator {locator['Signature_']} searches the 64-bit "
                             "registry in a 32-bit package")

    folder_of = {row["Component"]: row["Directory_"] for row in components}
    installed = {}
    for row in table(msi, "File"):
        folder = folder_of.get(row["Component_"], "")
        for file_name in row["FileName"].split("|"):
            other = installed.setdefault((folder, file_name.lower()), row["Component_"])
            if other != row["Component_"]:
                found.append(f"ICE30: {file_name} goes into {folder} from both {other} and "
                             f"{row['Component_']}")

    for action in table(msi, "CustomAction"):
        kind = int(action["Type"])
        if not kind & IN_SCRIPT and kind & (ROLLBACK | COMMIT | NO_IMPERSONATE):
            found.append(f"ICE68: custom action {action['Action']} (type {kind}) is immediate "
                         "and carries an option of a deferred one")

    sequence = {row["Action"]: int(row["Sequence"]) for row in table(msi, "InstallExecuteSequence")}
    steps = [step for step in COSTING if step in sequence]
    for before, after in zip(steps, steps[1:]):
        if sequence[before] >= sequence[after]:
            found.append(f"ICE27: {before} comes after {after}")
    start, end = sequence.get("InstallInitialize"), sequence.get("InstallFinalize")
    for action in SCRIPT & sequence.keys():
        if start is None or end is None or not start < sequence[action] < end:
            found.append(f"ICE27: {action} is not between InstallInitialize and InstallFinalize")
    if "RemoveExistingProducts" in sequence:
        at = sequence["RemoveExistingProducts"]
        validate = sequence.get("InstallValidate", at)
        if not (validate < at < (start or at) or (end is not None and at > end)):
            found.append("ICE27: RemoveExistingProducts is neither between InstallValidate and "
                         "InstallInitialize nor after InstallFinalize")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    if properties.get("ALLUSERS") == "1":
        for entry in table(msi, "Environment"):
            if "*" not in entry["Name"]:
                found.append(f"Environment: {entry['Environment']} ({entry['Name']}) writes the "
                             "user's environment from a per-machine package")

    cost_finalize = sequence.get("CostFinalize")
    set_by = {action["Source"]: action["Action"] for action in table(msi, "CustomAction")
              if int(action["Type"]) & 0x3F == 51}
    for condition in table(msi, "Condition"):
        for word in re.findall(r"[A-Za-z_][A-Za-z0-9_.]*", condition["Condition"]):
            action = set_by.get(word)
            if action and (cost_finalize is None or sequence.get(action, cost_finalize) >= cost_finalize):
                found.append(f"Condition: feature {condition['Feature_']} reads {word}, which "
                             f"{action} sets only after CostFinalize evaluates the condition")

    for directory in directories:
        folders = chain(directory)
        if directory != "TARGETDIR" and (folders[-1] != "TARGETDIR" or len(folders) < 2
                                         or folders[-2] not in PROGRAM_FILES):
            found.append(f"rules: folder {directory} is outside Program Files, where rules that "
                         "this does not check apply (ICE09, ICE38, ICE43, ICE57, ICE64)")
    return found


def main():
    status = 0
    for msi in sys.argv[1:]:
        try:
            found = breaches(msi)
        except Unreadable as unreadable:
            found = [f"not read, so no rule checked: {unreadable}"]
        for breach in found:
            print(f"{msi}: {breach}")
        status = status or (1 if found else 0)
    return status


if __name__ == "__main__":
    sys.exit(main())
