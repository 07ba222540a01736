/*
 * Stands between the runner and the C library: each wrapper asks one shared fault record whether
 * its call is due to fail, and either returns the failure value with errno set or hands the
 * arguments on to the __real_ function, which the linker's --wrap option binds to the library's
 * own. Process ids of 0 or below are counted and held back before that record is consulted. All
 * state is plain globals, so a fork copies it: a child inherits the armed fault, but what it
 * counts or uses up there does not reach the parent.
 */
#include "fault_shim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

struct Armed {
    char call[32] = "";
    int skip = 0;
    int error = 0;
    bool every = false;
};

Armed armed;
int stray = 0;
bool strayKill = false;
// Like the count and the two flags around it, this lasts for the life of the process; disarmFaults
// resets the armed fault alone.
std::string strayCalls; // each kind once, as "waitpid(-1) kill(-1, 9)"
bool root = false;

void noteStray(const std::string& call) {
    ++stray;
    if (strayCalls.find(call) == std::string::npos)
        strayCalls += (strayCalls.empty() ? "" : " ") + call;
}

// Whether this call of `call` is to fail, with errno set then.
bool fails(const char* call) {
    // An empty name means nothing is armed, since no wrapper asks with an empty one.
    if (strcmp(armed.call, call) != 0)
        return false;
    // With "dup2" armed and skip 1, the first dup2 takes skip to 0 and passes, and the second
    // fails.
    if (armed.skip > 0) {
        --armed.skip;
        return false;
    }
    // A single fault clears its own name, so later calls of that name pass. With every set, the
    // name stays and skip rests at 0, so each later call fails too.
    if (!armed.every)
        armed.call[0] = '\0';
    errno = armed.error;
    return true;
}

} // namespace

void armFault(const char* call, int skip, int error, bool every) {
    // Copies at most 31 characters, so the zero in the last byte stays and the name is always
    // terminated.
    strncpy(armed.call, call, sizeof armed.call - 1);
    armed.skip = skip, armed.error = error, armed.every = every;
}

void disarmFaults() { armed = Armed(); }

int strayProcessCalls() { return stray; }

std::string strayProcessCallNames() { return strayCalls; }

void pretendRoot() { root = true; }

extern "C" {

pid_t __real_fork();
int __real_pipe(int fds[2]);
int __real_dup2(int from, int to);
int __real_open(const char* path, int flags, ...);
pid_t __real_setsid();
int __real_ioctl(int fd, unsigned long request, ...);
int __real_prctl(int option, ...);
int __real_openpty(int* master, int* slave, char* name, const termios* settings,
                   const winsize* size);
int __real_poll(pollfd* fds, nfds_t count, int timeout);
pid_t __real_waitpid(pid_t pid, int* status, int options);
int __real_kill(pid_t pid, int signal);
char* __real_mkdtemp(char* pattern);
int __real_chmod(const char* path, mode_t mode);
int __real_fchmod(int fd, mode_t mode);
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __real_read(int fd, void* data, size_t size);
passwd* __real_getpwnam(const char* name);
uid_t __real_geteuid();

pid_t __wrap_fork() { return fails("fork") ? -1 : __real_fork(); }

int __wrap_pipe(int fds[2]) { return fails("pipe") ? -1 : __real_pipe(fds); }

int __wrap_dup2(int from, int to) { return fails("dup2") ? -1 : __real_dup2(from, to); }

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode is passed along with O_CREAT; fetching an argument the caller did not give would be
    // undefined, so otherwise 0 goes on.
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return fails("open") ? -1 : __real_open(path, flags, mode);
}

pid_t __wrap_setsid() { return fails("setsid") ? -1 : __real_setsid(); }

int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fails("ioctl") ? -1 : __real_ioctl(fd, request, argument);
}

int __wrap_prctl(int option, ...) {
    va_list arguments;
    va_start(arguments, option);
    unsigned long values[4];
    for (unsigned long& value : values)
        value = va_arg(arguments, unsigned long);
    va_end(arguments);
    return fails("prctl") ? -1 : __real_prctl(option, values[0], values[1], values[2], values[3]);
}

int __wrap_openpty(int* master, int* slave, char* name, const termios* settings,
                   const winsize* size) {
    return fails("openpty") ? -1 : __real_openpty(master, slave, name, settings, size);
}

int __wrap_poll(pollfd* fds, nfds_t count, int timeout) {
    return fails("poll") ? -1 : __real_poll(fds, count, timeout);
}

pid_t __wrap_waitpid(pid_t pid, int* status, int options) {
    // Asked as the system would answer, without waiting, until a stray kill
    // was refused: then no child is left to a loop that waits on.
    if (pid <= 0) {
        noteStray("waitpid(" + std::to_string(pid) + ")");
        if (!strayKill)
            return __real_waitpid(pid, status, options | WNOHANG);
        // Set after noteStray, whose string work could change errno.
        errno = ECHILD;
        return -1;
    }
    return fails("waitpid") ? -1 : __real_waitpid(pid, status, options);
}

// Never asks fails, so arming "kill" has no effect: a positive pid always goes through.
int __wrap_kill(pid_t pid, int signal) {
    if (pid <= 0) {
        noteStray("kill(" + std::to_string(pid) + ", " + std::to_string(signal) + ")");
        strayKill = true;
        errno = EPERM;
        return -1;
    }
    return __real_kill(pid, signal);
}

char* __wrap_mkdtemp(char* pattern) { return fails("mkdtemp") ? nullptr : __real_mkdtemp(pattern); }

int __wrap_chmod(const char* path, mode_t mode) {
    return fails("chmod") ? -1 : __real_chmod(path, mode);
}

int __wrap_fchmod(int fd, mode_t mode) { return fails("fchmod") ? -1 : __real_fchmod(fd, mode); }

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    return fails("write") ? -1 : __real_write(fd, data, size);
}

ssize_t __wrap_read(int fd, void* data, size_t size) {
    return fails("read") ? -1 : __real_read(fd, data, size);
}

// Armed with error 0, this gives a null pointer and errno 0, which is how getpwnam reports that
// there is no such account.
passwd* __wrap_getpwnam(const char* name) {
    return fails("getpwnam") ? nullptr : __real_getpwnam(name);
}

// geteuid has no failure to return, so a flag of its own changes the answer.
uid_t __wrap_geteuid() { return root ? 0 : __real_geteuid(); }

} // extern "C"
