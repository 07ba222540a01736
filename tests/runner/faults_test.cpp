// The runner given calls that fail: each ends the case, naming the call and
// why, rather than take a program that never ran, or a file never written,
// for one that wrote nothing; and the runner signals and waits for no
// process but its own child.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_shim.h"
#include "process.h"
#include "tool.h"

namespace {

// Every child of this process still there, ended and reaped: how many.
int reapChildren() {
    int count = 0;
    siginfo_t info;
    while (waitid(P_ALL, 0, &info, WEXITED) == 0)
        ++count;
    return count;
}

struct ProcessFault {
    const char* name;
    const char* call; // the call that fails, or "" for none
    int skip;         // how many calls of it pass first
    bool every;       // it fails from then on, not once
    bool terminal;    // the run is on a pseudo-terminal
    const char* program;
    const char* folder;  // the working folder, or ""
    const char* failure; // how the runner's failure begins
};

const ProcessFault processFaults[] = {
    {"Fork", "fork", 0, false, false, "sh", "", "fork: "},
    {"OutputPipe", "pipe", 0, false, false, "sh", "", "pipe for standard output: "},
    {"ErrorPipe", "pipe", 1, false, false, "sh", "", "pipe for standard error: "},
    {"ReportPipe", "pipe", 2, false, false, "sh", "", "pipe for the child's report: "},
    {"OpenInput", "open", 0, false, false, "sh", "", "open /dev/null for standard input: "},
    {"DupInput", "dup2", 0, false, false, "sh", "", "dup2 onto standard input: "},
    {"DupOutput", "dup2", 1, false, false, "sh", "", "dup2 onto standard output: "},
    {"DupError", "dup2", 2, false, false, "sh", "", "dup2 onto standard error: "},
    {"DeathSignal", "prctl", 0, false, false, "sh", "", "prctl PR_SET_PDEATHSIG: "},
    {"Terminal", "openpty", 0, false, true, "sh", "", "openpty: "},
    {"Session", "setsid", 0, false, true, "sh", "", "setsid: "},
    {"ControllingTerminal", "ioctl", 0, false, true, "sh", "", "ioctl TIOCSCTTY: "},
    {"DupTerminal", "dup2", 0, false, true, "sh", "", "dup2 onto standard input: "},
    {"Poll", "poll", 0, false, false, "sh", "", "poll: "},
    {"Wait", "waitpid", 0, true, false, "sh", "", "waitpid: "},
    {"Folder", "", 0, false, false, "sh", "/nonexistent/folder", "chdir /nonexistent/folder: "},
    {"Program", "", 0, false, false, "/nonexistent/program", "", "execvp /nonexistent/program: "},
};

class RunnerFault : public testing::TestWithParam<ProcessFault> {};

TEST_P(RunnerFault, EndsTheRunNamingTheCall) {
    const ProcessFault& f = GetParam();
    ProcessRequest request;
    request.argv = {f.program, "-c", "echo listed; echo said >&2"};
    request.workingDirectory = f.folder;
    request.terminal = f.terminal;
    request.timeoutSeconds = 10;
    armFault(f.call, f.skip, EAGAIN, f.every);
    ProcessResult result = tryProcess(request);
    disarmFaults();
    EXPECT_EQ(result.failure.rfind(f.failure, 0), 0u) << result.failure;
    EXPECT_EQ(strayProcessCalls(), 0) << strayProcessCallNames();
    // The runner reaped what it started, but for a child it could not wait for.
    EXPECT_EQ(reapChildren(), f.every ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, RunnerFault, testing::ValuesIn(processFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// With a child of the test's own still running, a fork that fails leaves it
// alone: no waitpid or kill for every child, or every process, which would
// wait for it until the deadline and then signal it, and as root every
// process of the machine.
TEST(RunnerFault, ForkFailureLeavesOtherChildrenAlone) {
    pid_t neighbour = fork();
    ASSERT_GE(neighbour, 0) << strerror(errno);
    if (neighbour == 0) {
        execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    ProcessRequest request;
    request.argv = {"sh", "-c", "echo listed"};
    request.timeoutSeconds = 2;
    armFault("fork", 0, EAGAIN);
    ProcessResult result = tryProcess(request);
    disarmFaults();
    EXPECT_EQ(result.failure.rfind("fork: ", 0), 0u) << result.failure;
    EXPECT_EQ(strayProcessCalls(), 0) << strayProcessCallNames();
    EXPECT_EQ(kill(neighbour, 0), 0) << "the neighbour is gone: " << strerror(errno);
    int status = 0;
    EXPECT_EQ(waitpid(neighbour, &status, WNOHANG), 0) << "the neighbour was reaped or signalled";
    kill(neighbour, SIGKILL);
    EXPECT_EQ(waitpid(neighbour, &status, 0), neighbour);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// The checked run, as every case table starts the tool, stops the case.
TEST(RunnerFault, CaseStopsNamingTheCall) {
    ProcessRequest request;
    request.argv = {"sh", "-c", "echo listed"};
    EXPECT_EXIT(
        {
            armFault("fork", 0, EAGAIN);
            runProcess(request);
        },
        testing::ExitedWithCode(2), "the tests cannot run sh: fork: ");
}

// What the runner's files and folders cannot be: each stops the case with
// the reason, rather than write a test's fixture to /fixture, say, or read
// nothing as an empty file.
struct FileFault {
    const char* name;
    const char* call;
    void (*use)(const std::string& folder);
    const char* message;
};

const FileFault fileFaults[] = {
    {"Folder", "mkdtemp", [](const std::string&) { TempDir dir; },
     "the tests cannot mkdtemp .*/pelquin-test-XXXXXX: No space left on device"},
    {"FolderMode", "chmod", [](const std::string&) { TempDir dir(true); },
     "the tests cannot chmod 0755 .*/pelquin-test-.*: No space left on device"},
    {"Create", "open", [](const std::string& folder) { writeFile(folder + "/written", "x"); },
     "the tests cannot open .*/written to write: No space left on device"},
    {"Write", "write", [](const std::string& folder) { writeFile(folder + "/written", "x"); },
     "the tests cannot write .*/written: No space left on device"},
    {"Mode", "fchmod", [](const std::string& folder) { writeFile(folder + "/written", "x"); },
     "the tests cannot fchmod 0644 .*/written: No space left on device"},
    {"Open", "open", [](const std::string& folder) { readFile(folder + "/read"); },
     "the tests cannot open .*/read to read: No space left on device"},
    {"Read", "read", [](const std::string& folder) { readFile(folder + "/read"); },
     "the tests cannot read .*/read: No space left on device"},
};

class FileFaults : public testing::TestWithParam<FileFault> {};

TEST_P(FileFaults, StopTheCase) {
    const FileFault& f = GetParam();
    TempDir dir;
    writeFile(dir.file("read"), "text");
    EXPECT_EXIT(
        {
            armFault(f.call, 0, ENOSPC);
            f.use(dir.path);
        },
        testing::ExitedWithCode(2), f.message);
}

INSTANTIATE_TEST_SUITE_P(Calls, FileFaults, testing::ValuesIn(fileFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that is not there is read as nothing by no one.
TEST(FileFaults, MissingFileStopsTheCase) {
    TempDir dir;
    EXPECT_EXIT(readFile(dir.file("missing")), testing::ExitedWithCode(2),
                "the tests cannot open .*/missing to read: No such file or directory");
}

// As root, an unprivileged run goes to nobody; without that account it
// stops, rather than run the tool as root.
TEST(RunnerFault, NoAccountForUnprivilegedRun) {
    RunOptions options;
    options.unprivileged = true;
    EXPECT_EXIT(
        {
            pretendRoot();
            armFault("getpwnam", 0, 0);
            runTool({"-h"}, options);
        },
        testing::ExitedWithCode(2), "needs the account nobody, which this system does not have");
}

} // namespace
