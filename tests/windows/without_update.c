// Linked into a copy of the program: kernel32 as Windows Vista and 7 have
// it without the update KB2533623, which brought SetDefaultDllDirectories,
// AddDllDirectory and RemoveDllDirectory. Before main, the program's own
// import slot for GetProcAddress, which each of its calls goes through, is
// pointed at a GetProcAddress that does not find those three. With
// REFUSE_DLL_DIRECTORY set, its slot for SetDllDirectoryW is pointed at one
// that fails, as that call may, for the program's answer to it.
#include <windows.h>

#include <string.h>

// The slot, as the linker names it for each word size.
#ifdef _WIN64
extern FARPROC(WINAPI* getProcAddressSlot)(HMODULE, LPCSTR) __asm__("__imp_GetProcAddress");
extern BOOL(WINAPI* setDllDirectorySlot)(LPCWSTR) __asm__("__imp_SetDllDirectoryW");
#else
extern FARPROC(WINAPI* getProcAddressSlot)(HMODULE, LPCSTR) __asm__("__imp__GetProcAddress@8");
extern BOOL(WINAPI* setDllDirectorySlot)(LPCWSTR) __asm__("__imp__SetDllDirectoryW@4");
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

static BOOL WINAPI refuseDllDirectory(LPCWSTR folder) {
    (void)folder;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

__attribute__((constructor)) static void withoutUpdate(void) {
    DWORD protection;
    VirtualProtect(&getProcAddressSlot, sizeof getProcAddressSlot, PAGE_READWRITE, &protection);
    kernelGetProcAddress = getProcAddressSlot;
    getProcAddressSlot = getProcAddressWithoutUpdate;
    VirtualProtect(&getProcAddressSlot, sizeof getProcAddressSlot, protection, &protection);
    if (GetEnvironmentVariableW(L"REFUSE_DLL_DIRECTORY", NULL, 0) == 0)
        return;
    VirtualProtect(&setDllDirectorySlot, sizeof setDllDirectorySlot, PAGE_READWRITE, &protection);
    setDllDirectorySlot = refuseDllDirectory;
    VirtualProtect(&setDllDirectorySlot, sizeof setDllDirectorySlot, protection, &protection);
}
