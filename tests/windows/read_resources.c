/* Reads a program's version information and manifest back the way Windows
   does, and prints them as name=value lines:

       read_resources PROGRAM            every field of the version resource
       read_resources PROGRAM manifest   the manifest's bytes, as they are

   The fixed part and the Translation array come through VerQueryValue, as
   Explorer asks for them; the string blocks are walked in the resource
   itself, so that a block or a string that no query names shows up too. */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One node of the version resource: WORD length, value length and type,
   a NUL-terminated UTF-16 key, then the value and the children, each
   aligned to 4 bytes. */
typedef struct {
    const BYTE* start;
    WORD length;
    WORD valueLength;
    WORD type;
    const WCHAR* key;
    const BYTE* value;
    const BYTE* children;
    const BYTE* end;
} Node;

static const BYTE* align4(const BYTE* base, const BYTE* p) {
    return base + ((p - base + 3) & ~(size_t)3);
}

static int readNode(const BYTE* base, const BYTE* p, const BYTE* limit, Node* node) {
    if (limit - p < 6)
        return 0;
    memcpy(&node->length, p, 2);
    memcpy(&node->valueLength, p + 2, 2);
    memcpy(&node->type, p + 4, 2);
    if (node->length < 6 || node->length > limit - p)
        return 0;
    node->start = p;
    node->end = p + node->length;
    node->key = (const WCHAR*)(p + 6);
    const BYTE* q = p + 6;
    while (q + 1 < node->end && (q[0] || q[1]))
        q += 2;
    if (q + 1 >= node->end)
        return 0;
    node->value = align4(base, q + 2);
    /* Text values count characters, binary ones bytes. */
    size_t valueBytes = node->type == 1 ? (size_t)node->valueLength * 2 : node->valueLength;
    node->children = align4(base, node->value + valueBytes);
    if (node->value > node->end)
        node->value = node->end;
    if (node->children > node->end)
        node->children = node->end;
    return 1;
}

static void printWide(const WCHAR* text, int characters) {
    char out[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, characters, out, sizeof out - 1, NULL, NULL);
    out[n > 0 ? n : 0] = 0;
    fputs(out, stdout);
}

/* Each block of StringFileInfo and each of its strings, in resource order. */
static void printStringBlocks(const BYTE* base, const Node* stringFileInfo) {
    Node block, string;
    for (const BYTE* p = stringFileInfo->children; readNode(base, p, stringFileInfo->end, &block);
         p = align4(base, block.end)) {
        printf("block=");
        printWide(block.key, -1);
        printf("\n");
        for (const BYTE* s = block.children; readNode(base, s, block.end, &string);
             s = align4(base, string.end)) {
            printWide(block.key, -1);
            printf(" ");
            printWide(string.key, -1);
            printf("=");
            /* The value length counts the terminating NUL, which is not shown. */
            const WCHAR* value = (const WCHAR*)string.value;
            int characters = string.valueLength;
            while (characters > 0 && value[characters - 1] == 0)
                --characters;
            if (characters > 0)
                printWide(value, characters);
            printf("\n");
        }
    }
}

static int printVersionInformation(const char* program, HMODULE module) {
    DWORD ignored = 0, size = GetFileVersionInfoSizeA(program, &ignored);
    void* info = size ? malloc(size) : NULL;
    if (!info || !GetFileVersionInfoA(program, 0, size, info)) {
        printf("no version information\n");
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || !fixed || length < sizeof *fixed) {
        printf("no fixed version information\n");
        return 1;
    }
    printf("signature=0x%08lx\n", (unsigned long)fixed->dwSignature);
    printf("struct version=0x%08lx\n", (unsigned long)fixed->dwStrucVersion);
    printf("file version=%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS),
           (unsigned)LOWORD(fixed->dwFileVersionMS), (unsigned)HIWORD(fixed->dwFileVersionLS),
           (unsigned)LOWORD(fixed->dwFileVersionLS));
    printf("product version=%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwProductVersionMS),
           (unsigned)LOWORD(fixed->dwProductVersionMS), (unsigned)HIWORD(fixed->dwProductVersionLS),
           (unsigned)LOWORD(fixed->dwProductVersionLS));
    printf("flags mask=0x%08lx\n", (unsigned long)fixed->dwFileFlagsMask);
    printf("flags=0x%08lx\n", (unsigned long)fixed->dwFileFlags);
    printf("os=0x%08lx\n", (unsigned long)fixed->dwFileOS);
    printf("type=0x%08lx\n", (unsigned long)fixed->dwFileType);
    printf("subtype=0x%08lx\n", (unsigned long)fixed->dwFileSubtype);
    printf("date=0x%08lx 0x%08lx\n", (unsigned long)fixed->dwFileDateMS,
           (unsigned long)fixed->dwFileDateLS);

    WORD* translation = NULL;
    if (VerQueryValueA(info, "\\VarFileInfo\\Translation", (void**)&translation, &length))
        for (UINT i = 0; translation && i + 1 < length / 2; i += 2)
            printf("translation=0x%04x 0x%04x\n", translation[i], translation[i + 1]);

    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    const BYTE* base = found ? (const BYTE*)LockResource(LoadResource(module, found)) : NULL;
    Node root, child;
    if (!base || !readNode(base, base, base + SizeofResource(module, found), &root)) {
        printf("no version resource\n");
        return 1;
    }
    for (const BYTE* p = root.children; readNode(base, p, root.end, &child);
         p = align4(base, child.end))
        if (wcscmp(child.key, L"StringFileInfo") == 0)
            printStringBlocks(base, &child);
    return 0;
}

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3 || (argc == 3 && strcmp(argv[2], "manifest") != 0)) {
        fprintf(stderr, "usage: read_resources PROGRAM [manifest]\n");
        return 2;
    }
    /* The bytes as they are, with no CR added before each line end. */
    _setmode(_fileno(stdout), _O_BINARY);
    HMODULE module = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        printf("cannot open %s\n", argv[1]);
        return 1;
    }
    if (argc == 2)
        return printVersionInformation(argv[1], module);
    HRSRC manifest = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    if (!manifest) {
        printf("no manifest\n");
        return 1;
    }
    fwrite(LockResource(LoadResource(module, manifest)), 1, SizeofResource(module, manifest),
           stdout);
    return 0;
}
