// What the registration stand-ins were asked, written where the tests read it.
#pragma once

#include <windows.h>

#include <string>

inline void RecordValue(const char* name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\NexoraInstallerTests\\RegTargets", 0, nullptr,
                        0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// The module's own file name, and whether "<name>.fail" lies beside it.
inline std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

inline bool ShouldFail(HMODULE module)
{
    return GetFileAttributesA((ModulePath(module) + ".fail").c_str()) != INVALID_FILE_ATTRIBUTES;
}
