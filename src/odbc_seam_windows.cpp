// The driver manager on Windows, taken from the system folder alone.
// odbc32.dll is not one of Windows' known DLLs: imported, it would be the
// first odbc32.dll found in the program's own folder (a Downloads folder,
// say), whatever a browser dropped there. So the program does not import it:
// the five calls the tool makes are defined here and load it at the first
// call, with every later load of the process kept to the system folder too.
#include <stdio.h>

#include "messages.h"
#include "odbc_seam.h"

namespace {

struct DriverManager {
    bool tried;
    bool loaded;
    decltype(&SQLAllocHandle) allocHandle;
    decltype(&SQLSetEnvAttr) setEnvAttr;
    decltype(&SQLDrivers) drivers;
    decltype(&SQLDataSources) dataSources;
    decltype(&SQLFreeHandle) freeHandle;
};

DriverManager driverManager;

// GetProcAddress hands out one function type for every export.
template <typename Function> bool findFunction(HMODULE module, const char* name, Function* found) {
    *found = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return *found != nullptr;
}

// Returns true when odbc32.dll came from the system folder with the five
// calls; otherwise says so on standard error.
bool loadDriverManager() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE module = LoadLibraryExW(L"odbc32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module && findFunction(module, "SQLAllocHandle", &driverManager.allocHandle) &&
        findFunction(module, "SQLSetEnvAttr", &driverManager.setEnvAttr) &&
        findFunction(module, "SQLDrivers", &driverManager.drivers) &&
        findFunction(module, "SQLDataSources", &driverManager.dataSources) &&
        findFunction(module, "SQLFreeHandle", &driverManager.freeHandle))
        return true;
    fputs(noDriverManagerMessage, stderr);
    return false;
}

// Loaded once, by whichever call comes first (the tool has one thread).
bool driverManagerLoaded() {
    if (!driverManager.tried) {
        driverManager.tried = true;
        driverManager.loaded = loadDriverManager();
    }
    return driverManager.loaded;
}

} // namespace

// Without the driver manager no handle is allocated, so the listing reports
// that as for any refused allocation, and makes no other call.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    return driverManagerLoaded() ? driverManager.allocHandle(type, input, output) : SQL_ERROR;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value,
                                SQLINTEGER length) {
    return driverManagerLoaded() ? driverManager.setEnvAttr(environment, attribute, value, length)
                                 : SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLDrivers(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* description,
                             SQLSMALLINT descriptionMax, SQLSMALLINT* descriptionLength,
                             SQLCHAR* attributes, SQLSMALLINT attributesMax,
                             SQLSMALLINT* attributesLength) {
    return driverManagerLoaded()
               ? driverManager.drivers(environment, direction, description, descriptionMax,
                                       descriptionLength, attributes, attributesMax,
                                       attributesLength)
               : SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLDataSources(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* name,
                                 SQLSMALLINT nameMax, SQLSMALLINT* nameLength, SQLCHAR* description,
                                 SQLSMALLINT descriptionMax, SQLSMALLINT* descriptionLength) {
    return driverManagerLoaded()
               ? driverManager.dataSources(environment, direction, name, nameMax, nameLength,
                                           description, descriptionMax, descriptionLength)
               : SQL_INVALID_HANDLE;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    return driverManagerLoaded() ? driverManager.freeHandle(type, handle) : SQL_INVALID_HANDLE;
}
