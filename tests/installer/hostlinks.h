// Links of the host's file system, standing in for junctions in the installer's tests.
#pragma once

#include "runtime/text/sysutils.h"

#include <windows.h>

#include <string>

namespace installertest {

namespace hostlinks_detail {

// The host's name of a Windows path; empty when Wine gives none.
inline std::string UnixName(const std::string& path)
{
    using TUnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    char* text = unixName != nullptr ? unixName(rt::AnsiToWide(path).c_str()) : nullptr;
    const std::string result = text != nullptr ? text : "";
    HeapFree(GetProcessHeap(), 0, text);
    return result;
}

// Runs the host's command and waits until present(path) answers wanted.
inline bool RunAndWait(std::string command, const std::string& path, bool wanted)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 200; ++attempt) {
        if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == wanted)
            return true;
        Sleep(50);
    }
    return false;
}

} // namespace hostlinks_detail

// Makes a link of the host's file system at link, leading to target, as a user with access to the
// disk could: Wine opens it as what it leads to, as Windows opens a junction on the way.
inline bool MakeHostLink(const std::string& target, const std::string& link)
{
    const std::string from = hostlinks_detail::UnixName(target);
    const std::string to = hostlinks_detail::UnixName(link);
    return !from.empty() && !to.empty() &&
           hostlinks_detail::RunAndWait("/bin/ln -s \"" + from + "\" \"" + to + "\"", link, true);
}

// Removes the link itself, never what it leads to (Wine's RemoveDirectory on a host link removes
// the empty folder it leads to and keeps the link). True when the link is gone.
inline bool RemoveHostLink(const std::string& link)
{
    const std::string name = hostlinks_detail::UnixName(link);
    return !name.empty() &&
           hostlinks_detail::RunAndWait("/bin/rm -f \"" + name + "\"", link, false);
}

// The same for the calls that would reach what the link leads to under Wine (deleting a linked
// file deletes its target there).
inline bool RemoveHostLinkByHost(const std::string& link)
{
    return RemoveHostLink(link);
}

} // namespace installertest
