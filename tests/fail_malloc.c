/* Preloaded by the tests to make malloc fail for one request size, named by
   FAIL_MALLOC_SIZE, so that an exhausted heap can be shown on cue. */
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);

void* malloc(size_t size) {
    static long failSize = -2;
    if (failSize == -2) {
        const char* text = getenv("FAIL_MALLOC_SIZE");
        failSize = text ? atol(text) : -1;
    }
    if ((long)size == failSize) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}
