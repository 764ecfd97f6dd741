// The folders the user's own, unelevated programs can write, and whether an operation put off to
// the next restart may name a path: the system finds such a path again by name at the restart,
// when below these folders anything could stand in its place.
#include "foundation/files/filetools.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <shlobj.h>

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

std::wstring ExtendedPathName(const std::wstring& path)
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
    const DWORD length =
        GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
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

// Where the existing file or folder really is, links on its way followed; empty when unknown.
std::wstring FinalForm(const std::wstring& path)
{
    const rt::TKernelHandle handle(
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return {};
    const std::wstring final = FinalPathOfHandle(handle.Get());
    return final.empty() ? final : WithoutTrailingBackslash(final);
}

bool AtOrBelow(const std::wstring& path, const std::wstring& folder)
{
    if (folder.empty() || path.size() < folder.size())
        return false;
    const std::wstring head = Upper(path.substr(0, folder.size()));
    if (head != Upper(folder))
        return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

} // namespace

std::vector<std::wstring> UserWritableFolders()
{
    std::vector<std::wstring> folders;
    const auto add = [&folders](const std::wstring& folder) {
        for (const std::wstring& form : {ExtendedPathName(folder), FinalForm(folder)})
            if (!form.empty())
                folders.push_back(form);
    };
    wchar_t path[MAX_PATH + 1] = {};
    for (int csidl : {CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA})
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
            add(path);
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    if (length > 0 && length <= MAX_PATH)
        add(path);
    length = GetWindowsDirectoryW(path, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        add(WithoutTrailingBackslash(path) + L"\\Temp");
    return folders;
}

bool MayPutOffToRestart(const std::wstring& Path, const std::vector<std::wstring>& UserFolders)
{
    if (Path.empty() || UserFolders.empty())
        return false;
    const std::wstring named = ExtendedPathName(Path);
    if (named.empty())
        return false;
    const std::wstring final = FinalForm(Path);
    for (const std::wstring& folder : UserFolders)
        if (AtOrBelow(named, folder) || (!final.empty() && AtOrBelow(final, folder)))
            return false;
    return true;
}

bool MayPutOffToRestart(const std::wstring& Path)
{
    return MayPutOffToRestart(Path, UserWritableFolders());
}

bool MayPutOffToRestart(const std::string& Path)
{
    return MayPutOffToRestart(rt::AnsiToWide(Path));
}
