// How the Windows programs load their driver manager: odbc32.dll from the
// system folder alone, and what the process loads after it (the drivers, and
// their own DLLs, which the fake loads by a bare name as a driver does) kept
// out of the program's own folder and the current folder. Run against each
// Windows build, and against the same program as Windows Vista and 7 run it
// without the update KB2533623, whose kernel32 lacks
// SetDefaultDllDirectories: there the program's own folder stays in the
// search order of later loads, and the current folder does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tool.h"

namespace {

// A host path as Windows names a file there.
std::string windowsPath(const std::string& hostPath) {
    std::string path = programPath(hostPath);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Windows compares paths without letter case.
std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// A file of the fake's prefix's system folder for the program's word size:
// the fake odbc32.dll, or pelquin-probe.dll, a DLL of its own that it imports.
std::string systemFile(const std::string& name) {
    return target().fakePrefix + "/drive_c/windows/" +
           (target().wordBits == 64 ? "system32" : "syswow64") + "/" + name;
}

enum Folder { programFolder, currentFolder };

struct PlantedCase {
    const char* name;
    const char* planted; // a copy of the fake's odbc32.dll or of pelquin-probe.dll
    const char* as;      // the name it is planted under
    Folder folder;
    const char* loaded; // what the fake loads: a bare name, or "*" for the planted one's path
    // Where that comes from: "system" (the system folder's file of that
    // name), "planted" or "none"; the same for the old kernel32 unless given.
    const char* from;
    const char* fromOldKernel32 = nullptr;
};

class PlantedDll : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedDll, IsLoadedFromItsPlaceOnly) {
    const PlantedCase& c = GetParam();
    TempDir dir;
    std::string folders[] = {dir.file("program folder"), dir.file("current folder \xc3\x9f")};
    for (const std::string& folder : folders)
        std::filesystem::create_directory(folder);
    std::string program = folders[programFolder] + "/pelquin.exe";
    std::string planted = folders[c.folder] + "/" + c.as;
    std::filesystem::copy_file(target().program, program);
    std::filesystem::copy_file(systemFile(c.planted), planted);
    std::string loaded = c.loaded == std::string("*") ? programPath(planted) : c.loaded;
    RunOptions options;
    options.program = program;
    options.workingDirectory = folders[currentFolder];
    ToolRun run = runWithFake("load\t" + loaded + "\n", {"-b"}, options);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    std::string from = c.fromOldKernel32 && target().oldKernel32 ? c.fromOldKernel32 : c.from;
    std::string path = from == "system"    ? "c:\\windows\\system32\\" + loaded
                       : from == "planted" ? windowsPath(planted)
                                           : "none";
    std::string logged = run.log.substr(0, run.log.find('\n'));
    EXPECT_EQ(lowerCase(logged), lowerCase("load " + loaded + " " + path)) << run.log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedDll,
    testing::Values(
        // A DLL by a bare name is looked for in the system folder alone; without
        // the update, in the program's folder too.
        PlantedCase{"BesideTheProgram", "pelquin-probe.dll", "pelquin-planted.dll", programFolder,
                    "pelquin-planted.dll", "none", "planted"},
        PlantedCase{"InTheCurrentFolder", "pelquin-probe.dll", "pelquin-planted.dll", currentFolder,
                    "pelquin-planted.dll", "none"},
        // The odbc32.dll in the process is the system folder's, and so is
        // the DLL that it imports.
        PlantedCase{"DriverManagerBesideTheProgram", "odbc32.dll", "odbc32.dll", programFolder,
                    "odbc32.dll", "system"},
        PlantedCase{"DriverManagerInTheCurrentFolder", "odbc32.dll", "odbc32.dll", currentFolder,
                    "odbc32.dll", "system"},
        PlantedCase{"ImportBesideTheProgram", "pelquin-probe.dll", "pelquin-probe.dll",
                    programFolder, "pelquin-probe.dll", "system"},
        PlantedCase{"ImportInTheCurrentFolder", "pelquin-probe.dll", "pelquin-probe.dll",
                    currentFolder, "pelquin-probe.dll", "system"},
        // A driver named by its path is loaded, wherever it lies.
        PlantedCase{"NamedByItsPath", "pelquin-probe.dll", "pelquin-planted.dll", programFolder,
                    "*", "planted"}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return info.param.name; });

// A system folder without odbc32.dll, or with one that lacks a call that
// pelquin makes, or one that cannot be made the DLL folder (without the
// update, where SetDllDirectoryW is called): the program says so, makes no
// call, and ends as without an environment.
enum class SystemDll { None, Lacking, Refused };

struct SystemFolderCase {
    const char* name;
    SystemDll dll;       // the prefix's odbc32.dll: none, the fake without
                         // SQLFreeHandle, or the fake, behind a refused call
    const char* message; // before "could not allocate environment handle"
};

class SystemFolder : public testing::TestWithParam<SystemFolderCase> {};

TEST_P(SystemFolder, SaysWhatIsWrong) {
    const SystemFolderCase& c = GetParam();
    if (c.dll == SystemDll::Refused && !target().oldKernel32)
        GTEST_SKIP() << "with SetDefaultDllDirectories no DLL folder is set";
    TempDir dir;
    RunOptions options;
    options.winePrefix = c.dll == SystemDll::Lacking   ? target().lackingPrefix
                         : c.dll == SystemDll::Refused ? target().fakePrefix
                                                       : target().winePrefix;
    options.env = {{"WINEDLLOVERRIDES", "odbc32=n"},
                   {"FAKE_ODBC_LOG", programPath(dir.file("log"))}};
    if (c.dll == SystemDll::Refused)
        options.env.push_back({"REFUSE_DLL_DIRECTORY", "1"}); // tests/windows/without_update.c
    ProcessResult result = runTool({"-b"}, options);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, titleNotice() + lineEnds(std::string(c.message) +
                                                   "\nERROR: could not allocate environment "
                                                   "handle."));
    EXPECT_FALSE(std::filesystem::exists(dir.file("log"))) << readFile(dir.file("log"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemFolder,
    testing::Values(
        // Under Wine with native DLLs alone and no native odbc32.dll.
        SystemFolderCase{"WithoutDriverManager", SystemDll::None,
                         "ERROR: the driver manager odbc32.dll could not be loaded from the "
                         "system folder"},
        SystemFolderCase{"DriverManagerLacksACall", SystemDll::Lacking,
                         "ERROR: the driver manager odbc32.dll in the system folder lacks "
                         "SQLFreeHandle"},
        SystemFolderCase{"DllFolderRefused", SystemDll::Refused,
                         "ERROR: the system folder could not be made the DLL folder, so the "
                         "driver manager odbc32.dll was not loaded"}),
    [](const testing::TestParamInfo<SystemFolderCase>& info) { return info.param.name; });

// Wine's own odbc32, loaded the same way, lists.
TEST(SystemDriverManager, Lists) {
    TempDir ini;
    writeFile(ini.file("odbcinst.ini"), "[SQLite3]\nDriver=/nonexistent/libsqlite3odbc.so\n");
    writeFile(ini.file("odbc.ini"), "[system]\nDriver=SQLite3\n");
    writeFile(ini.file("user.ini"), "");
    ProcessResult result = runWithIni(ini.path, {});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, lineEnds("system\tSQLite3\n"));
}

} // namespace
