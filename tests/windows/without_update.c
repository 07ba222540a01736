// Linked into a copy of the program: kernel32 as Windows Vista and 7 have
// it without the update KB2533623, which brought SetDefaultDllDirectories,
// AddDllDirectory and RemoveDllDirectory. Before main, the program's own
// import slot for GetProcAddress, which each of its calls goes through, is
// pointed at a GetProcAddress that does not find those three.
#include <windows.h>

#include <string.h>

// The slot, as the linker names it for each word size.
#ifdef _WIN64
extern FARPROC(WINAPI* getProcAddressSlot)(HMODULE, LPCSTR) __asm__("__imp_GetProcAddress");
#else
extern FARPROC(WINAPI* getProcAddressSlot)(HMODULE, LPCSTR) __asm__("__imp__GetProcAddress@8");
#endif

static FARPROC(WINAPI* kernelGetProcAddress)(HMODULE, LPCSTR);

static FARPROC WINAPI getProcAddressWithoutUpdate(HMODULE module, LPCSTR name) {
    static const char* const missing[] = {"SetDefaultDllDirectories", "AddDllDirectory",
                                          "RemoveDllDirectory"};
    // A name and not an ordinal.
    if ((ULONG_PTR)name > 0xffff && module == GetModuleHandleW(L"kernel32.dll"))
        for (size_t i = 0; i < sizeof missing / sizeof missing[0]; ++i)
            if (strcmp(name, missing[i]) == 0) {
                SetLastError(ERROR_PROC_NOT_FOUND);
                return NULL;
            }
    return kernelGetProcAddress(module, name);
}

__attribute__((constructor)) static void withoutUpdate(void) {
    DWORD protection;
    VirtualProtect(&getProcAddressSlot, sizeof getProcAddressSlot, PAGE_READWRITE, &protection);
    kernelGetProcAddress = getProcAddressSlot;
    getProcAddressSlot = getProcAddressWithoutUpdate;
    VirtualProtect(&getProcAddressSlot, sizeof getProcAddressSlot, protection, &protection);
}
