#include "installer/run/brandingmanagerinformation.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"

void TBrandingManagerInformation::Load(const std::string& Folder,
                                       const std::string& BuildNumberText,
                                       const std::string& Language)
{
    Loaded = false;
    StartMenuSubFolder.clear();
    WindowsAddRemoveProgramID.clear();
    DesktopShortcutDisplayName.clear();
    StartMenuShortcutDisplayName.clear();
    // A build number that is no number names no build whose package could be read.
    std::unique_ptr<TBrandingManager> branding;
    try {
        branding = TBrandingManager::CreateForBuild(Folder, BuildNumberText, Language, true);
    } catch (...) {
        // An unreadable package leaves the record not Loaded, which its readers check.
        return;
    }
    Loaded = branding->Loaded();
    if (!Loaded)
        return;
    StartMenuSubFolder = branding->ApplicationCore()->StartMenuSubFolder();
    WindowsAddRemoveProgramID = branding->ApplicationCore()->WindowsAddRemoveProgramID();
    DesktopShortcutDisplayName = branding->GetResourceString("DesktopShortcut_DisplayName");
    StartMenuShortcutDisplayName = branding->GetResourceString("StartMenuShortcut_DisplayName");
}
