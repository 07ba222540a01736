#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "stop.h"

namespace {

struct Pipe {
    int read = -1, write = -1;
};

void closeAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

// A closed pipe loses its reader here, before there is a child: closed in
// the parent after the fork, a child that wrote first would fill the pipe and
// exit without the signal. Returns false, with errno, when there is none.
bool makePipe(OutputMode mode, Pipe* p) {
    if (mode != OutputMode::Capture && mode != OutputMode::ClosedPipe)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    p->read = fds[0], p->write = fds[1];
    if (mode == OutputMode::ClosedPipe)
        close(p->read), p->read = -1;
    return true;
}

// In the child, what it could not set up goes to the parent through the
// report pipe, which exec closes: a child that writes there never runs the
// program. The runner is one thread, so the child may format the text.
[[noreturn]] void childFails(int report, const std::string& what) {
    std::string text = failed(what);
    ssize_t ignored = write(report, text.data(), text.size());
    (void)ignored; // the parent sees the status then, and says so
    _exit(125);
}

const char* streamName(int fd) {
    return fd == STDIN_FILENO    ? "standard input"
           : fd == STDOUT_FILENO ? "standard output"
                                 : "standard error";
}

void moveOnto(int from, int fd, int report) {
    if (dup2(from, fd) < 0)
        childFails(report, std::string("dup2 onto ") + streamName(fd));
}

void openOnto(const char* device, int flags, int fd, int report) {
    int opened = open(device, flags);
    if (opened < 0)
        childFails(report, std::string("open ") + device + " for " + streamName(fd));
    moveOnto(opened, fd, report);
    if (opened != fd)
        close(opened);
}

// In the child: make descriptor `fd` what `mode` asks for.
void setUpStream(int fd, OutputMode mode, const Pipe& p, int report) {
    switch (mode) {
    case OutputMode::Capture:
    case OutputMode::ClosedPipe:
        moveOnto(p.write, fd, report);
        break;
    case OutputMode::Closed:
        close(fd);
        break;
    case OutputMode::Full:
        openOnto("/dev/full", O_WRONLY, fd, report);
        break;
    case OutputMode::Discard:
        openOnto("/dev/null", O_WRONLY, fd, report);
        break;
    }
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// In the child: the terminal becomes the controlling one and all three
// standard descriptors, as a shell leaves them.
void setUpTerminal(int terminal, int report) {
    if (setsid() < 0)
        childFails(report, "setsid");
    if (ioctl(terminal, TIOCSCTTY, 0) != 0)
        childFails(report, "ioctl TIOCSCTTY");
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        moveOnto(terminal, fd, report);
    if (terminal > STDERR_FILENO)
        close(terminal);
}

[[noreturn]] void runChild(const ProcessRequest& request, pid_t parent, const Pipe& out,
                           const Pipe& err, int report) {
    // A program that never ends must not outlive a test that was stopped,
    // even one stopped before the child got here.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        childFails(report, "prctl PR_SET_PDEATHSIG");
    if (getppid() != parent)
        _exit(125);
    if (request.terminal) {
        close(out.read);
        setUpTerminal(out.write, report);
    } else {
        // Standard input first: an open takes the lowest free number,
        // which would be a descriptor that is closed on purpose.
        openOnto("/dev/null", O_RDONLY, STDIN_FILENO, report);
        setUpStream(STDOUT_FILENO, request.out, out, report);
        setUpStream(STDERR_FILENO, request.err, err, report);
        for (int fd : {out.read, out.write, err.read, err.write})
            if (fd > STDERR_FILENO)
                close(fd);
        // Last, so that no descriptor set up above takes its number.
        if (request.closedInput)
            close(STDIN_FILENO);
    }
    // A signal blocked or ignored here would stay so in the program.
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
    if (!request.workingDirectory.empty() && chdir(request.workingDirectory.c_str()) != 0)
        childFails(report, "chdir " + request.workingDirectory);
    for (const auto& name : request.unsetEnv)
        unsetenv(name.c_str());
    for (const auto& [name, value] : request.setEnv)
        setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : request.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    childFails(report, "execvp " + request.argv[0]);
}

// The child's report, read until exec or its end closes the pipe: empty
// once the program runs.
std::string readReport(int report) {
    std::string text;
    for (;;) {
        char buffer[512];
        ssize_t n = read(report, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            return text;
        else if (errno != EINTR)
            return failed("read of the child's report");
    }
}

// The report pipe, on numbers above the standard descriptors, which the
// child replaces, and closed on exec. Returns false, with errno, when it
// cannot be made.
bool makeReportPipe(int report[2]) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    report[0] = fcntl(fds[0], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    report[1] = report[0] < 0 ? -1 : fcntl(fds[1], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    closeAll({fds[0], fds[1]});
    if (report[1] >= 0)
        return true;
    closeAll({report[0]});
    errno = saved;
    return false;
}

// Waits for the child alone, by its own number, until it has ended; the
// deadline kills it. Returns false, with errno, when it cannot be waited for.
bool reap(pid_t pid, double deadline, int* status, ProcessResult* result) {
    for (;;) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return false;
        if (now() > deadline && !result->timedOut) {
            result->timedOut = true;
            kill(pid, SIGKILL);
        }
        usleep(1000);
    }
}

} // namespace

ProcessResult tryProcess(const ProcessRequest& request) {
    ProcessResult result;
    Pipe out, err;
    int report[2] = {-1, -1};
    auto fail = [&](const std::string& what) {
        result.failure = failed(what);
        closeAll({out.read, out.write, err.read, err.write, report[0], report[1]});
        return result;
    };
    if (request.terminal) {
        // The kernel's default line discipline, which turns "\n" into "\r\n"
        // on the screen as any terminal does.
        if (openpty(&out.read, &out.write, nullptr, nullptr, nullptr) != 0)
            return fail("openpty");
    } else {
        if (!makePipe(request.out, &out))
            return fail("pipe for standard output");
        if (!makePipe(request.err, &err))
            return fail("pipe for standard error");
    }
    if (!makeReportPipe(report))
        return fail("pipe for the child's report");
    pid_t parent = getpid();
    pid_t pid = fork();
    // No child: nothing to wait for or to signal. The number -1 would
    // mean every child to waitpid, and every process to kill.
    if (pid < 0)
        return fail("fork");
    if (pid == 0) {
        close(report[0]);
        runChild(request, parent, out, err, report[1]);
    }
    closeAll({out.write, err.write, report[1]});
    out.write = err.write = report[1] = -1;
    double deadline = now() + request.timeoutSeconds;
    int status = 0;
    std::string childFailure = readReport(report[0]);
    close(report[0]);
    report[0] = -1;
    if (!childFailure.empty()) {
        closeAll({out.read, err.read});
        if (!reap(pid, deadline, &status, &result))
            childFailure += "; " + failed("waitpid");
        result.failure = childFailure;
        return result;
    }

    // Read until the child has exited and its output is drained; a process it
    // left behind (Wine starts some) may hold the pipes open much longer.
    std::string* sinks[] = {&result.out, &result.err};
    int fds[] = {out.read, err.read};
    bool exited = false;
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd polls[2];
        int count = 0, which[2];
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
                polls[count] = {fds[i], POLLIN, 0}, which[count++] = i;
        if (now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Once the child has exited, a stream still open is read until it
        // has been quiet for a while: Wine's console may still be drawing
        // what the program wrote, and any other holder is given up then.
        int ready = poll(polls, count, exited ? 250 : 50);
        if (ready < 0 && errno != EINTR) {
            result.failure = failed("poll");
            kill(pid, SIGKILL);
            break;
        }
        if (ready == 0 && exited)
            break;
        for (int k = 0; k < count; ++k) {
            if (!(polls[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            ssize_t n = read(polls[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[which[k]]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(polls[k].fd);
                fds[which[k]] = -1;
            }
        }
        if (!exited && waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
    }
    closeAll({fds[0], fds[1]});

    if (!exited && !reap(pid, deadline, &status, &result)) {
        result.failure = failed("waitpid");
        return result;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessResult runProcess(const ProcessRequest& request) {
    ProcessResult result = tryProcess(request);
    if (!result.failure.empty())
        stop("the tests cannot run " + (request.argv.empty() ? "nothing" : request.argv[0]) + ": " +
             result.failure);
    return result;
}
