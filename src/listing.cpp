#include "listing.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "exit_status.h"
#include "messages.h"
#include "odbc_seam.h"

namespace {

constexpr int textBufferSize = 256;
// One less than the buffer, as the driver manager is told: a text arrives
// with at most 254 characters.
constexpr SQLSMALLINT textLength = textBufferSize - 1;

// Lives until the process ends, with its copies.
DriverTable driverTable;

struct TextBuffers {
    SQLCHAR first[textBufferSize];
    SQLCHAR second[textBufferSize];
    SQLSMALLINT firstLength; // reported by the driver manager, never read
    SQLSMALLINT secondLength;
};

char* text(SQLCHAR* buffer) { return reinterpret_cast<char*>(buffer); }

// A text that does not fit should arrive cut to one less than the length
// given, and terminated. iODBC fills the whole length instead and writes no
// NUL; cutting at the same place gives the same text on every driver manager.
void terminateTexts(TextBuffers* buffers) {
    buffers->first[textLength - 1] = '\0';
    buffers->second[textLength - 1] = '\0';
}

// Returns false when a description could not be copied to the heap.
bool readDrivers(SQLHENV environment, TextBuffers* buffers, DriverTable* table) {
    table->count = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (table->count < DriverTable::slots) {
        SQLRETURN result =
            SQLDrivers(environment, direction, buffers->first, textLength, &buffers->firstLength,
                       buffers->second, textLength, &buffers->secondLength);
        if (!odbcSucceeded(result))
            break;
        terminateTexts(buffers);
        char* copy = static_cast<char*>(malloc(lstrlenA(text(buffers->first)) + 1));
        if (!copy)
            return false;
        lstrcpyA(copy, text(buffers->first));
        table->descriptions[table->count++] = copy;
        direction = SQL_FETCH_NEXT;
    }
    return true;
}

bool isInstalled(const DriverTable& table, const char* description) {
    for (int i = 0; i < table.count; ++i)
        if (lstrcmpiA(table.descriptions[i], description) == 0)
            return true;
    return false;
}

SQLUSMALLINT firstDirection(DataSourceScope scope) {
    switch (scope) {
    case DataSourceScope::User:
        return SQL_FETCH_FIRST_USER;
    case DataSourceScope::System:
        return SQL_FETCH_FIRST_SYSTEM;
    case DataSourceScope::All:
        break;
    }
    return SQL_FETCH_FIRST;
}

void walkDataSources(SQLHENV environment, const ListOptions& options, TextBuffers* buffers,
                     const DriverTable& table) {
    SQLUSMALLINT direction = firstDirection(options.scope);
    for (;;) {
        SQLRETURN result = SQLDataSources(environment, direction, buffers->first, textLength,
                                          &buffers->firstLength, buffers->second, textLength,
                                          &buffers->secondLength);
        if (!odbcSucceeded(result))
            break;
        terminateTexts(buffers);
        const char* name = text(buffers->first);
        const char* driver = text(buffers->second);
        if (isInstalled(table, driver)) {
            if (options.brief)
                printf(briefLineFormat, name);
            else
                printf(fullLineFormat, name, driver);
        }
        direction = SQL_FETCH_NEXT;
    }
}

} // namespace

int listDataSources(const ListOptions& options) {
    SQLHENV environment = SQL_NULL_HENV;
    if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
        fputs(noEnvironmentMessage, stderr);
        return statusNoEnvironment;
    }
    // ODBC passes the version as the value itself in the pointer argument.
    SQLPOINTER version = reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3));
    if (!odbcSucceeded(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, version, 0))) {
        fputs(versionRefusedMessage, stderr);
        SQLFreeHandle(SQL_HANDLE_ENV, environment);
        return statusVersionRefused;
    }
    // Zeroed once, so that nothing of the stack is ever read as a text.
    TextBuffers buffers{};
    int status = statusSuccess;
    if (readDrivers(environment, &buffers, &driverTable)) {
        walkDataSources(environment, options, &buffers, driverTable);
    } else {
        fputs(outOfMemoryMessage, stderr);
        status = statusOutOfMemory;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return status;
}
