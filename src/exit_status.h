// The process exit statuses, the only values the entry returns.
#ifndef PELQUIN_EXIT_STATUS_H
#define PELQUIN_EXIT_STATUS_H

enum ExitStatus {
    statusSuccess = 0,        // help shown, or the listing ran
    statusNotDelivered = 1,   // a line lost on standard output
    statusOutOfMemory = 1,    // the heap ran out while the installed drivers were read
    statusNoEnvironment = 2,  // no ODBC environment handle
    statusVersionRefused = 4, // the driver manager refused ODBC 3
    statusBadArgument = 128,  // a bad option argument and no help option
};

#endif
