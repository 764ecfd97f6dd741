#include "installer/jobs/uninstalltasks.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/customconfigcache.h"
#include "config/errorlogfiles.h"
#include "foundation/files/filetools.h"
#include "foundation/system/sysinfo.h"
#include "installer/jobs/addremoveprograms.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerintegration.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xappconfig.h"
#include "installer/jobs/nsisinstaller.h"
#include "runtime/files.h"
#include "runtime/handles.h"
#include "runtime/scopeexit.h"
#include "runtime/sysutils.h"

#include <objbase.h>
#include <windows.h>

#include <vector>

namespace {

const std::string& InstallFolder()
{
    return InstallerInformation().InstallFolder();
}

std::string UninstallShellFolder(TShellFolderKind kind, bool allUsers)
{
    try {
        return GetShellFolderPath(kind, allUsers);
    } catch (const rt::Exception&) {
        return {};
    }
}

std::string ProgramsFolder()
{
    return UninstallShellFolder(sfPrograms, IsWindowsVersionAtLeast(OSVersionWindowsNT4));
}

bool IsBelow(const std::string& path, const std::string& base)
{
    if (base.empty())
        return false;
    const std::string prefix = rt::AnsiLowerCase(rt::IncludeTrailingPathDelimiter(base));
    const std::string text = rt::AnsiLowerCase(rt::IncludeTrailingPathDelimiter(path));
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Removes the emptied folders from Folder up to, not including, Base.
void RemoveCreatedFolders(const std::string& base, std::string folder)
{
    folder = rt::ExcludeTrailingPathDelimiter(GetFullPath(folder));
    while (IsBelow(folder, base) && RemoveDirectoryA(folder.c_str()))
        folder = rt::ExtractFileDir(folder);
}

// Removed now, or when it is not empty, at the next restart (failures of that are ignored).
void RemoveFolderNowOrAtRestart(const std::string& folder)
{
    if (!rt::DirectoryExists(folder))
        return;
    if (!RemoveDirectoryA(folder.c_str()))
        (void)TryDeleteFileOnReboot(folder);
}

// The user's application-data folders below which the application keeps its data.
bool IsBelowApplicationDataBase(const std::string& folder)
{
    for (TShellFolderKind kind : {sfLocalAppData, sfAppData}) {
        const std::string base = UninstallShellFolder(kind, false);
        if (IsBelow(folder, base))
            return true;
    }
    return false;
}

std::vector<std::string> SplitPath(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\\', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Started hidden without working folder and waited for; the exit code is not looked at.
bool RunHiddenAndWait(const std::string& program, const std::string& parameters)
{
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!StartProgram(info))
        return false;
    const rt::TKernelHandle process(info.hProcess);
    return WaitForSingleObject(process.Get(), INFINITE) != WAIT_FAILED;
}

} // namespace

bool PreUninstallTasks()
{
    TInstallerInformation& info = InstallerInformation();
    IInstallerIntegration* integration = GetInstallerIntegration();
    if (integration)
        integration->ShutdownDeskband(true);
    // The install registers the handler on any Vista, so the removal undoes it there too.
    if (integration && IsWindowsVersionAtLeast(OSVersionWindowsVista) &&
        InstallerBranding().InstallerConfig()->UseWindowsSearchIntegration()) {
        try {
            integration->UnregisterSearchProtocolHandler();
        } catch (const EInstallerError&) {
            throw;
        } catch (const rt::Exception& error) {
            Log(rt::Format("Integrated search unregistration failed: %s", {error.Message()}));
        }
    }
    if (!info.PreUpgradeRemoval()) {
        DeleteBrandingDocumentation();
        if (info.DeleteUserProfile) {
            DeleteUserData();
        } else {
            ClearServiceValues();
            DeleteLegacyKeyInfo();
            InstallerAppConfig().GlobalConfig().DeleteValue("RootFolder");
        }
        DeleteLegacyRegistryKeys();
    }
    RemoveStartupEntries();
    RemoveAddRemoveEntry();
    if (!info.PreUpgradeRemoval()) {
        DeleteShortcuts();
        DeleteFirefoxEndpointsFile();
    }
    UnregisterAppPath();
    InstallerAppConfig().UserConfig().SetAppUninstalled(true);
    if (!rt::DirectoryExists(InstallFolder()))
        return false;
    {
        const auto freed = rt::ScopeExit([&] { CoFreeUnusedLibraries(); });
        if (info.PreUpgradeRemoval())
            ExecuteUpgradeFiles(InstallFolder());
        else
            ExecuteUnregisterFiles(InstallFolder());
    }
    DeleteTypeLibraries(InstallFolder());
    return true;
}

bool PostUninstallTasks()
{
    TInstallerInformation& info = InstallerInformation();
    if (info.PreUpgradeRemoval())
        return true;
    if (info.DeleteUserProfile) {
        info.DeleteUserFolderLogs();
        DeleteErrorLogFiles();
        RemoveEmptyErrorLogFolders();
        RemoveUserDataFolder();
        DeleteUserProfileSection();
        DeleteGlobalConfigSection();
    }
    ReactivateStandaloneToolbars();
    RepairFileRegistrationByOtherBranding();
    info.CloseLog();
    info.DeleteOldInstallerLogs();
    return true;
}

void CleanUpUninstaller(const std::string& UninstallerPath, const std::string& Folder)
{
    TNSISInstaller runner;
    runner.PackagePath = UninstallerPath;
    runner.DestinationFolder = Folder;
    runner.FinalizeInBackground();
    Log(rt::Format("Deleting temporary files located in %s", {Folder}));
}

void DeleteUserData()
{
    if (rt::DirectoryExists(InstallFolder())) {
        const std::string service =
            rt::IncludeTrailingPathDelimiter(InstallFolder()) + Core().NexoraServiceExeName();
        if (!rt::FileExists(service))
            Log(rt::Format("Could not start service for user file deletion: %s", {service}));
        else if (RunHiddenAndWait(service, "/cleanup"))
            Log("User data folder deleted.");
        else
            Log("User data folder deletion failed.");
        RunInstallerCommands(InstallFolder(), "DeleteUserData");
    }

    IRepositoryDeleter* deleter = GetRepositoryDeleter();
    switch (deleter ? deleter->DeleteRepository() : rdNoEngine) {
    case rdNoEngine:
        Log("No live-content engine: file repository not deleted.");
        break;
    case rdFailed:
        Log("File repository deletion failed.");
        break;
    case rdDeleted: {
        const std::string updateFolder = RepositoryFolder(Core().FileRepositoryUpdateBaseFolder(),
                                                          GetApplicationUserDataFolder());
        if (!updateFolder.empty() && !IsRootFolder(updateFolder))
            RemoveFolderNowOrAtRestart(updateFolder);
        Log("File repository deleted.");
        break;
    }
    }

    HRESULT result = E_FAIL;
    try {
        result = DeleteCustomConfigCache(false);
    } catch (const rt::Exception&) {
    }
    Log(SUCCEEDED(result) ? "Custom config cache deleted." : "Custom config cache deletion failed.");
}

void RemoveUserDataFolder()
{
    const std::string folder = rt::ExcludeTrailingPathDelimiter(GetApplicationUserDataFolder());
    if (folder.empty() || IsRootFolder(folder))
        return;
    if (!IsBelowApplicationDataBase(folder)) {
        Log(rt::Format("User data folder outside the application data folder kept: %s", {folder}));
        return;
    }
    RemoveFolderNowOrAtRestart(folder);

    const std::vector<std::string> parts =
        SplitPath(rt::ExcludeTrailingPathDelimiter(Core().ApplicationDataBaseLocation()));
    std::string parent = rt::ExtractFileDir(folder);
    std::vector<std::string> parents;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (part->empty() || !rt::AnsiSameText(rt::ExtractFileName(parent), *part))
            return;
        parents.push_back(parent);
        parent = rt::ExtractFileDir(parent);
    }
    for (const std::string& level : parents)
        if (IsBelowApplicationDataBase(level))
            RemoveFolderNowOrAtRestart(level);
}

void DeleteUserProfileSection()
{
    if (!RunInstallerCommands(InstallFolder(), "DeleteUserProfile"))
        Log("Failed to delete user profile.");
}

void DeleteGlobalConfigSection()
{
    if (!RunInstallerCommands(InstallFolder(), "DeleteGlobalConfig"))
        Log("Failed to delete global configuration.");
}

void RemoveAddRemoveEntry()
{
    const std::string id = Core().WindowsAddRemoveProgramID();
    if (!id.empty())
        DeleteAddRemoveEntry(id);
}

void DeleteStartMenuShortcut(const std::string& Name, const std::string& SubFolder)
{
    const std::string programs = ProgramsFolder();
    if (programs.empty() || Name.empty())
        return;
    const std::string folder = rt::IncludeTrailingPathDelimiter(programs) +
                               (SubFolder.empty() ? "" : rt::IncludeTrailingPathDelimiter(SubFolder));
    const std::string link = folder + Name + ".lnk";
    if (!rt::FileExists(link))
        return;
    try {
        DeleteShellLink(link);
        if (!SubFolder.empty())
            RemoveCreatedFolders(programs, folder);
        Log(rt::Format("Shortcut deleted: %s", {link}));
    } catch (const rt::Exception&) {
        Log(rt::Format("Shortcut deletion failed: %s", {link}));
    }
}

void DeleteDesktopShortcut(const std::string& Name)
{
    const std::string desktop = UninstallShellFolder(sfDesktop, true);
    if (desktop.empty() || Name.empty())
        return;
    const std::string link = rt::IncludeTrailingPathDelimiter(desktop) + Name + ".lnk";
    if (!rt::FileExists(link))
        return;
    try {
        DeleteShellLink(link);
        ResetShellIconCache();
        Log(rt::Format("Shortcut deleted: %s", {link}));
    } catch (const rt::Exception&) {
        Log(rt::Format("Shortcut deletion failed: %s", {link}));
    }
}

void DeleteShortcuts()
{
    DeleteStartMenuShortcut(Text("StartMenuShortcut_DisplayName"), Core().StartMenuSubFolder());
    DeleteDesktopShortcut(Text("DesktopShortcut_DisplayName"));
}

void RemoveStartupEntries()
{
    DeleteRegisterAfterRestartValue();
    RemoveStartWithWindowsLogged();
}
