// The physical limit of pelquin's job: the same ODBC calls (every driver,
// then every data source) with nothing stored, compared or printed.
#include <stdint.h>

#include <sql.h>
#include <sqlext.h>

int main() {
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return 2;
    SQLPOINTER version = reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3));
    if (!SQL_SUCCEEDED(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, version, 0)))
        return 4;
    SQLCHAR first[256], second[256];
    SQLSMALLINT firstLength, secondLength;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        SQLDrivers(environment, direction, first, 255, &firstLength, second, 255, &secondLength)))
        direction = SQL_FETCH_NEXT;
    direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDataSources(environment, direction, first, 255, &firstLength, second,
                                        255, &secondLength)))
        direction = SQL_FETCH_NEXT;
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return 0;
}
