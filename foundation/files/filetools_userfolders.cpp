// Final paths read without following links, and whether an operation put off to the next restart
// may name a path: the system finds such a path again by name at the restart, so only what lies in
// this product's installation folder, which only administrators write, may be named; elsewhere
// anything could stand in its place by then.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace {

std::wstring WithoutTrailingBackslash(std::wstring path)
{
    // A drive root keeps its backslash ("C:\", "\\?\C:\").
    while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':' &&
           path[path.size() - 2] != L'\\')
        path.pop_back();
    return path;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

} // namespace

std::wstring ExtendedPathName(const std::wstring& path, bool LongNames)
{
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    std::wstring longName(full.size() + MAX_PATH, L'\0');
    const DWORD length = LongNames ? GetLongPathNameW(full.c_str(), longName.data(),
                                                      static_cast<DWORD>(longName.size()))
                                   : 0;
    if (length > 0 && length < longName.size()) {
        longName.resize(length);
        full = longName;
    }
    full = WithoutTrailingBackslash(full);
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::wstring FinalPathOfHandle(HANDLE Handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(Handle, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

namespace {

bool AtOrBelow(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty() || path.size() < folder.size())
        return false;
    const std::wstring head = Upper(path.substr(0, folder.size()));
    if (head != Upper(folder))
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

rt::TSeam<std::wstring> runInstallationFolder;
rt::TSeam<TRecordedInstallationFolderReader> recordedFolderReader;
rt::TSeam<TRestartRefusalLog> refusalLog;

// A name of one path component that the system takes as it is: no stream, no wildcard, no
// separator, not "." or "..".
bool IsPlainComponent(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (wchar_t c : name)
        if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr)
            return false;
    return true;
}

} // namespace

std::wstring LinkFreeFinalPath(const std::wstring& Path)
{
    if (Path.empty())
        return {};
    const std::wstring named = ExtendedPathName(Path);
    if (named.empty())
        return {};
    // The root: "\\?\C:\" or "\\?\UNC\server\share\".
    size_t rootLength = 0;
    if (named.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        const size_t server = named.find(L'\\', 8);
        if (server == std::wstring::npos)
            return {};
        const size_t share = named.find(L'\\', server + 1);
        rootLength = share == std::wstring::npos ? named.size() : share + 1;
    } else if (named.size() >= 7 && named[5] == L':' && named[6] == L'\\') {
        rootLength = 7;
    } else {
        return {};
    }
    std::wstring root = named.substr(0, rootLength);
    if (root.back() != L'\\')
        root += L'\\';
    std::vector<std::wstring> components;
    for (size_t at = rootLength; at < named.size();) {
        size_t end = named.find(L'\\', at);
        if (end == std::wstring::npos)
            end = named.size();
        components.push_back(named.substr(at, end - at));
        at = end + 1;
    }

    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD kAsItself = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    std::wstring reached;
    {
        const rt::TKernelHandle handle(CreateFileW(root.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                                   kShareAll, nullptr, OPEN_EXISTING,
                                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!handle)
            return {};
        reached = WithoutTrailingBackslash(FinalPathOfHandle(handle.Get()));
        if (reached.empty())
            return {};
    }
    // Each component is looked up in the listing of the folder reached so far and opened as itself
    // there: a link is never followed, and what was opened must be the entry of that name (its
    // long name) in that folder. The listing tells a link also where opening it would follow it.
    for (size_t i = 0; i < components.size(); ++i) {
        const std::wstring& name = components[i];
        if (!IsPlainComponent(name))
            return {};
        const std::wstring parent = reached;
        const std::wstring prefix = parent + (parent.back() == L'\\' ? L"" : L"\\");
        const std::wstring next = prefix + name;
        // The entry of that name (or short name) as the folder lists it.
        std::vector<TFolderEntry> entries;
        if (!ListFolderAsItself(parent, entries))
            return {};
        const TFolderEntry* found = nullptr;
        for (const TFolderEntry& entry : entries)
            if (Upper(entry.Name) == Upper(name) ||
                (!entry.ShortName.empty() && Upper(entry.ShortName) == Upper(name))) {
                found = &entry;
                break;
            }
        if (!found) {
            // Only the last component may not exist yet (a move's target, a name gone already).
            if (i + 1 == components.size())
                return next;
            return {};
        }
        if (IsLinkReparsePoint(found->Attributes, found->ReparseTag))
            return {};
        const rt::TKernelHandle handle(CreateFileW(next.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                                   kShareAll, nullptr, OPEN_EXISTING, kAsItself,
                                                   nullptr));
        if (!handle)
            return {};
        FILE_ATTRIBUTE_TAG_INFO info{};
        if (!GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &info,
                                          sizeof(info)) ||
            IsLinkReparsePoint(info.FileAttributes, info.ReparseTag))
            return {};
        if (i + 1 < components.size() && !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return {};
        reached = WithoutTrailingBackslash(FinalPathOfHandle(handle.Get()));
        if (Upper(reached) != Upper(prefix + found->Name))
            return {};
    }
    return reached;
}

std::wstring SetRestartInstallationFolder(std::wstring Folder)
{
    return runInstallationFolder.Set(std::move(Folder));
}

TRecordedInstallationFolderReader
SetRecordedInstallationFolderReader(TRecordedInstallationFolderReader Reader)
{
    return recordedFolderReader.Set(std::move(Reader));
}

TRestartRefusalLog SetRestartRefusalLog(TRestartRefusalLog Log)
{
    return refusalLog.Set(std::move(Log));
}

void LogRestartRefusal(const std::wstring& Path)
{
    if (const TRestartRefusalLog log = refusalLog.Get())
        log("Not deleted, in use: " + PathForDisplay(Path));
}

void LogNotWhereNamed(const std::wstring& Path)
{
    if (const TRestartRefusalLog log = refusalLog.Get())
        log("Not deleted, not where named: " + PathForDisplay(Path));
}

void LogNotWhereNamed(const std::string& Path)
{
    LogNotWhereNamed(rt::AnsiToWide(Path));
}

std::vector<std::wstring> RestartInstallationFolders()
{
    std::vector<std::wstring> folders;
    std::wstring recorded;
    if (const TRecordedInstallationFolderReader reader = recordedFolderReader.Get()) {
        try {
            recorded = reader();
        } catch (...) {
            // An unreadable record allows nothing.
        }
    }
    for (const std::wstring& folder : {recorded, runInstallationFolder.Get()}) {
        if (folder.empty())
            continue;
        const std::wstring final = LinkFreeFinalPath(folder);
        // A drive or share root is nobody's installation folder.
        if (final.empty() || final.back() == L'\\' ||
            (final.compare(0, 8, L"\\\\?\\UNC\\") == 0 &&
             std::count(final.begin() + 8, final.end(), L'\\') < 2))
            continue;
        folders.push_back(final);
    }
    return folders;
}

bool MayPutOffToRestart(const std::wstring& Path, const std::vector<std::wstring>& InstallationFolders)
{
    if (Path.empty() || InstallationFolders.empty())
        return false;
    const std::wstring final = LinkFreeFinalPath(Path);
    if (final.empty())
        return false;
    for (const std::wstring& folder : InstallationFolders)
        if (AtOrBelow(final, folder))
            return true;
    return false;
}

bool MayPutOffToRestart(const std::wstring& Path)
{
    return MayPutOffToRestart(Path, RestartInstallationFolders());
}

bool MayPutOffToRestart(const std::string& Path)
{
    return MayPutOffToRestart(rt::AnsiToWide(Path));
}
