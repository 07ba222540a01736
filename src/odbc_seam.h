// The one place where the platform comes in: the driver manager's ANSI
// interface, the three Windows text functions and the standard descriptors.
// The entry and the listing include this header, and the command line's scan
// needs none of it: all three are the same on every platform. On Windows the
// driver manager's calls are defined in odbc_seam_windows.cpp, which loads
// odbc32.dll from the system folder.
#ifndef PELQUIN_ODBC_SEAM_H
#define PELQUIN_ODBC_SEAM_H

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>

#include "platform_text.h"
#endif

#include <sql.h>
#include <sqlext.h>

// The one success test for every ODBC result: SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO. A text cut short by the driver manager succeeds.
inline bool odbcSucceeded(SQLRETURN result) { return SQL_SUCCEEDED(result); }

// A standard descriptor closed at start would be taken by the next file
// opened, the driver manager's: the listing would land in that file, or its
// messages. Each closed one is held by /dev/null opened for reading (the
// lowest free number is the one closed), so that a write to it fails and is
// reported as for any other lost output. Windows hands out no such numbers.
inline void holdClosedStandardDescriptors() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDONLY);
#endif
}

#endif
