// The data source listing and the table of installed drivers behind it.
#ifndef PELQUIN_LISTING_H
#define PELQUIN_LISTING_H

#include "options.h"

// The descriptions of the installed drivers, heap copies in the order the
// driver manager reports them. Built once per run and kept until exit.
struct DriverTable {
    static constexpr int slots = 511;
    char* descriptions[slots];
    int count;
};

// Lists the data sources of options.scope whose driver is installed, on
// standard output. Returns statusSuccess when the listing ran,
// statusNoEnvironment or statusVersionRefused when the ODBC environment
// cannot be had, statusOutOfMemory when a driver description cannot be
// stored.
int listDataSources(const ListOptions& options);

#endif
