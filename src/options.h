// The command line: ListOptions and the scan of the arguments into it.
#ifndef PELQUIN_OPTIONS_H
#define PELQUIN_OPTIONS_H

#include <stdio.h>

enum class DataSourceScope { All, User, System };

struct ListOptions {
    bool brief = false;
    DataSourceScope scope = DataSourceScope::All;
};

enum class ScanResult {
    List,        // list with the options scanned
    Help,        // a help option was met: show the usage, nothing else
    BadArgument, // at least one bad option argument and no help option
};

// Scans argv[1..argc-1] into *options. Writes one message to `messages` for
// each bad option argument before the first help option, and nothing else.
ScanResult scanArguments(int argc, const char* const argv[], ListOptions* options, FILE* messages);

// Writes the usage text to standard error.
void printUsage();

#endif
