// A driver manager of the tests' own for Windows: the five calls pelquin
// makes, answered from the registry as the ODBC documentation lays it out,
// so that a test sees what each word size's view of the registry holds.
// Built as odbc32.dll by each cross compiler.
//
// The installed drivers are the values of
// HKLM\SOFTWARE\ODBC\ODBCINST.INI\ODBC Drivers whose data is "Installed",
// in the order the registry gives them; a driver's attributes are the values
// of its own key there. The data sources are the values of
// SOFTWARE\ODBC\ODBC.INI\ODBC Data Sources, each a name with its driver's
// description: user ones under HKEY_CURRENT_USER, system ones under
// HKEY_LOCAL_MACHINE. The documentation gives no order; this one gives the
// user data sources first, then the system ones, each in the order the
// registry gives them.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string.h>

#include <string>

#include "odbc_text.h"

namespace {

const char* const driversKey = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
const char* const driverKeyPrefix = "SOFTWARE\\ODBC\\ODBCINST.INI\\";
const char* const sourcesKey = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";

int environmentToken; // its address is the environment handle handed out
bool allocated = false;

DWORD nextDriver = 0;
HKEY sourceRoot = HKEY_CURRENT_USER; // the key being walked
DWORD nextSource = 0;
bool systemFollows = false; // after the user sources, the system ones

bool validEnvironment(SQLHANDLE handle) { return allocated && handle == &environmentToken; }

// The value at `index` under root\key, with its string data. False past
// the last value or when the key is missing.
bool readValue(HKEY root, const char* key, DWORD index, std::string* name, std::string* data) {
    HKEY opened;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    char nameBuffer[16384], dataBuffer[16384];
    DWORD nameLength = sizeof nameBuffer, dataLength = sizeof dataBuffer - 1, type = 0;
    LONG result = RegEnumValueA(opened, index, nameBuffer, &nameLength, nullptr, &type,
                                reinterpret_cast<BYTE*>(dataBuffer), &dataLength);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS)
        return false;
    dataBuffer[type == REG_SZ ? dataLength : 0] = '\0';
    name->assign(nameBuffer, nameLength);
    *data = dataBuffer;
    return true;
}

// A driver's attributes as SQLDrivers gives them: "name=data" pairs, each
// ended by a NUL.
std::string attributesOf(const std::string& driver) {
    std::string key = driverKeyPrefix + driver, list, name, data;
    for (DWORD i = 0; readValue(HKEY_LOCAL_MACHINE, key.c_str(), i, &name, &data); ++i)
        list += name + "=" + data + '\0';
    return list;
}

} // namespace

extern "C" {

__declspec(dllexport) SQLRETURN SQL_API
    SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (type != SQL_HANDLE_ENV || input != SQL_NULL_HANDLE || !output)
        return SQL_ERROR;
    allocated = true;
    *output = &environmentToken;
    return SQL_SUCCESS;
}

__declspec(dllexport) SQLRETURN SQL_API
    SQLSetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    bool odbc3 = attribute == SQL_ATTR_ODBC_VERSION &&
                 reinterpret_cast<ULONG_PTR>(value) == static_cast<ULONG_PTR>(SQL_OV_ODBC3);
    return odbc3 ? SQL_SUCCESS : SQL_ERROR;
}

__declspec(dllexport) SQLRETURN SQL_API
    SQLDrivers(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* description,
               SQLSMALLINT descriptionLength, SQLSMALLINT* descriptionFull, SQLCHAR* attributes,
               SQLSMALLINT attributesLength, SQLSMALLINT* attributesFull) {
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    if (direction == SQL_FETCH_FIRST)
        nextDriver = 0;
    else if (direction != SQL_FETCH_NEXT)
        return SQL_ERROR;
    std::string name, data;
    while (readValue(HKEY_LOCAL_MACHINE, driversKey, nextDriver++, &name, &data))
        if (data == "Installed")
            return deliverTexts(name, description, descriptionLength, descriptionFull,
                                attributesOf(name), attributes, attributesLength, attributesFull);
    return SQL_NO_DATA;
}

__declspec(dllexport) SQLRETURN SQL_API
    SQLDataSources(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* name,
                   SQLSMALLINT nameLength, SQLSMALLINT* nameFull, SQLCHAR* driver,
                   SQLSMALLINT driverLength, SQLSMALLINT* driverFull) {
    if (!validEnvironment(environment))
        return SQL_INVALID_HANDLE;
    switch (direction) {
    case SQL_FETCH_FIRST:
        sourceRoot = HKEY_CURRENT_USER, nextSource = 0, systemFollows = true;
        break;
    case SQL_FETCH_FIRST_USER:
        sourceRoot = HKEY_CURRENT_USER, nextSource = 0, systemFollows = false;
        break;
    case SQL_FETCH_FIRST_SYSTEM:
        sourceRoot = HKEY_LOCAL_MACHINE, nextSource = 0, systemFollows = false;
        break;
    case SQL_FETCH_NEXT:
        break;
    default:
        return SQL_ERROR;
    }
    std::string source, description;
    while (!readValue(sourceRoot, sourcesKey, nextSource, &source, &description)) {
        if (!systemFollows)
            return SQL_NO_DATA;
        sourceRoot = HKEY_LOCAL_MACHINE, nextSource = 0, systemFollows = false;
    }
    ++nextSource;
    return deliverTexts(source, name, nameLength, nameFull, description, driver, driverLength,
                        driverFull);
}

__declspec(dllexport) SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (type != SQL_HANDLE_ENV || !validEnvironment(handle))
        return SQL_INVALID_HANDLE;
    allocated = false;
    return SQL_SUCCESS;
}

} // extern "C"
