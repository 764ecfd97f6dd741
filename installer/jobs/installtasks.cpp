#include "installer/jobs/installtasks.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/jobs/addremoveprograms.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerintegration.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xappconfig.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

namespace {

TBrandedInstallerConfig& Switches()
{
    return *InstallerBranding().InstallerConfig();
}

std::string Folder(const TInstallPlan& plan)
{
    return rt::IncludeTrailingPathDelimiter(plan.InstallFolder);
}

std::string ShortcutTarget(const TInstallPlan& plan)
{
    return Folder(plan) + installer::Core().ApplicationExeName();
}

// Writes the link; both outcomes are logged.
void WriteLink(const TInstallPlan& plan, const std::string& link)
{
    try {
        CreateShellLink(link, ShortcutTarget(plan), "", plan.InstallFolder, SW_SHOWNORMAL, true);
        installer::Log(rt::Format("Shortcut created: %s", {link}));
    } catch (const rt::Exception&) {
        installer::Log(rt::Format("Shortcut creation failed: %s", {link}));
    }
}

// The shell folder, or empty when it cannot be read.
std::string ShellFolder(TShellFolderKind kind, bool allUsers)
{
    try {
        return GetShellFolderPath(kind, allUsers);
    } catch (const rt::Exception&) {
        return {};
    }
}

// The pre-install tasks recorded the installed build's branding in the run's record.
bool OldBrandingRead(const TInstallPlan& plan)
{
    return plan.UpgradeFromOlderVersion &&
           InstallerInformation().InstalledBrandingInformation().Loaded;
}

} // namespace

bool PreInstallTasks(const TInstallPlan& Plan)
{
    if (Plan.UpgradeFromOlderVersion) {
        TBrandingManagerInformation installed;
        installed.Load(Plan.InstallFolder, std::to_string(Plan.InstalledBuildNumber),
                       Plan.InstalledLanguage);
        InstallerInformation().SetInstalledBrandingInformation(installed);
    }
    if (!Plan.RemoveLegacyInstallation)
        DetectLegacyInstallationQuietly();
    return true;
}

bool PostInstallTasks(const TInstallPlan& Plan)
{
    TAppConfig& config = InstallerAppConfig();
    try {
        config.GlobalConfig().SetCampaign(InstallerBranding().GetCampaign());
        ExtractTypeLibraries(Plan.InstallFolder);
        WriteFirefoxEndpointsFile(Plan.InstallFolder);
        const std::string root =
            rt::IncludeTrailingPathDelimiter(ExpandLongPathName(Plan.InstallFolder));
        config.GlobalConfig().SetRootFolder(root);
        config.SystemConfig().SetBuildNumber(Plan.BuildNumber);
        config.SystemConfig().SetLanguage(Plan.Language);
        config.SystemConfig().SetAppId(installer::Core().NexoraKernelClassID());
        DocumentBranding(root);
        WriteLegacyRegistryKeys(Plan.InstallFolder);
        config.SystemConfig().SetInstalledBy(rt::AnsiToWide(GetLogonUserName()));
        CreateAddRemoveEntry(Plan);
        UpdateShortcuts(Plan);
        RegisterMapiApplicationFiles(Plan.InstallFolder);
        RegisterAppPath(Plan.InstallFolder);
        if (IsWindowsVersionAtLeast(OSVersionWindowsVista) &&
            Switches().UseWindowsSearchIntegration()) {
            if (IInstallerIntegration* integration = GetInstallerIntegration()) {
                try {
                    integration->RegisterSearchProtocolHandler();
                } catch (const EInstallerError&) {
                    throw;
                } catch (const rt::Exception& error) {
                    installer::Log(rt::Format("Integrated search registration failed: %s",
                                   {error.Message()}));
                }
            }
        }
        config.UserConfig().SetAppUninstalled(true);
        InstallerInformation().SetInstallSucceeded(true);
        installer::Log("Application installed successfully");
        return true;
    } catch (const EInstallerError& error) {
        installer::Log(error.Message());
        return false;
    }
}

void CreateAddRemoveEntry(const TInstallPlan& Plan)
{
    const std::string id = installer::Core().WindowsAddRemoveProgramID();
    if (OldBrandingRead(Plan)) {
        const std::string oldId =
            InstallerInformation().InstalledBrandingInformation().WindowsAddRemoveProgramID;
        if (!oldId.empty() && !rt::SameText(oldId, id))
            DeleteAddRemoveEntry(oldId);
    }
    if (Switches().CreateAddRemoveEntry() && !Plan.NoAddRemove)
        WriteAddRemoveEntry(id, installer::Text("WindowsAddRemoveEntry_DisplayName"),
                            AddRemoveUninstallString(Folder(Plan)),
                            installer::Text("WindowsAddRemoveEntry_InfoAboutURL"),
                            ShortcutTarget(Plan),
                            installer::Text("WindowsAddRemoveEntry_Publisher"));
    else
        RemoveAddRemoveEntry();
}

void UpdateShortcuts(const TInstallPlan& Plan)
{
    if (OldBrandingRead(Plan)) {
        const TBrandingManagerInformation& old =
            InstallerInformation().InstalledBrandingInformation();
        if (!old.StartMenuShortcutDisplayName.empty() &&
            (old.StartMenuShortcutDisplayName != installer::Text("StartMenuShortcut_DisplayName") ||
             old.StartMenuSubFolder != installer::Core().StartMenuSubFolder()))
            DeleteStartMenuShortcut(old.StartMenuShortcutDisplayName, old.StartMenuSubFolder);
        if (!old.DesktopShortcutDisplayName.empty() &&
            old.DesktopShortcutDisplayName != installer::Text("DesktopShortcut_DisplayName"))
            DeleteDesktopShortcut(old.DesktopShortcutDisplayName);
    }
    WriteStartMenuShortcut(Plan);
    WriteDesktopShortcut(Plan);
}

void WriteStartMenuShortcut(const TInstallPlan& Plan)
{
    const std::string name = installer::Text("StartMenuShortcut_DisplayName");
    const std::string subFolder = installer::Core().StartMenuSubFolder();
    if (!Switches().CreateStartMenuShortcut() || Plan.NoStartMenuShortcut) {
        DeleteStartMenuShortcut(name, subFolder);
        return;
    }
    const std::string programs =
        ShellFolder(sfPrograms, IsWindowsVersionAtLeast(OSVersionWindowsNT4));
    if (programs.empty() || !rt::DirectoryExists(programs) ||
        !rt::FileExists(ShortcutTarget(Plan)) || name.empty())
        return;
    const std::string base = rt::IncludeTrailingPathDelimiter(programs);
    const std::string folder = GetFullPath(rt::IncludeTrailingPathDelimiter(base + subFolder));
    // The comparison is on the text: a sub-folder that climbs out through ".." is refused.
    const bool inside = folder.compare(0, base.size(), base) == 0;
    if (!inside || (!subFolder.empty() && !ForceFolderExists(folder))) {
        installer::Log(rt::Format("Invalid folder for Start menu shortcut: %s", {folder}));
        return;
    }
    WriteLink(Plan, folder + name + ".lnk");
}

void WriteDesktopShortcut(const TInstallPlan& Plan)
{
    const std::string name = installer::Text("DesktopShortcut_DisplayName");
    if (!Switches().CreateDesktopShortcut() || Plan.NoDesktopShortcut) {
        DeleteDesktopShortcut(name);
        return;
    }
    const std::string desktop = ShellFolder(sfDesktop, true);
    if (desktop.empty() || !rt::DirectoryExists(desktop) || name.empty())
        return;
    WriteLink(Plan, rt::IncludeTrailingPathDelimiter(desktop) + name + ".lnk");
}
