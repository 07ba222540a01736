/* Reads a program's version information and manifest back the way Windows
   does, and prints them as name=value lines: the fixed file and product
   versions, each string of the English block, and the manifest. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

/* Version data and manifest come by separate routes: the first is copied whole into one heap block
   that the later queries point into, the second is found by loading the program as a data file, so
   that none of its code runs. The block must stay allocated until the last string is printed. An
   absent string or manifest prints nothing and leaves status 0, while failing to get the version
   block ends with 1 before the manifest is looked for. */
static const char* const names[] = {"FileDescription",  "FileVersion",   "InternalName",
                                    "OriginalFilename", "ProductName",   "ProductVersion",
                                    "CompanyName",      "LegalCopyright"};

int main(int argc, char* argv[]) {
    if (argc != 2) {
        fprintf(stderr, "usage: read_resources PROGRAM\n");
        return 2;
    }
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(argv[1], &ignored);
    void* info = size ? malloc(size) : NULL;
    if (!info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        printf("no version information\n");
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (VerQueryValueA(info, "\\", (void**)&fixed, &length) && fixed) {
        /* Each 32-bit half packs two numbers: 1.2 in the upper one arrives as 0x00010002. */
        printf("fixed file version=%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
               (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
               (unsigned)LOWORD(fixed->dwFileVersionLS));
        printf("fixed product version=%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwProductVersionMS),
               (unsigned)LOWORD(fixed->dwProductVersionMS),
               (unsigned)HIWORD(fixed->dwProductVersionLS),
               (unsigned)LOWORD(fixed->dwProductVersionLS));
    }
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        char query[128];
        char* value = NULL;
        /* The block name is hex: language 0409, US English, then code page 04B0, which is 1200,
           Unicode. */
        snprintf(query, sizeof query, "\\StringFileInfo\\040904B0\\%s", names[i]);
        if (VerQueryValueA(info, query, (void**)&value, &length) && value)
            printf("%s=%s\n", names[i], value);
    }
    HMODULE module = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC manifest =
        module ? FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : NULL;
    if (manifest) {
        DWORD bytes = SizeofResource(module, manifest);
        const char* text = (const char*)LockResource(LoadResource(module, manifest));
        printf("manifest=\n");
        /* The resource need not end in a NUL, so its size bounds the write. */
        fwrite(text, 1, bytes, stdout);
    }
    return 0;
}
