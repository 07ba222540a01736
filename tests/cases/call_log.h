// The lines of the fake driver manager's call log, with the numbers that
// pelquin must pass written from sqlext.h's names.
#ifndef PELQUIN_TESTS_CALL_LOG_H
#define PELQUIN_TESTS_CALL_LOG_H

#include <sql.h>
#include <sqlext.h>

#include <string>

inline std::string number(long value) { return std::to_string(value); }

// The length pelquin gives each 256-byte buffer.
const std::string textLengths = " 255 255\n";

const std::string allocCall = "SQLAllocHandle " + number(SQL_HANDLE_ENV) + " null\n";
const std::string versionCall =
    "SQLSetEnvAttr env " + number(SQL_ATTR_ODBC_VERSION) + " " + number(SQL_OV_ODBC3) + " 0\n";
const std::string freeCall = "SQLFreeHandle " + number(SQL_HANDLE_ENV) + " env\n";

inline std::string driversCall(int direction) {
    return "SQLDrivers env " + number(direction) + textLengths;
}

inline std::string sourcesCall(int direction) {
    return "SQLDataSources env " + number(direction) + textLengths;
}

#endif
