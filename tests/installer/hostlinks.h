// Links of the host's file system, standing in for junctions in the installer's tests.
#pragma once

#include "foundation/files/adminonly.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

} // namespace hostlinks_detail

// Makes a link of the host's file system at link, leading to target, as a user with access to the
// disk could: Wine opens it as what it leads to, as Windows opens a junction on the way.
inline bool MakeHostLink(const std::string& target, const std::string& link)
{
    const std::string from = hostlinks_detail::UnixName(target);
    const std::string to = hostlinks_detail::UnixName(link);
    return !from.empty() && !to.empty() && RunOnHost({"/bin/ln", "-s", from, to}) &&
           GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link of the host's file system at link that leads to nothing: the name reads as free (no
// attributes), yet nothing can be made there, as on Windows a name another account left pending
// its deletion while it holds it open.
inline bool MakeHostLinkToNothing(const std::string& link)
{
    const std::string to = hostlinks_detail::UnixName(link);
    return !to.empty() && RunOnHost({"/bin/ln", "-s", "/nonexistent/nothing", to}) &&
           GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// Links to nothing at stem + ext in folder and at each numbered form MakeNumberedName tries after
// it ("stem(n)ext"), count names in all: no name of the series can be made. One host program makes
// them all (a link is named after the last part of what it leads to).
inline bool MakeHostLinksToNothingAtNumberedNames(const std::string& folder,
                                                  const std::string& stem, const std::string& ext,
                                                  int count)
{
    const std::string to = hostlinks_detail::UnixName(folder);
    const std::string links =
        "{ printf '/nonexistent/%s\\0' \"$2$3\"; i=1; while [ $i -lt $4 ]; do "
        "printf '/nonexistent/%s(%d)%s\\0' \"$2\" $i \"$3\"; i=$((i + 1)); done; } | "
        "xargs -0 ln -s -t \"$1\" --";
    return !to.empty() &&
           RunOnHost({"/bin/sh", "-c", links, "sh", to, stem, ext, std::to_string(count)}) &&
           GetFileAttributesA((rt::IncludeTrailingBackslash(folder) + stem + ext).c_str()) ==
               INVALID_FILE_ATTRIBUTES;
}

// Removes the host's links directly in folder whose names match pattern (a shell pattern), the
// links themselves; files and folders stay.
inline bool RemoveHostLinksIn(const std::string& folder, const std::string& pattern)
{
    const std::string name = hostlinks_detail::UnixName(folder);
    return !name.empty() && RunOnHost({"/usr/bin/find", name, "-maxdepth", "1", "-type", "l",
                                       "-name", pattern, "-delete"});
}

// What the host's link at link holds, as Windows gives a junction's or symbolic link's target: a
// full Windows path for one made by MakeHostLink, a relative one (backslashes) for a relative
// link; nothing when link is no host link. Wine 8 shows no link's target, so the tests answer the
// link walk with this.
inline std::optional<std::wstring> HostLinkTarget(const std::wstring& link)
{
    const std::string name = hostlinks_detail::UnixName(rt::WideToAnsi(link));
    char folder[MAX_PATH] = {}, out[MAX_PATH] = {};
    if (name.empty() || GetTempPathA(MAX_PATH, folder) == 0 ||
        GetTempFileNameA(folder, "lnk", 0, out) == 0)
        return std::nullopt;
    const std::string outName = hostlinks_detail::UnixName(out);
    const bool read = !outName.empty() && RunOnHost({"/bin/sh", "-c", "readlink -- \"$1\" > \"$2\"",
                                                     "sh", name, outName});
    std::string text;
    {
        std::ifstream file(out, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    DeleteFileA(out);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!read || text.empty())
        return std::nullopt;
    if (text[0] != '/') {
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return rt::AnsiToWide(text);
    }
    using TDosName = WCHAR*(CDECL*)(LPCSTR);
    const auto dosName = reinterpret_cast<TDosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* dos = dosName != nullptr ? dosName(text.c_str()) : nullptr;
    if (dos == nullptr)
        return std::nullopt;
    std::wstring target = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    if (target.compare(0, 4, L"\\\\?\\") == 0)
        target = target.substr(4);
    return target;
}

// Answers the link walk with the host's links (HostLinkTarget) for the scope; Targets answers
// first for the links it names (by their own places, case aside), as a link Wine cannot make would.
class TScopedHostLinkTargets {
public:
    explicit TScopedHostLinkTargets(std::map<std::wstring, std::wstring> targets = {})
        : seam_(SetLinkTargetReadOverride,
                [targets =
                     std::move(targets)](const std::wstring& link) -> std::optional<std::wstring> {
                    for (const auto& [place, target] : targets)
                        if (_wcsicmp(place.c_str(), link.c_str()) == 0)
                            return target;
                    return HostLinkTarget(link);
                })
    {
    }

private:
    rt::TScopedSeam<TLinkTargetReader> seam_;
};

// Removes the link itself, never what it leads to (Wine's RemoveDirectory on a host link removes
// the empty folder it leads to and keeps the link). True when the link is gone.
inline bool RemoveHostLink(const std::string& link)
{
    const std::string name = hostlinks_detail::UnixName(link);
    return !name.empty() && RunOnHost({"/bin/rm", "-f", name}) &&
           GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The same for the calls that would reach what the link leads to under Wine (deleting a linked
// file deletes its target there).
inline bool RemoveHostLinkByHost(const std::string& link)
{
    return RemoveHostLink(link);
}

// An installation folder with a link at a level of its path (one and two levels up, the folder
// itself) or an existing folder holding one (one and two levels inside), and the line its
// refusal logs. Inside names the link to Elsewhere the case puts into Shared before it runs.
struct TLinkedFolderCase {
    const char* Name;
    std::string Folder;
    std::string Inside;
    std::string Logged;
};

// Makes Elsewhere (holding Inner\Config.ini), Shared (holding Deep) and the link linkName to
// Elsewhere below folder, and answers the five cases; empty when the folders cannot be made.
inline std::vector<TLinkedFolderCase> MakeLinkedFolderCases(const std::string& folder,
                                                            const std::string& linkName)
{
    const std::string elsewhere = folder + "\\Elsewhere", link = folder + "\\" + linkName,
                      shared = folder + "\\Shared";
    for (const std::string& f : {elsewhere, elsewhere + "\\Inner", shared, shared + "\\Deep"})
        if (!CreateDirectoryA(f.c_str(), nullptr))
            return {};
    const std::string config = elsewhere + "\\Inner\\Config.ini";
    HANDLE file = CreateFileA(config.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    DWORD written = 0;
    const bool wrote = WriteFile(file, "theirs", 6, &written, nullptr) && written == 6;
    CloseHandle(file);
    if (!wrote || !MakeHostLink(elsewhere, link))
        return {};
    const std::string notWhereNamed = "The installation folder does not lie where it is named: ";
    const std::string holdsLink = "The installation folder holds a link, junction or mount point: ";
    return {
        {"a link one level up", link + "\\Quillfen", "", notWhereNamed + link + "\\Quillfen"},
        {"a link two levels up", link + "\\Inner\\Quillfen", "",
         notWhereNamed + link + "\\Inner\\Quillfen"},
        {"the folder itself a link", link, "", notWhereNamed + link},
        {"a link one level inside", shared, shared + "\\Branding",
         holdsLink + shared + "\\Branding"},
        {"a link two levels inside", shared, shared + "\\Deep\\Branding",
         holdsLink + shared + "\\Deep\\Branding"},
    };
}

} // namespace installertest
