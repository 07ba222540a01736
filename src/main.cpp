// pelquin: lists the ODBC data sources whose driver is installed for the
// word size of this build.
#include <stdio.h>

#include "exit_status.h"
#include "listing.h"
#include "messages.h"
#include "odbc_seam.h"
#include "options.h"

namespace {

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
