// Runs the built pelquin as a process, on the platform under test, against
// the fake driver manager or the real one, and reads back what it did.
#ifndef PELQUIN_TESTS_TOOL_H
#define PELQUIN_TESTS_TOOL_H

#include <string>
#include <vector>

#include "process.h"

// The build under test, from the environment that CTest gives the tests.
struct Target {
    std::string program;               // the program under test
    std::string fakeLibraryDirectory;  // where the fake libodbc.so.2 lies (Linux)
    std::vector<std::string> launcher; // put before the program, e.g. wine
    bool windows = false;
    int wordBits = 64;
    std::string failMalloc;    // the preload that fails malloc; empty if none
    int modelCases = 3000;     // how many random scenarios the model test runs
    std::string winePrefix;    // the Wine session's prefix, for Windows builds
    std::string fakePrefix;    // the prefix whose system folders hold the fake
    std::string lackingPrefix; // the prefix whose fake lacks SQLFreeHandle
    bool oldKernel32 = false;  // kernel32 lacks SetDefaultDllDirectories
    std::string iniRegistry;   // the script that writes ini files into its registry
    std::string stdbufPreload; // coreutils' libstdbuf.so; empty if none
    bool iodbc = false;        // the real driver manager is iODBC, not unixODBC
    bool memcheck = false;     // every run is under valgrind's memcheck
    bool emulated = false;     // the launcher is qemu-user, itself a host program
    std::string emulatorRoot;  // the emulator's -L folder, a path, when not in the launcher
};

const Target& target();

// The usage text, as the tool writes it for help.
extern const char* const usageText;

// Every "\n" as "\r\n".
std::string withCarriageReturns(const std::string& text);

// "\n" as the program under test writes it.
std::string lineEnds(const std::string& text);

// The title notice the target writes first on every run.
std::string titleNotice();

// The path as the program under test sees a host path.
std::string programPath(const std::string& hostPath);

// A folder of its own for one test, removed with it. A folder for another
// account is made where every account can reach it, with mode 0755.
struct TempDir {
    explicit TempDir(bool forOtherAccount = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Writes the file with mode 0644, whatever the umask.
void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);

struct ToolRun {
    ProcessResult process;
    std::string log; // the fake driver manager's call log
};

struct RunOptions {
    OutputMode out = OutputMode::Capture;
    OutputMode err = OutputMode::Capture;
    bool closedInput = false; // descriptor 0 closed, as with <&-
    std::string workingDirectory;
    std::vector<std::pair<std::string, std::string>> env;
    bool callLog = true;
    bool terminal = false;     // all three streams on one pseudo-terminal
    bool unprivileged = false; // run as nobody when the tests run as root
    std::string program;       // a copy of the program to run in its place
    std::string winePrefix;    // the prefix to run in, in place of the run's own
};

// Whether an unprivileged run goes to another account: the tests run as
// root, and the tool as nobody.
bool runsAsOtherAccount();

// The account of an unprivileged run: nobody as root, otherwise the tests'
// own. Returns false when it cannot be looked up.
bool runnerAccount(unsigned* uid, unsigned* gid);

// Runs the tool against the fake driver manager with the given fixture.
ToolRun runWithFake(const std::string& fixture, const std::vector<std::string>& args,
                    const RunOptions& options = {});

// Whether Wine's own odbc32 reads the registry, rather than handing every
// call to the host's unixODBC: what the Wine session's start found.
bool odbc32ReadsRegistry();

// Runs the tool against the real driver manager with ini files of a folder:
// odbcinst.ini, odbc.ini (system) and user.ini (user), each driver manager
// told of them by its own variables. Where Wine's odbc32 reads the registry,
// the files are written into both views of the prefix's registry, and the
// runs that do so take turns.
ProcessResult runWithIni(const std::string& iniFolder, const std::vector<std::string>& args,
                         const RunOptions& options = {});

// Runs the tool with the same ini files left to the host's driver manager
// alone, even where Wine's odbc32 reads the registry: that one loads the
// host's unixODBC too and copies its lists into the registry as it loads, so
// there the prefix's ODBC keys are emptied first and hold only its copies.
ProcessResult runWithHostIni(const std::string& iniFolder, const std::vector<std::string>& args,
                             const RunOptions& options = {});

// Runs the tool with nothing set up but the options' environment.
ProcessResult runTool(const std::vector<std::string>& args, const RunOptions& options = {});

#endif
