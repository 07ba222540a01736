// A driver manager of the tests' own: the five calls pelquin makes, answered
// from a fixture file, each call written to a log. It stands in for the real
// one where that cannot be made to fail on cue or hold more than 511 drivers.
//
// FAKE_ODBC_FIXTURE names the fixture, one entry a line, fields split by tabs:
//   alloc RC [handle] | version RC     the result of SQLAllocHandle / SQLSetEnvAttr;
//                                      with "handle", a failed allocation still
//                                      writes a handle that is not null
//   driver DESCRIPTION ATTRIBUTES      an installed driver
//   user NAME DRIVER | system NAME DRIVER   a data source
//   result FUNCTION CALL RC            call number CALL (from 1) of SQLDrivers or
//                                      SQLDataSources returns RC; with 0 or 1 the
//                                      entry is delivered as usual, otherwise nothing
//   overfill                           a text that does not fit fills the whole
//                                      length without a NUL and the call returns
//                                      SQL_SUCCESS, as iODBC does
//   load NAME                          (Windows) loads the DLL NAME as a driver
//                                      would, by LoadLibraryW, as the first call
//                                      starts, and logs "load NAME PATH" with the
//                                      path of what was loaded, or "load NAME none";
//                                      pelquin-probe.dll, which the fake imports,
//                                      is the one already loaded
// A line of any other kind ends the process with status 3, and so does a
// fixture that is not named or cannot be read.
// FAKE_ODBC_LOG, when set, names the log: one line a call with its arguments;
// a log that cannot be opened ends the process with status 3.
// Built with FAKE_ODBC_WITHOUT_FREE_HANDLE, it lacks SQLFreeHandle; with
// FAKE_ODBC_IMPORTS_PROBE (Windows), it imports pelquin-probe.dll, a DLL of
// its own, as Windows' odbc32.dll imports some.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <errno.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "odbc_text.h"

#ifdef _WIN32
#define FAKE_EXPORT __declspec(dllexport)
#ifdef FAKE_ODBC_IMPORTS_PROBE
extern "C" __declspec(dllimport) int pelquinProbe(void);
#endif
#else
#define FAKE_EXPORT
#endif

namespace {

struct Entry {
    std::string first;  // driver description or data source name
    std::string second; // attribute list or the data source's driver
};

struct ForcedResult {
    std::string function;
    long call;
    SQLRETURN result;
};

struct Fake {
    bool loaded = false;
    FILE* log = nullptr;
    const char* logPath = nullptr;
    SQLRETURN allocResult = SQL_SUCCESS;
    bool handleOnFailure = false;
    bool overfill = false;
    SQLRETURN versionResult = SQL_SUCCESS;
    std::vector<Entry> drivers, userSources, systemSources;
    std::vector<ForcedResult> forced;
    long driverCalls = 0, sourceCalls = 0;
    size_t nextDriver = 0;
    // The walk runs over user sources then system sources, within [next, end).
    size_t nextSource = 0, endSource = 0;
    bool walkStarted = false;
    bool allocated = false, freed = false;
};

Fake fake;
int environmentToken; // its address is the environment handle handed out

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// A fixture or log that the fake could not take would leave it a driver
// manager of nothing, or silent: a case expecting nothing would pass having
// tested nothing.
[[noreturn]] void refuse(const char* what, const char* path) {
    fprintf(stderr, "fake_odbc: cannot %s %s: %s\n", what, path, strerror(errno));
    exit(3);
}

void logCall(const char* format, ...) {
    if (!fake.log)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(fake.log, format, arguments);
    va_end(arguments);
    fputc('\n', fake.log);
    if (fflush(fake.log) != 0)
        refuse("write the log", fake.logPath);
}

#ifdef _WIN32
// A driver, or a DLL of a driver, loaded as the process's search order finds
// it. The fixture and the log are UTF-8.
void loadAsADriverWould(const std::string& name) {
    wchar_t wide[MAX_PATH];
    char path[4 * MAX_PATH] = "none";
    if (MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide, MAX_PATH))
        if (HMODULE module = LoadLibraryW(wide)) {
            DWORD length = GetModuleFileNameW(module, wide, MAX_PATH);
            if (length == 0 || length == MAX_PATH ||
                !WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, nullptr, nullptr))
                strcpy(path, "unnamed");
        }
    logCall("load %s %s", name.c_str(), path);
}
#endif

void load() {
    if (fake.loaded)
        return;
    fake.loaded = true;
#ifdef FAKE_ODBC_IMPORTS_PROBE
    pelquinProbe(); // so that the import stays
#endif
    if ((fake.logPath = getenv("FAKE_ODBC_LOG")) && !(fake.log = fopen(fake.logPath, "wb")))
        refuse("open the log", fake.logPath);
    const char* path = getenv("FAKE_ODBC_FIXTURE");
    if (!path) {
        fprintf(stderr, "fake_odbc: no fixture: FAKE_ODBC_FIXTURE is not set\n");
        exit(3);
    }
    FILE* file = fopen(path, "rb");
    if (!file)
        refuse("open the fixture", path);
    std::string line;
    for (int c; (c = fgetc(file)) != EOF || !line.empty();) {
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        std::vector<std::string> f = split(line);
        line.clear();
        f.resize(4);
        if (f[0] == "alloc") {
            fake.allocResult = static_cast<SQLRETURN>(atoi(f[1].c_str()));
            fake.handleOnFailure = f[2] == "handle";
        } else if (f[0] == "version")
            fake.versionResult = static_cast<SQLRETURN>(atoi(f[1].c_str()));
        else if (f[0] == "driver")
            fake.drivers.push_back({f[1], f[2]});
        else if (f[0] == "user")
            fake.userSources.push_back({f[1], f[2]});
        else if (f[0] == "system")
            fake.systemSources.push_back({f[1], f[2]});
        else if (f[0] == "overfill")
            fake.overfill = true;
#ifdef _WIN32
        else if (f[0] == "load")
            loadAsADriverWould(f[1]);
#endif
        else if (f[0] == "result")
            fake.forced.push_back(
                {f[1], atol(f[2].c_str()), static_cast<SQLRETURN>(atoi(f[3].c_str()))});
        else if (!f[0].empty()) {
            // A mistyped row would otherwise vanish from the case in silence.
            fprintf(stderr, "fake_odbc: the fixture has a line of no known kind: %s\n",
                    f[0].c_str());
            exit(3);
        }
        if (c == EOF)
            break;
    }
    if (ferror(file))
        refuse("read the fixture", path);
    fclose(file);
}

const char* handleName(SQLHANDLE handle) {
    if (handle == SQL_NULL_HANDLE)
        return "null";
    if (handle != &environmentToken)
        return "bad";
    return fake.freed ? "freed" : "env";
}

bool validEnvironment(SQLHANDLE handle) {
    return handle == &environmentToken && fake.allocated && !fake.freed;
}

// The result forced on this call, if any; 0 and 1 still deliver.
bool forcedResult(const char* function, long call, SQLRETURN* result) {
    for (const ForcedResult& f : fake.forced)
        if (f.function == function && f.call == call) {
            *result = f.result;
            return true;
        }
    return false;
}

} // namespace

FAKE_EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    load();
    logCall("SQLAllocHandle %d %s", type, handleName(input));
    if (type != SQL_HANDLE_ENV || !output)
        return SQL_ERROR;
    if (!SQL_SUCCEEDED(fake.allocResult)) {
        // Never allocated, so every later call with it is refused and logged.
        *output = fake.handleOnFailure ? &environmentToken : SQL_NULL_HANDLE;
        return fake.allocResult;
    }
    fake.allocated = true;
    *output = &environmentToken;
    return fake.allocResult;
}

FAKE_EXPORT SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute,
                                            SQLPOINTER value, SQLINTEGER length) {
    load();
    logCall("SQLSetEnvAttr %s %ld %lu %ld", handleName(environment), static_cast<long>(attribute),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(value)),
            static_cast<long>(length));
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    return fake.versionResult;
}

FAKE_EXPORT SQLRETURN SQL_API SQLDrivers(SQLHENV environment, SQLUSMALLINT direction,
                                         SQLCHAR* description, SQLSMALLINT descriptionLength,
                                         SQLSMALLINT* descriptionFull, SQLCHAR* attributes,
                                         SQLSMALLINT attributesLength,
                                         SQLSMALLINT* attributesFull) {
    load();
    logCall("SQLDrivers %s %u %d %d", handleName(environment), direction, descriptionLength,
            attributesLength);
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    SQLRETURN result = SQL_SUCCESS;
    bool forced = forcedResult("SQLDrivers", ++fake.driverCalls, &result);
    if (forced && !SQL_SUCCEEDED(result))
        return result;
    if (direction == SQL_FETCH_FIRST)
        fake.nextDriver = 0;
    else if (direction != SQL_FETCH_NEXT)
        return SQL_ERROR;
    if (fake.nextDriver >= fake.drivers.size())
        return SQL_NO_DATA;
    const Entry& driver = fake.drivers[fake.nextDriver++];
    SQLRETURN delivered =
        deliverTexts(driver.first, description, descriptionLength, descriptionFull, driver.second,
                     attributes, attributesLength, attributesFull, fake.overfill);
    return forced ? result : delivered;
}

FAKE_EXPORT SQLRETURN SQL_API SQLDataSources(SQLHENV environment, SQLUSMALLINT direction,
                                             SQLCHAR* name, SQLSMALLINT nameLength,
                                             SQLSMALLINT* nameFull, SQLCHAR* description,
                                             SQLSMALLINT descriptionLength,
                                             SQLSMALLINT* descriptionFull) {
    load();
    logCall("SQLDataSources %s %u %d %d", handleName(environment), direction, nameLength,
            descriptionLength);
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    SQLRETURN result = SQL_SUCCESS;
    bool forced = forcedResult("SQLDataSources", ++fake.sourceCalls, &result);
    if (forced && !SQL_SUCCEEDED(result))
        return result;
    size_t users = fake.userSources.size();
    size_t all = users + fake.systemSources.size();
    switch (direction) {
    case SQL_FETCH_FIRST:
        fake.nextSource = 0, fake.endSource = all;
        break;
    case SQL_FETCH_FIRST_USER:
        fake.nextSource = 0, fake.endSource = users;
        break;
    case SQL_FETCH_FIRST_SYSTEM:
        fake.nextSource = users, fake.endSource = all;
        break;
    case SQL_FETCH_NEXT:
        if (!fake.walkStarted)
            fake.nextSource = 0, fake.endSource = all;
        break;
    default:
        return SQL_ERROR;
    }
    fake.walkStarted = true;
    if (fake.nextSource >= fake.endSource)
        return SQL_NO_DATA;
    size_t i = fake.nextSource++;
    const Entry& entry = i < users ? fake.userSources[i] : fake.systemSources[i - users];
    SQLRETURN delivered =
        deliverTexts(entry.first, name, nameLength, nameFull, entry.second, description,
                     descriptionLength, descriptionFull, fake.overfill);
    return forced ? result : delivered;
}

#ifndef FAKE_ODBC_WITHOUT_FREE_HANDLE
FAKE_EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    load();
    logCall("SQLFreeHandle %d %s", type, handleName(handle));
    if (type != SQL_HANDLE_ENV || !validEnvironment(handle))
        return SQL_INVALID_HANDLE;
    fake.freed = true;
    return SQL_SUCCESS;
}
#endif
