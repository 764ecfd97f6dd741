#include "config/customconfigcache.h"

#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <set>
#include <string>

namespace {

// Folders in an order where each comes after its parent: ordinal, ignoring case, so that a
// parent's path (a prefix of its children's) always sorts first.
struct TFolderOrder {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return rt::CompareText(a, b) < 0;
    }
};
using TFolderList = std::set<std::string, TFolderOrder>;

std::string CacheFolderName()
{
    const TBrandingManager* branding = GetBrandingManager();
    const TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr;
    return core ? core->NexoraCustomConfigCacheFolder() : std::string();
}

// The name must stay one folder below the data folder: the deletion below is recursive.
bool IsPlainFolderName(const std::string& name)
{
    return name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// Deleted now, or at the next restart where the user's own programs cannot write (the system
// finds it by name then): where they can, a held file stays and the deletion fails.
bool DeleteNowOrAtRestart(const std::string& path)
{
    return ForceDeleteFile(path) == 0 || (MayPutOffToRestart(path) && TryDeleteFileOnReboot(path));
}

// Deletes (or schedules) every file below Folder and collects every sub-folder; false when
// something could not be handled.
bool DeleteFilesBelow(const std::string& folder, bool onReboot, TFolderList& folders)
{
    bool ok = true;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            folders.insert(path);
            // A junction or link to a folder is removed as itself, never walked into.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                ok = DeleteFilesBelow(path, onReboot, folders) && ok;
        } else {
            ok = (onReboot ? TryDeleteFileOnReboot(path) : DeleteNowOrAtRestart(path)) && ok;
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return ok;
}

} // namespace

HRESULT DeleteCustomConfigCache(bool OnReboot)
{
    const std::string cacheName = CacheFolderName();
    if (cacheName.empty())
        return S_OK;
    if (!IsPlainFolderName(cacheName))
        return E_FAIL;

    const std::string dataFolder = rt::ExcludeTrailingPathDelimiter(
        rt::WideToAnsi(GetNexoraDataFolder(CreateNexoraApplicationObject().Get())));
    if (dataFolder.empty())
        return E_FAIL;
    const std::string folder = dataFolder + "\\" + cacheName;
    if (!rt::DirectoryExists(folder))
        return E_FAIL;
    const std::string moved = dataFolder + "\\Temp_" + cacheName;
    if (!MoveFileA(folder.c_str(), moved.c_str()))
        return E_FAIL;

    TFolderList folders;
    bool ok = DeleteFilesBelow(moved, OnReboot, folders);
    folders.insert(moved);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::string& path = *it;
        if (!rt::DirectoryExists(path))
            continue;
        if (OnReboot) {
            ok = TryDeleteFileOnReboot(path) && ok;
            continue;
        }
        ClearReadOnlyAttribute(path);
        if (!RemoveDirectoryA(path.c_str()))
            ok = MayPutOffToRestart(path) && TryDeleteFileOnReboot(path) && ok;
    }
    return ok ? S_OK : E_FAIL;
}
