#include "config/errorlogfiles.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/core/errorlog.h"
#include "foundation/files/filetools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

std::string ErrorLogFolderText()
{
    const TBrandingManager* branding = GetBrandingManager();
    const TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr;
    return core ? core->NexoraErrorLogFolder() : std::string();
}

} // namespace

std::string GetErrorLogFolder()
{
    try {
        return ExpandErrorLogFolder(ErrorLogFolderText());
    } catch (const rt::Exception&) {
        return {};
    }
}

bool ListErrorLogFiles(rt::TStrings& List)
{
    const std::string folder = GetErrorLogFolder();
    if (folder.empty())
        return false;
    try {
        const int before = List.Count();
        FindFiles(folder, List, false, "ErrorLog*.err");
        return List.Count() > before;
    } catch (const rt::Exception&) {
        return false;
    }
}

void DeleteErrorLogFiles()
{
    try {
        rt::TStringList files;
        if (ListErrorLogFiles(files))
            for (int i = 0; i < files.Count(); ++i)
                // The folder lies in the user's profile: each file only where it is named.
                DeleteFileAsItself(files.Strings(i));
    } catch (const rt::Exception&) {
        // Left for the next time.
    }
}

void RemoveEmptyErrorLogFolders()
{
    try {
        const std::string localAppData = GetLocalAppDataFolder();
        const std::string folder = GetErrorLogFolder();
        if (localAppData.empty() || folder.empty() || !rt::DirectoryExists(localAppData))
            return;
        if (rt::AnsiSameText(folder.substr(0, localAppData.size()), localAppData))
            RemoveEmptyParentFolders(localAppData, folder);
    } catch (const rt::Exception&) {
        // Left for the next time.
    }
}
