// The one place where the platform comes in: the driver manager's ANSI
// interface and the three Windows text functions. Everything else in the tool
// includes this header and is the same on every platform.
#ifndef PELQUIN_ODBC_SEAM_H
#define PELQUIN_ODBC_SEAM_H

#ifdef _WIN32
#include <windows.h>
#else
#include "platform_text.h"
#endif

#include <sql.h>
#include <sqlext.h>

// The one success test for every ODBC result: SQL_SUCCESS or
// SQL_SUCCESS_WITH_INFO. A text cut short by the driver manager succeeds.
inline bool odbcSucceeded(SQLRETURN result) { return SQL_SUCCEEDED(result); }

#endif
