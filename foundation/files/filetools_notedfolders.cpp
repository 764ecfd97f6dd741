// Folders made on opening something, noted so that a run that refuses can take them back.
#include "foundation/files/filetools.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace {

std::mutex notedLock;
// In the order they were made: a folder comes after its parent.
std::vector<std::wstring> notedFolders;

bool IsFolder(const std::wstring& Path)
{
    const DWORD attributes = GetFileAttributesW(Path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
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
        // A level another process made meanwhile is not ours to take back.
        if (CreateDirectoryW(level->c_str(), nullptr)) {
            const std::lock_guard<std::mutex> guard(notedLock);
            notedFolders.push_back(*level);
        }
    }
    return IsFolder(folder);
}

void RemoveEmptyNotedFolders()
{
    std::vector<std::wstring> folders;
    {
        const std::lock_guard<std::mutex> guard(notedLock);
        folders.swap(notedFolders);
    }
    // Removing a folder that holds anything fails, and the folder stays.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
}
