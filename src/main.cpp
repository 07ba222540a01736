// pelquin: lists the ODBC data sources whose driver is installed for the
// word size of this build.
#include <stdio.h>
#ifndef _WIN32
#include <fcntl.h>
#endif

#include "exit_status.h"
#include "listing.h"
#include "messages.h"
#include "options.h"

namespace {

// A standard descriptor closed at start would be taken by the next file
// opened, the driver manager's: the listing would land in that file, or its
// messages. Each closed one is held by /dev/null opened for reading (the
// lowest free number is the one closed), so that a write to it fails and is
// reported as for any other lost output. Windows hands out no such numbers.
void holdClosedStandardDescriptors() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDONLY);
#endif
}

// A run that lost a line on standard output is no success.
int checkDelivered(int status) {
    if (status == statusSuccess && (fflush(stdout) != 0 || ferror(stdout))) {
        fputs(outputNotWrittenMessage, stderr);
        return statusNotDelivered;
    }
    return status;
}

} // namespace

int main(int argc, char* argv[], char* /*environment*/[]) {
    holdClosedStandardDescriptors();
    fputs(titleNotice, stderr);
    fputs(titleWordSize, stderr);

    ListOptions options;
    switch (scanArguments(argc, argv, &options, stdout)) {
    case ScanResult::Help:
        printUsage();
        return checkDelivered(statusSuccess);
    case ScanResult::BadArgument:
        return statusBadArgument;
    case ScanResult::List:
        break;
    }
    return checkDelivered(listDataSources(options));
}
