// Calls of the runner that a test makes fail on cue. The fault test links
// the runner with -Wl,--wrap=NAME for each call below, so that NAME goes to
// __wrap_NAME in fault_shim.cpp, which fails the armed call and hands every
// other to the C library; the case table links the runner as it is.
#ifndef PELQUIN_TESTS_FAULT_SHIM_H
#define PELQUIN_TESTS_FAULT_SHIM_H

#include <string>

// Fails the call named `call` once `skip` calls of that name have passed:
// that one alone, or with `every`, each one after it too. It returns -1 (a
// null pointer, for those that return one) with errno set to `error`.
// Armed before a fork, it holds in the child as well.
void armFault(const char* call, int skip, int error, bool every = false);
void disarmFaults();

// The calls that reached for a process other than a child of its own:
// kill or waitpid with a number of 0 or below, which stand for a process
// group or for every child or process. Such a kill never reaches the
// system, since kill(-1) as root would end every process of the machine;
// such a waitpid is asked without waiting, and once a kill was refused, it
// finds no child. How many, and each kind once ("waitpid(-1) kill(-1, 9)").
int strayProcessCalls();
std::string strayProcessCallNames();

// geteuid answers 0, as it does for root.
void pretendRoot();

#endif
