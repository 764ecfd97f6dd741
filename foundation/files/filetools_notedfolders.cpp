// Folders made on opening something, noted so that a run that refuses can take them back.
#include "foundation/files/filetools.h"

#include "runtime/core/handles.h"

#include <windows.h>

#include <cwctype>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct TNotedFolder {
    std::wstring path;
    std::wstring finalPath; // where it was made, as the system names it
};

TFolderMadeHook& FolderMadeHook()
{
    static TFolderMadeHook hook;
    return hook;
}

std::mutex notedLock;
// In the order they were made: a folder comes after its parent.
std::vector<TNotedFolder> notedFolders;

bool IsFolder(const std::wstring& Path)
{
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder opened as itself: a link at its place is not followed.
HANDLE OpenFolderItself(const std::wstring& Path, DWORD Access)
{
    return CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Where the opened object really is (a link on its way resolved); empty when unknown or when it
// is no plain folder.
std::wstring FinalFolderPath(HANDLE Handle)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(Handle, FileAttributeTagInfo, &info, sizeof(info)) ||
        !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    std::wstring path = FinalPathOfHandle(Handle);
    for (wchar_t& c : path)
        c = static_cast<wchar_t>(std::towupper(c));
    return path;
}

} // namespace

bool ForceFolderExistsNoted(const std::wstring& Folder)
{
    std::wstring folder = Folder;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    if (folder.empty())
        return false;
    // The missing levels, the deepest first; a drive or share root is never made.
    std::vector<std::wstring> missing;
    for (std::wstring level = folder; !IsFolder(level);) {
        missing.push_back(level);
        const size_t cut = level.find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut == 0 || level[cut - 1] == L':' ||
            level[cut - 1] == L'\\')
            break;
        level.resize(cut);
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        // The parent is held, without sharing its deletion, while its new folder is made and
        // opened: it cannot be renamed or swapped for a link meanwhile, so the folder opened is
        // the one made in it.
        const size_t cut = level->find_last_of(L"\\/");
        const rt::TKernelHandle parent(
            cut == std::wstring::npos
                ? INVALID_HANDLE_VALUE
                : CreateFileW(level->substr(0, cut + 1).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        // A level another process made meanwhile is not ours to take back.
        if (!CreateDirectoryW(level->c_str(), nullptr))
            continue;
        if (FolderMadeHook())
            FolderMadeHook()(*level);
        if (!parent)
            continue;
        // Noted by where it was made: a removal takes back only that folder.
        std::wstring expected = FinalPathOfHandle(parent.Get());
        if (expected.empty())
            continue;
        if (expected.back() != L'\\')
            expected += L'\\';
        expected += level->substr(cut + 1);
        for (wchar_t& c : expected)
            c = static_cast<wchar_t>(std::towupper(c));
        const rt::TKernelHandle made(OpenFolderItself(*level, FILE_READ_ATTRIBUTES | SYNCHRONIZE));
        const std::wstring finalPath = made ? FinalFolderPath(made.Get()) : std::wstring();
        if (!finalPath.empty() && finalPath == expected) {
            const std::lock_guard<std::mutex> guard(notedLock);
            notedFolders.push_back({*level, finalPath});
        }
    }
    return IsFolder(folder);
}

bool IsWhereNamed(HANDLE Handle, const std::wstring& Path)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(Handle, FileAttributeTagInfo, &info, sizeof(info)) ||
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    std::wstring finalPath = FinalPathOfHandle(Handle);
    std::wstring named = ExtendedPathName(Path);
    for (std::wstring* path : {&finalPath, &named})
        while (!path->empty() && path->back() == L'\\')
            path->pop_back();
    return !finalPath.empty() && !named.empty() && _wcsicmp(finalPath.c_str(), named.c_str()) == 0;
}

bool ForceFolderExistsWhereNamed(const std::wstring& Folder)
{
    std::wstring folder = Folder;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    if (folder.empty())
        return false;
    // From the folder up to its first level that exists, which is checked as well.
    std::vector<std::wstring> levels{folder};
    while (GetFileAttributesW(levels.back().c_str()) == INVALID_FILE_ATTRIBUTES) {
        const size_t cut = levels.back().find_last_of(L"\\/");
        if (cut == std::wstring::npos || cut == 0)
            return false;
        levels.push_back(levels.back().substr(0, cut + (levels.back()[cut - 1] == L':' ? 1 : 0)));
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        // Made only in a parent checked to lie where it is named; what another process made
        // meanwhile is checked like the rest.
        CreateDirectoryW(level->c_str(), nullptr);
        const rt::TKernelHandle handle(OpenFolderItself(*level, FILE_READ_ATTRIBUTES | SYNCHRONIZE));
        if (!handle || !IsWhereNamed(handle.Get(), *level))
            return false;
    }
    return true;
}

TFolderMadeHook SetFolderMadeHook(TFolderMadeHook Hook)
{
    return std::exchange(FolderMadeHook(), std::move(Hook));
}

void RemoveEmptyNotedFolders()
{
    std::vector<TNotedFolder> folders;
    {
        const std::lock_guard<std::mutex> guard(notedLock);
        folders.swap(notedFolders);
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        // A parent swapped for a link meanwhile leads the name elsewhere: only the folder that
        // was made goes, through the handle that was checked. A folder that holds anything
        // cannot be marked for deletion, and stays.
        const rt::TKernelHandle handle(
            OpenFolderItself(folder->path, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE));
        if (!handle || FinalFolderPath(handle.Get()) != folder->finalPath)
            continue;
        FILE_DISPOSITION_INFO disposition{TRUE};
        SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition,
                                   sizeof(disposition));
    }
}
