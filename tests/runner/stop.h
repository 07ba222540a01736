// What the runner does when it cannot do what a test asks: it says why and
// ends the run, taking the test's folders with it.
#ifndef PELQUIN_TESTS_STOP_H
#define PELQUIN_TESTS_STOP_H

#include <string>

// Writes the reason to standard error, removes every folder kept, and ends
// the process with status 2: a test that went on would test less, or
// another thing, in silence.
[[noreturn]] void stop(const std::string& why);

// The folders that a stop removes: exit() destroys none of a test's own.
void keepFolder(const std::string& path);
void releaseFolder(const std::string& path);

// "WHAT: the system's reason", from errno.
std::string failed(const std::string& what);

#endif
