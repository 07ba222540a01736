// A DLL of the fake driver manager's own, which it imports: installed beside
// it in the system folders, and planted elsewhere by the tests, which ask the
// fake which one the process took.
__declspec(dllexport) int pelquinProbe(void) { return 1; }
