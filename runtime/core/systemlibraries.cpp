#include "runtime/core/systemlibraries.h"

#include "runtime/core/seam.h"

namespace rt {

namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
using TSetSearchPathMode = BOOL(WINAPI*)(DWORD);

FARPROC KernelExport(const char* name) noexcept
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? GetProcAddress(kernel, name) : nullptr;
}

// Constant-initialised: the delay-load hook may ask before the static objects are made.
TSeam<std::optional<bool>> searchFlagsOverride;

// The LOAD_LIBRARY_SEARCH_* flags came with the default-folders calls: where AddDllDirectory
// exists, LoadLibraryEx takes them.
bool HasSearchFlags() noexcept
{
    if (const std::optional<bool> available = searchFlagsOverride.Get())
        return *available;
    return KernelExport("AddDllDirectory") != nullptr;
}

} // namespace

void RestrictLibrarySearchToSystem() noexcept
{
    if (const auto setDefault = reinterpret_cast<TSetDefaultDllDirectories>(
            reinterpret_cast<void*>(KernelExport("SetDefaultDllDirectories"))))
        setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without the default folders the program's own folder stays first for names; the product's
    // own loads of system libraries go by full path then (LoadSystemLibrary).
    SetDllDirectoryW(L"");
    if (const auto setSearchPathMode = reinterpret_cast<TSetSearchPathMode>(
            reinterpret_cast<void*>(KernelExport("SetSearchPathMode"))))
        setSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) noexcept
{
    // A name with a folder in it is no system library's name.
    for (const wchar_t* c = fileName; *c != L'\0'; ++c)
        if (*c == L'\\' || *c == L'/' || *c == L':') {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
    if (HasSearchFlags())
        return LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // A name the active manifest redirects (common controls 6) is loaded from the system's
    // side-by-side store, which a full path would bypass; no folder is searched for it.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    if (FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, fileName,
                                 &redirection)) {
        if (redirection.hActCtx != nullptr)
            ReleaseActCtx(redirection.hActCtx);
        return LoadLibraryW(fileName);
    }
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    const size_t nameLength = static_cast<size_t>(lstrlenW(fileName));
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[length] = L'\\';
    lstrcpyW(path + length + 1, fileName);
    // Its own imports are then looked for beside it, in System32, not beside the program.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::optional<bool> SetLibrarySearchFlagsOverride(std::optional<bool> available)
{
    return searchFlagsOverride.Set(available);
}

HMODULE LoadSystemLibrary(const char* fileName) noexcept
{
    wchar_t wide[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, MAX_PATH) == 0)
        return nullptr;
    return LoadSystemLibrary(wide);
}

} // namespace rt
