#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct Pipe {
    int read = -1, write = -1;
};

// A closed pipe loses its reader here, before there is a child: closed in
// the parent after the fork, a child that wrote first would fill the pipe and
// exit without the signal.
Pipe makePipe(OutputMode mode) {
    Pipe p;
    if (mode == OutputMode::Capture || mode == OutputMode::ClosedPipe) {
        int fds[2];
        if (pipe(fds) == 0)
            p.read = fds[0], p.write = fds[1];
    }
    if (mode == OutputMode::ClosedPipe && p.read >= 0)
        close(p.read), p.read = -1;
    return p;
}

// In the child: make descriptor `fd` what `mode` asks for.
void setUpStream(int fd, OutputMode mode, const Pipe& p) {
    switch (mode) {
    case OutputMode::Capture:
    case OutputMode::ClosedPipe:
        dup2(p.write, fd);
        break;
    case OutputMode::Closed:
        close(fd);
        break;
    case OutputMode::Full:
    case OutputMode::Discard: {
        int device = open(mode == OutputMode::Full ? "/dev/full" : "/dev/null", O_WRONLY);
        dup2(device, fd);
        close(device);
        break;
    }
    }
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// In the child: the terminal becomes the controlling one and all three
// standard descriptors, as a shell leaves them.
void setUpTerminal(int terminal) {
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(terminal, fd);
    if (terminal > STDERR_FILENO)
        close(terminal);
}

} // namespace

ProcessResult runProcess(const ProcessRequest& request) {
    ProcessResult result;
    Pipe out, err;
    if (request.terminal) {
        // The kernel's default line discipline, which turns "\n" into "\r\n"
        // on the screen as any terminal does.
        if (openpty(&out.read, &out.write, nullptr, nullptr, nullptr) != 0)
            return result;
    } else {
        out = makePipe(request.out), err = makePipe(request.err);
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A program that never ends must not outlive a test that was stopped,
        // even one stopped before the child got here.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(125);
        if (request.terminal) {
            close(out.read);
            setUpTerminal(out.write);
        } else {
            // Standard input first: an open takes the lowest free number,
            // which would be a descriptor that is closed on purpose.
            int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, STDIN_FILENO);
            if (devNull > STDERR_FILENO)
                close(devNull);
            setUpStream(STDOUT_FILENO, request.out, out);
            setUpStream(STDERR_FILENO, request.err, err);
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
            _exit(126);
        for (const auto& name : request.unsetEnv)
            unsetenv(name.c_str());
        for (const auto& [name, value] : request.setEnv)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const auto& a : request.argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    for (int fd : {out.write, err.write})
        if (fd >= 0)
            close(fd);

    // Read until the child has exited and its output is drained; a process it
    // left behind (Wine starts some) may hold the pipes open much longer.
    double deadline = now() + request.timeoutSeconds;
    std::string* sinks[] = {&result.out, &result.err};
    int fds[] = {out.read, err.read};
    int status = 0;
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
        if (ready < 0 && errno != EINTR)
            break;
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
    for (int fd : fds)
        if (fd >= 0)
            close(fd);

    while (!exited) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
        }
        usleep(1000);
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
