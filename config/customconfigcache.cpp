#include "config/customconfigcache.h"

#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <string>

namespace {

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

std::wstring CacheFolderWithoutBackslash(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

} // namespace

HRESULT DeleteCustomConfigCache(bool OnReboot)
{
    const std::string cacheName = CacheFolderName();
    if (cacheName.empty())
        return S_OK;
    if (!IsPlainFolderName(cacheName))
        return E_FAIL;

    const std::wstring dataFolder =
        CacheFolderWithoutBackslash(GetNexoraDataFolder(CreateNexoraApplicationObject().Get()));
    if (dataFolder.empty())
        return E_FAIL;
    const std::wstring name = rt::AnsiToWide(cacheName);
    const std::wstring folder = dataFolder + L"\\" + name;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return E_FAIL;
    const std::wstring moved = dataFolder + L"\\Temp_" + name;
    // Renamed only where both names say, through a handle of the folder itself.
    if (const DWORD error = RenameAsItself(folder, moved)) {
        if (error == ERROR_CANT_RESOLVE_FILENAME)
            LogNotWhereNamed(folder);
        return E_FAIL;
    }
    // The user's programs can write the data folder: the tree goes through handles of what it
    // holds, never by names found again later.
    return DeleteFolderTreeAsItself(moved, OnReboot) ? S_OK : E_FAIL;
}
