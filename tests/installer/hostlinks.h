// Links of the host's file system, standing in for junctions in the installer's tests.
#pragma once

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <string>

namespace installertest {

// Makes a link of the host's file system at link, leading to target, as a user with access to
// the disk could: Wine opens it as what it leads to, as Windows opens a junction on the way.
inline bool MakeHostLink(const std::string& target, const std::string& link)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    const auto name = [unixName](const std::string& path) {
        char* text = unixName != nullptr ? unixName(rt::AnsiToWide(path).c_str()) : nullptr;
        const std::string result = text != nullptr ? text : "";
        HeapFree(GetProcessHeap(), 0, text);
        return result;
    };
    const std::string from = name(target), to = name(link);
    std::string command = "/bin/ln -s \"" + from + "\" \"" + to + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (from.empty() || to.empty() ||
        !CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

// Removes the link itself, never what it leads to.
inline void RemoveHostLink(const std::string& link)
{
    if (!RemoveDirectoryA(link.c_str()))
        DeleteFileA(link.c_str());
}

// Removes the link by the host's hand, for the calls that would reach what it leads to under Wine
// (deleting a linked file deletes its target there); true when it is gone.
inline bool RemoveHostLinkByHost(const std::string& link)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* text = unixName != nullptr ? unixName(rt::AnsiToWide(link).c_str()) : nullptr;
    const std::string name = text != nullptr ? text : "";
    HeapFree(GetProcessHeap(), 0, text);
    std::string command = "/bin/rm -f \"" + name + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (name.empty() || !CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace installertest
