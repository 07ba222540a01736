// The driver manager on Windows, taken from the system folder alone.
// odbc32.dll is not one of Windows' known DLLs: imported, it would be the
// first odbc32.dll found in the program's own folder (a Downloads folder,
// say), whatever a browser dropped there. So the program does not import it:
// the five calls the tool makes are defined here and load it at the first
// call, with every later load of the process kept to the system folder too
// (where Windows can: see loadFromSystemFolder).
#include <stdio.h>
#include <string.h>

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

// GetProcAddress hands out one function type for every export. Names the
// call in *missing when the module does not have it.
template <typename Function>
bool findFunction(HMODULE module, const char* name, Function* found, const char** missing) {
    *found = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    if (!*found)
        *missing = name;
    return *found != nullptr;
}

// Windows Vista and 7 have SetDefaultDllDirectories only with the update
// KB2533623: imported, it would keep the program from starting there at all,
// so it is looked up. Without it, odbc32.dll is named by its full path in the
// system folder, so that its own DLLs are looked for there first too, and the
// system folder is made the DLL folder, which takes the current folder out of
// the search order of later loads (an empty one does that on Windows, not on
// Wine). The program's own folder stays first in that order: nothing short
// of the update takes it out. Returns null where odbc32.dll was not loaded,
// with *message set when the DLL folder is why.
HMODULE loadFromSystemFolder(const char** message) {
    BOOL(WINAPI * setDefaultDllDirectories)(DWORD) = nullptr;
    const char* missing = nullptr;
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 &&
        findFunction(kernel32, "SetDefaultDllDirectories", &setDefaultDllDirectories, &missing) &&
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return LoadLibraryExW(L"odbc32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const wchar_t name[] = L"\\odbc32.dll";
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + sizeof name / sizeof name[0] > MAX_PATH)
        return nullptr;
    if (!SetDllDirectoryW(path)) {
        *message = dllFolderRefusedMessage;
        return nullptr;
    }
    memcpy(path + length, name, sizeof name);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Returns true when odbc32.dll came from the system folder with the five
// calls; otherwise says what is wrong on standard error.
bool loadDriverManager() {
    const char* message = noDriverManagerMessage;
    HMODULE module = loadFromSystemFolder(&message);
    if (!module) {
        fputs(message, stderr);
        return false;
    }
    const char* missing = nullptr;
    if (findFunction(module, "SQLAllocHandle", &driverManager.allocHandle, &missing) &&
        findFunction(module, "SQLSetEnvAttr", &driverManager.setEnvAttr, &missing) &&
        findFunction(module, "SQLDrivers", &driverManager.drivers, &missing) &&
        findFunction(module, "SQLDataSources", &driverManager.dataSources, &missing) &&
        findFunction(module, "SQLFreeHandle", &driverManager.freeHandle, &missing))
        return true;
    fprintf(stderr, missingCallFormat, missing);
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
