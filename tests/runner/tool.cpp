#include "tool.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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

// The build under test is described by a file of key=value lines, named by
// PELQUIN_TARGET. A key that is not known, or a line that is no key=value,
// ends the run: a mistyped description would otherwise test less in silence.
Target readTarget() {
    static const char* const known[] = {
        "program",        "fake_wine_prefix", "fake_library_dir", "launcher",
        "windows",        "word_bits",        "fail_malloc",      "wine_prefix",
        "stdbuf_preload", "driver_manager",   "memcheck",         "emulated",
        "model_cases",    "ini_registry",     "lacking_prefix",   "old_kernel32"};
    auto fail = [](const std::string& why) {
        fprintf(stderr, "the build under test (PELQUIN_TARGET=%s): %s\n",
                env("PELQUIN_TARGET").c_str(), why.c_str());
        exit(2);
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
    Target t;
    t.program = values["program"];
    t.fakeLibraryDirectory = values["fake_library_dir"];
    t.launcher = words(values["launcher"]);
    t.windows = values["windows"] == "1";
    t.wordBits = atoi(values["word_bits"].c_str());
    t.failMalloc = values["fail_malloc"];
    t.winePrefix = values["wine_prefix"];
    t.fakePrefix = values["fake_wine_prefix"];
    t.lackingPrefix = values["lacking_prefix"];
    t.oldKernel32 = values["old_kernel32"] == "1";
    t.iniRegistry = values["ini_registry"];
    t.stdbufPreload = values["stdbuf_preload"];
    t.iodbc = values["driver_manager"] == "iODBC";
    t.memcheck = values["memcheck"] == "1";
    t.emulated = values["emulated"] == "1";
    if (values.count("model_cases"))
        t.modelCases = atoi(values["model_cases"].c_str());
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
    chmod(copy.c_str(), 0755);
    return copies[program] = copy;
}

// Root reads every file whatever its mode; nobody does not. An unprivileged
// run starts as nobody, on a copy of the program that nobody can reach, in
// the copy's folder unless the run names one. Returns the program to start.
std::string switchAccount(const std::string& program, const RunOptions& options,
                          ProcessRequest* request) {
    unsigned uid = 0, gid = 0;
    if (!options.unprivileged || !runsAsOtherAccount() || !runnerAccount(&uid, &gid))
        return program;
    request->argv = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                     "--clear-groups"};
    std::string copy = reachableCopy(program);
    if (request->workingDirectory.empty())
        request->workingDirectory = std::filesystem::path(copy).parent_path().string();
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
    std::string path =
        switchAccount(options.program.empty() ? program : options.program, options, &request);
    request.argv.insert(request.argv.end(), target().launcher.begin(), target().launcher.end());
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
    path = mkdtemp(pattern.data()) ? pattern : std::string();
    if (forOtherAccount && !path.empty())
        chmod(path.c_str(), 0755);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
    chmod(path.c_str(), 0644);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
    RegistryTurn()
        : fd(open((target().winePrefix + "/odbc-registry.lock").c_str(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~RegistryTurn() {
        if (fd >= 0)
            close(fd);
    }
    RegistryTurn(const RegistryTurn&) = delete;
    RegistryTurn& operator=(const RegistryTurn&) = delete;
    int fd;
};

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
    ProcessRequest write;
    write.argv = {"sh", target().iniRegistry, target().winePrefix, iniFolder};
    ProcessResult written = runProcess(write);
    if (written.exitCode != 0)
        return written;
    return runProgram(target().program, args, options, env);
}

} // namespace

ProcessResult runWithIni(const std::string& iniFolder, const std::vector<std::string>& args,
                         const RunOptions& options) {
    if (odbc32ReadsRegistry())
        return runWithRegistry(iniFolder, args, options);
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
