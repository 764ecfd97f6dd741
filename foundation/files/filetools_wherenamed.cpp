// Folders made only where their names say: no link at a level's place or on its way.
#include "foundation/files/filetools.h"

#include "runtime/core/handles.h"

#include <windows.h>

#include <vector>

namespace {

// The folder opened as itself: a link at its place is not followed.
HANDLE OpenFolderItself(const std::wstring& Path, DWORD Access)
{
    return CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

bool IsWhereNamed(HANDLE Handle, const std::wstring& Path)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(Handle, FileAttributeTagInfo, &info, sizeof(info)) ||
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    std::wstring finalPath = FinalPathOfHandle(Handle);
    while (!finalPath.empty() && finalPath.back() == L'\\')
        finalPath.pop_back();
    if (finalPath.empty())
        return false;
    // The name as given first: the final path holds each level's own long name, so a name that
    // reads the same lies there. Only one that differs (a short name on its way) is put in its
    // long form, which searches every level's folder, and compared again.
    for (const bool longNames : {false, true}) {
        std::wstring named = ExtendedPathName(Path, longNames);
        while (!named.empty() && named.back() == L'\\')
            named.pop_back();
        if (!named.empty() && _wcsicmp(finalPath.c_str(), named.c_str()) == 0)
            return true;
    }
    return false;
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
