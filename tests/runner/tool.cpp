#include "tool.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "stop.h"

namespace {

std::string env(const char* name, const char* fallback = "") {
    const char* value = getenv(name);
    return value ? value : fallback;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// A whole number of digits alone, no sign, space or suffix, of at most nine
// digits; -1 for any other text.
int wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 9)
        return -1;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The build under test is described by a file of key=value lines, named by
// PELQUIN_TARGET. A key that is not known, a line that is no key=value, or a
// value that its key does not take ends the run: a mistyped description
// would otherwise test less in silence.
Target readTarget() {
    static const char* const known[] = {
        "program",      "fake_wine_prefix", "fake_library_dir", "launcher",       "windows",
        "word_bits",    "fail_malloc",      "wine_prefix",      "stdbuf_preload", "driver_manager",
        "memcheck",     "emulated",         "model_cases",      "ini_registry",   "lacking_prefix",
        "old_kernel32", "emulator_root"};
    auto fail = [](const std::string& why) {
        stop("the build under test (PELQUIN_TARGET=" + env("PELQUIN_TARGET") + "): " + why);
    };
    std::ifstream in(env("PELQUIN_TARGET"));
    if (!in)
        fail("cannot be read");
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        size_t equals = line.find('=');
        if (line.empty())
            continue;
        if (equals == std::string::npos)
            fail("a line is no key=value: " + line);
        std::string key = line.substr(0, equals);
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            fail("no such key: " + key);
        values[key] = line.substr(equals + 1);
    }
    for (const char* required : {"program", "word_bits"})
        if (values[required].empty())
            fail(std::string("no ") + required);
    // A switch is 1 or 0; one that is not there is off.
    auto on = [&](const char* key) {
        auto found = values.find(key);
        if (found == values.end())
            return false;
        if (found->second != "1" && found->second != "0")
            fail(std::string(key) + "=" + found->second + ": takes 1 or 0");
        return found->second == "1";
    };
    Target t;
    t.program = values["program"];
    t.fakeLibraryDirectory = values["fake_library_dir"];
    t.launcher = words(values["launcher"]);
    t.windows = on("windows");
    t.wordBits = wholeNumber(values["word_bits"]);
    if (t.wordBits != 32 && t.wordBits != 64)
        fail("word_bits=" + values["word_bits"] + ": takes 32 or 64");
    t.failMalloc = values["fail_malloc"];
    t.winePrefix = values["wine_prefix"];
    t.fakePrefix = values["fake_wine_prefix"];
    t.lackingPrefix = values["lacking_prefix"];
    t.oldKernel32 = values["old_kernel32"] == "1";
    t.iniRegistry = values["ini_registry"];
    t.stdbufPreload = values["stdbuf_preload"];
    t.iodbc = values["driver_manager"] == "iODBC";
    t.memcheck = on("memcheck");
    t.emulated = on("emulated");
    t.emulatorRoot = values["emulator_root"];
    if (!t.emulatorRoot.empty() && !t.emulated)
        fail("emulator_root=" + t.emulatorRoot + " without emulated=1");
    if (values.count("model_cases")) {
        t.modelCases = wholeNumber(values["model_cases"]);
        if (t.modelCases <= 0)
            fail("model_cases=" + values["model_cases"] + ": takes a whole number above 0");
    }
    return t;
}

// Another account cannot be counted on to reach the build tree (a clone in
// a home of mode 0700, say), so it runs a copy of the program in a folder of
// the tests' own.
std::string reachableCopy(const std::string& program) {
    static TempDir dir(true);
    static std::map<std::string, std::string> copies;
    auto found = copies.find(program);
    if (found != copies.end())
        return found->second;
    std::string copy = dir.file(std::to_string(copies.size()) + "-" +
                                std::filesystem::path(program).filename().string());
    std::error_code error;
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error)
        stop("the tests cannot copy " + program + " to " + copy +
             " for another account: " + error.message());
    if (chmod(copy.c_str(), 0755) != 0)
        stop("the tests cannot give " + copy + " the mode 0755: " + strerror(errno));
    return copies[program] = copy;
}

// The emulator's root, a sysroot of the build tree, copied once for another
// account as the program is, every entry readable.
std::string reachableRoot(const std::string& root) {
    static TempDir dir(true);
    static std::string copy;
    if (!copy.empty())
        return copy;
    std::string made = dir.file("root");
    namespace fs = std::filesystem;
    std::error_code error;
    fs::copy(root, made, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        stop("the emulator's root " + root + " cannot be copied to " + made +
             " for another account: " + error.message());
    for (auto it = fs::recursive_directory_iterator(made, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_symlink())
            continue;
        bool runnable = it->is_directory() ||
                        (it->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        mode_t mode = runnable ? 0755 : 0644;
        if (chmod(it->path().c_str(), mode) != 0)
            stop("the tests cannot give " + it->path().string() + " a mode: " + strerror(errno));
    }
    if (error || chmod(made.c_str(), 0755) != 0)
        stop("the tests cannot give the copy " + made + " its modes");
    return copy = made;
}

// Root reads every file whatever its mode; nobody does not. An unprivileged
// run starts as nobody, on a copy of the program that nobody can reach, in
// the copy's folder unless the run names one. Returns the program to start,
// and whether the account changes.
std::string switchAccount(const std::string& program, const RunOptions& options,
                          ProcessRequest* request, bool* switched) {
    unsigned uid = 0, gid = 0;
    *switched = false;
    if (!options.unprivileged || !runsAsOtherAccount())
        return program;
    if (!runnerAccount(&uid, &gid))
        stop("the tests run as root, and an unprivileged run needs the account nobody, "
             "which this system does not have");
    request->argv = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                     "--clear-groups"};
    std::string copy = reachableCopy(program);
    if (request->workingDirectory.empty())
        request->workingDirectory = std::filesystem::path(copy).parent_path().string();
    *switched = true;
    return copy;
}

// Sets the run's variables, with the Wine session's where there is one.
// The host's loader would try a foreign preload on the emulator and say so on
// standard error: under an emulator the loader's variables go to the guest.
void setEnvironment(std::vector<std::pair<std::string, std::string>> env, const RunOptions& options,
                    const std::string& winePrefix, ProcessRequest* request) {
    if (!winePrefix.empty()) {
        env.push_back({"WINEPREFIX", winePrefix});
        env.push_back({"WINEDEBUG", "-all"});
    }
    env.insert(env.end(), options.env.begin(), options.env.end());
    for (const auto& [name, value] : env) {
        if (target().emulated && name.rfind("LD_", 0) == 0)
            request->argv.insert(request->argv.end(), {"-E", name + "=" + value});
        else
            request->setEnv.push_back({name, value});
    }
    // Nothing of the caller's driver manager settings reaches the run.
    request->unsetEnv = {"ODBCSYSINI",     "ODBCINI",           "ODBCINSTINI",  "SYSODBCINI",
                         "SYSODBCINSTINI", "FAKE_ODBC_FIXTURE", "FAKE_ODBC_LOG"};
}

// The tool's first act is its title on standard error, so a run that wrote
// nothing there and failed never reached it: Wine, under load, now and then
// fails to start a program (status 1, no output at all) and starts it the
// next time. Such a launch is tried again; a tool that really writes nothing
// fails each time.
ProcessResult runRetryingWineStart(const ProcessRequest& request) {
    ProcessResult result = runProcess(request);
    for (int retry = 0;
         retry < 2 && target().windows && !request.terminal && request.err == OutputMode::Capture &&
         result.err.empty() && result.exitCode != 0 && !result.timedOut;
         ++retry)
        result = runProcess(request);
    return result;
}

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options,
                         std::vector<std::pair<std::string, std::string>> env,
                         const std::string& winePrefix = target().winePrefix) {
    ProcessRequest request;
    request.workingDirectory = options.workingDirectory;
    request.out = options.out;
    request.err = options.err;
    request.closedInput = options.closedInput;
    request.terminal = options.terminal;
    bool switched = false;
    std::string path = switchAccount(options.program.empty() ? program : options.program, options,
                                     &request, &switched);
    request.argv.insert(request.argv.end(), target().launcher.begin(), target().launcher.end());
    if (!target().emulatorRoot.empty())
        request.argv.insert(
            request.argv.end(),
            {"-L", switched ? reachableRoot(target().emulatorRoot) : target().emulatorRoot});
    setEnvironment(std::move(env), options,
                   options.winePrefix.empty() ? winePrefix : options.winePrefix, &request);
    request.argv.push_back(path);
    request.argv.insert(request.argv.end(), args.begin(), args.end());
    return runRetryingWineStart(request);
}

} // namespace

const char* const usageText = "pelquin [-b] [-s|u]\n"
                              "  -b - brief mode, data source name without driver name\n"
                              "  -s - show system data sources only\n"
                              "  -u - show user data sources only\n";

const Target& target() {
    static const Target t = readTarget();
    return t;
}

std::string withCarriageReturns(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

std::string lineEnds(const std::string& text) {
    return target().windows ? withCarriageReturns(text) : text;
}

std::string titleNotice() {
    return lineEnds(std::string("pelquin ") + PELQUIN_TEST_VERSION +
                    " - ODBC data sources whose driver is installed, " +
                    (target().wordBits == 32 ? "32 bit:\n" : "64 bit:\n"));
}

std::string programPath(const std::string& hostPath) {
    return target().windows ? "Z:" + hostPath : hostPath;
}

TempDir::TempDir(bool forOtherAccount) {
    // TMPDIR may lie in a folder that only this account can enter.
    std::string base = forOtherAccount && runsAsOtherAccount() ? "/tmp" : env("TMPDIR", "/tmp");
    std::string pattern = base + "/pelquin-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        stop(failed("the tests cannot mkdtemp " + pattern));
    path = pattern;
    keepFolder(path);
    if (forOtherAccount && chmod(path.c_str(), 0755) != 0)
        stop(failed("the tests cannot chmod 0755 " + path));
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    releaseFolder(path);
}

void writeFile(const std::string& path, const std::string& contents) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        stop(failed("the tests cannot open " + path + " to write"));
    for (size_t done = 0; done < contents.size();) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno != EINTR)
            stop(failed("the tests cannot write " + path));
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (fchmod(fd, 0644) != 0)
        stop(failed("the tests cannot fchmod 0644 " + path));
    if (close(fd) != 0)
        stop(failed("the tests cannot close " + path));
}

std::string readFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        stop(failed("the tests cannot open " + path + " to read"));
    std::string contents;
    for (;;) {
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            contents.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            stop(failed("the tests cannot read " + path));
    }
    close(fd);
    return contents;
}

ToolRun runWithFake(const std::string& fixture, const std::vector<std::string>& args,
                    const RunOptions& options) {
    TempDir dir;
    writeFile(dir.file("fixture"), fixture);
    std::vector<std::pair<std::string, std::string>> env = {
        {"FAKE_ODBC_FIXTURE", programPath(dir.file("fixture"))}};
    if (options.callLog)
        env.push_back({"FAKE_ODBC_LOG", programPath(dir.file("log"))});
    if (target().windows)
        env.push_back({"WINEDLLOVERRIDES", "odbc32=n"}); // the fake's prefix, never Wine's own
    else
        env.push_back({"LD_LIBRARY_PATH", target().fakeLibraryDirectory});
    ToolRun run;
    run.process = runProgram(target().program, args, options, env, target().fakePrefix);
    // No log is a driver manager that was never called: the fake fails a
    // log it cannot open.
    std::error_code error;
    bool logged = std::filesystem::exists(dir.file("log"), error);
    if (error)
        stop("the tests cannot look for " + dir.file("log") + ": " + error.message());
    if (logged)
        run.log = readFile(dir.file("log"));
    return run;
}

bool odbc32ReadsRegistry() {
    static const bool reads =
        target().windows && readFile(target().winePrefix + "/odbc32-lists") == "registry\n";
    return reads;
}

namespace {

// Holds the prefix's registry for one run: a lock on a file of the prefix,
// which every test process takes before it writes the ODBC keys.
struct RegistryTurn {
    RegistryTurn() {
        std::string lock = target().winePrefix + "/odbc-registry.lock";
        fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            stop("the tests cannot open the registry lock " + lock + ": " + strerror(errno));
        if (flock(fd, LOCK_EX) != 0)
            stop("the tests cannot take the registry lock " + lock + ": " + strerror(errno));
    }
    ~RegistryTurn() { close(fd); }
    RegistryTurn(const RegistryTurn&) = delete;
    RegistryTurn& operator=(const RegistryTurn&) = delete;
    int fd;
};

// Writes the ini files of a folder into the prefix's registry, leaving its
// ODBC keys holding them alone; an empty folder empties them.
ProcessResult writeRegistry(const std::string& iniFolder) {
    ProcessRequest write;
    write.argv = {"sh", target().iniRegistry, target().winePrefix, iniFolder};
    return runProcess(write);
}

// The ini files written into the registry, and Wine's odbc32 run on it.
// That odbc32 copies unixODBC's lists into the registry as it loads: pointed
// at an empty folder, it has none to copy, and the registry alone counts.
ProcessResult runWithRegistry(const std::string& iniFolder, const std::vector<std::string>& args,
                              const RunOptions& options) {
    TempDir empty;
    std::vector<std::pair<std::string, std::string>> env = {{"ODBCSYSINI", empty.path},
                                                            {"ODBCINI", empty.file("user.ini")},
                                                            {"WINEDLLOVERRIDES", "odbc32=b"}};
    RegistryTurn turn;
    ProcessResult written = writeRegistry(iniFolder);
    if (written.exitCode != 0)
        return written;
    return runProgram(target().program, args, options, env);
}

// The ini files handed to the driver manager that the tool loads, by its own
// variables: for the Windows builds, the host's unixODBC under Wine's odbc32.
ProcessResult runWithIniFiles(const std::string& iniFolder, const std::vector<std::string>& args,
                              const RunOptions& options) {
    std::vector<std::pair<std::string, std::string>> env = {{"ODBCINI", iniFolder + "/user.ini"}};
    if (target().iodbc) {
        env.push_back({"ODBCINSTINI", iniFolder + "/odbcinst.ini"});
        env.push_back({"SYSODBCINI", iniFolder + "/odbc.ini"});
        env.push_back({"SYSODBCINSTINI", iniFolder + "/odbcinst.ini"});
    } else {
        env.push_back({"ODBCSYSINI", iniFolder});
    }
    if (!target().windows)
        env.push_back({"HOME", iniFolder});
    if (target().windows)
        env.push_back({"WINEDLLOVERRIDES", "odbc32=b"});
    return runProgram(target().program, args, options, env);
}

} // namespace

ProcessResult runWithIni(const std::string& iniFolder, const std::vector<std::string>& args,
                         const RunOptions& options) {
    if (odbc32ReadsRegistry())
        return runWithRegistry(iniFolder, args, options);
    return runWithIniFiles(iniFolder, args, options);
}

ProcessResult runWithHostIni(const std::string& iniFolder, const std::vector<std::string>& args,
                             const RunOptions& options) {
    if (!odbc32ReadsRegistry())
        return runWithIniFiles(iniFolder, args, options);
    TempDir none;
    RegistryTurn turn;
    ProcessResult emptied = writeRegistry(none.path);
    if (emptied.exitCode != 0)
        return emptied;
    return runWithIniFiles(iniFolder, args, options);
}

bool runsAsOtherAccount() { return geteuid() == 0; }

bool runnerAccount(unsigned* uid, unsigned* gid) {
    if (!runsAsOtherAccount()) {
        *uid = geteuid(), *gid = getegid();
        return true;
    }
    const passwd* account = getpwnam("nobody");
    if (!account)
        return false;
    *uid = account->pw_uid, *gid = account->pw_gid;
    return true;
}

ProcessResult runTool(const std::vector<std::string>& args, const RunOptions& options) {
    return runProgram(target().program, args, options, {});
}
