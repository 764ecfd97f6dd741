// Loads an in-process server as COM loads one (its own folder searched for its imports first),
// asks it whether it can be unloaded and ends: 0 when it was loaded, 1 when not.
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const HMODULE library = LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        return 1;
    using TDllCanUnloadNow = HRESULT(WINAPI*)();
    if (const auto canUnload = reinterpret_cast<TDllCanUnloadNow>(
            reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow"))))
        canUnload();
    FreeLibrary(library);
    return 0;
}
