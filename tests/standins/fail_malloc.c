/* Preloaded by the tests to exhaust the heap on cue: once the SQLDrivers
   call numbered by FAIL_MALLOC_AFTER_DRIVERS (from 1) has returned, every
   allocation fails, but those made inside the driver manager's own calls.
   So whatever the tool keeps of the drivers it reads from then on cannot be
   stored, whatever its size or the way it is allocated. */
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <sql.h>
#include <sqlext.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);

static int failing;
static long driverCalls;

void* malloc(size_t size) {
    if (failing) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (failing) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
    if (failing) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(pointer, size);
}

/* The driver manager's function of that name; a data pointer from dlsym is
   copied into a function pointer, which ISO C does not convert. */
#define NEXT(pointer, name)                                                                        \
    do {                                                                                           \
        void* found = dlsym(RTLD_NEXT, name);                                                      \
        memcpy(&(pointer), &found, sizeof(pointer));                                               \
    } while (0)

/* SQLDrivers and SQLDataSources take the same arguments. */
typedef SQLRETURN (*ListCall)(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*,
                              SQLSMALLINT, SQLSMALLINT*);
typedef SQLRETURN (*FreeHandleCall)(SQLSMALLINT, SQLHANDLE);

SQLRETURN SQL_API SQLDrivers(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* description,
                             SQLSMALLINT descriptionMax, SQLSMALLINT* descriptionLength,
                             SQLCHAR* attributes, SQLSMALLINT attributesMax,
                             SQLSMALLINT* attributesLength) {
    failing = 0;
    ListCall next;
    NEXT(next, "SQLDrivers");
    SQLRETURN result = next(environment, direction, description, descriptionMax, descriptionLength,
                            attributes, attributesMax, attributesLength);
    const char* from = getenv("FAIL_MALLOC_AFTER_DRIVERS");
    failing = ++driverCalls >= (from ? atol(from) : 1);
    return result;
}

SQLRETURN SQL_API SQLDataSources(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* name,
                                 SQLSMALLINT nameMax, SQLSMALLINT* nameLength, SQLCHAR* description,
                                 SQLSMALLINT descriptionMax, SQLSMALLINT* descriptionLength) {
    failing = 0;
    ListCall next;
    NEXT(next, "SQLDataSources");
    return next(environment, direction, name, nameMax, nameLength, description, descriptionMax,
                descriptionLength);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    failing = 0;
    FreeHandleCall next;
    NEXT(next, "SQLFreeHandle");
    return next(type, handle);
}
