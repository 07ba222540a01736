// Runs a program as a child process and captures what it writes.
#ifndef PELQUIN_TESTS_PROCESS_H
#define PELQUIN_TESTS_PROCESS_H

#include <string>
#include <utility>
#include <vector>

enum class OutputMode {
    Capture,    // a pipe read to the end
    Closed,     // the descriptor is closed, as with >&-
    Full,       // /dev/full: every write fails with ENOSPC
    ClosedPipe, // a pipe whose reader is gone before the first write
    Discard,    // /dev/null
};

struct ProcessRequest {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> setEnv;
    std::vector<std::string> unsetEnv;
    std::string workingDirectory;
    OutputMode out = OutputMode::Capture;
    OutputMode err = OutputMode::Capture;
    bool closedInput = false; // descriptor 0 closed, as with <&-; else /dev/null
    int timeoutSeconds = 120;
    // Standard input, output and error all on one pseudo-terminal, as in a
    // user's shell; `out` and `err` are then not used, and what the terminal
    // shows comes back in ProcessResult::out.
    bool terminal = false;
};

struct ProcessResult {
    std::string out; // or the terminal's screen
    std::string err;
    int exitCode = -1; // -1 unless the process exited
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;
    // The call that the runner could not make, and why ("fork: ..."); empty
    // once the program ran. Nothing else in the result counts then.
    std::string failure;
};

// Runs the program, or says in `failure` why it could not. The runner
// signals and waits for its own child alone, by its number.
ProcessResult tryProcess(const ProcessRequest& request);

// The same, where a failure ends the run saying why (see stop.h): a case
// must not take a program that never ran for one that wrote nothing.
ProcessResult runProcess(const ProcessRequest& request);

#endif
