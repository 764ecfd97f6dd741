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
#include "installer/tools/nsisinstaller.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"

#include <objbase.h>
#include <windows.h>

#include <vector>

namespace {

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
    while (IsBelow(folder, base) && RemoveFolderAsItself(folder) == 0)
        folder = rt::ExtractFileDir(folder);
}

// The names of what the folder holds, for the log.
std::string HeldEntries(const std::string& folder)
{
    std::string names;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names += (names.empty() ? "" : ", ") + name;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

// Removed now, or when it is not empty, at the next restart (failures of that are ignored). Not
// where the user's own programs can write: the system finds the folder by name at the restart,
// when anything could stand in its place. There it stays, and the log says with what.
void RemoveFolderNowOrAtRestart(const std::string& folder)
{
    if (!rt::DirectoryExists(folder))
        return;
    // Now only where its name says, through a handle of the folder itself.
    const DWORD error = RemoveFolderAsItself(folder);
    if (error == ERROR_CANT_RESOLVE_FILENAME)
        LogNotWhereNamed(folder);
    if (error == 0 || error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_FILE_NOT_FOUND ||
        error == ERROR_PATH_NOT_FOUND)
        return;
    if (MayPutOffToRestart(folder))
        (void)TryDeleteFileOnReboot(folder);
    else
        installer::Log(
            rt::Format("Folder not deleted: %s | It holds: %s", {folder, HeldEntries(folder)}));
}

// Where the folder really is, opened as itself (a link at its place is not followed), without a
// trailing backslash; empty when it is missing, no folder or a link.
std::wstring FinalFolderPath(const std::string& folder)
{
    if (folder.empty())
        return {};
    const rt::TKernelHandle handle(CreateFileW(
        rt::AnsiToWide(folder).c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!handle ||
        !GetFileInformationByHandleEx(handle.Get(), FileAttributeTagInfo, &info, sizeof(info)) ||
        !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    std::wstring path = FinalPathOfHandle(handle.Get());
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// The user's application-data folders below which the application keeps its data. Compared by
// where both really are: a name with ".." or a link on its way can lead out of them.
bool IsBelowApplicationDataBase(const std::string& folder)
{
    const std::wstring path = FinalFolderPath(folder);
    if (path.empty())
        return false;
    for (TShellFolderKind kind : {sfLocalAppData, sfAppData}) {
        const std::wstring base = FinalFolderPath(UninstallShellFolder(kind, false));
        if (!base.empty() && path.size() > base.size() + 1 && path[base.size()] == L'\\' &&
            _wcsnicmp(path.c_str(), base.c_str(), base.size()) == 0)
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
        parts.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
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

bool PreUninstallTasks(const TInstallPlan& Plan)
{
    const std::string& folder = Plan.InstallFolder;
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
            installer::Log(
                rt::Format("Integrated search unregistration failed: %s", {error.Message()}));
        }
    }
    if (!Plan.PreUpgradeRemoval) {
        DeleteBrandingDocumentation();
        if (Plan.DeleteUserProfile) {
            DeleteUserData(folder);
        } else {
            ClearServiceValues();
            DeleteLegacyKeyInfo();
            InstallerAppConfig().GlobalConfig().DeleteValue("RootFolder");
        }
        DeleteLegacyRegistryKeys();
    }
    RemoveStartupEntries();
    RemoveAddRemoveEntry();
    if (!Plan.PreUpgradeRemoval) {
        DeleteShortcuts();
        DeleteFirefoxEndpointsFile(folder);
    }
    UnregisterAppPath();
    InstallerAppConfig().UserConfig().SetAppUninstalled(true);
    if (!rt::DirectoryExists(folder))
        return false;
    {
        const auto freed = rt::ScopeExit([&] { CoFreeUnusedLibraries(); });
        if (Plan.PreUpgradeRemoval)
            ExecuteUpgradeFiles(folder);
        else
            ExecuteUnregisterFiles(folder);
    }
    DeleteTypeLibraries(folder);
    return true;
}

bool PostUninstallTasks(const TInstallPlan& Plan)
{
    if (Plan.PreUpgradeRemoval)
        return true;
    if (Plan.DeleteUserProfile) {
        if (!Plan.KeepLogs)
            TInstallerInformation::DeleteUserFolderLogs();
        DeleteErrorLogFiles();
        RemoveEmptyErrorLogFolders();
        RemoveUserDataFolder();
        DeleteUserProfileSection(Plan.InstallFolder);
        DeleteGlobalConfigSection(Plan.InstallFolder);
    }
    ReactivateStandaloneToolbars();
    RepairFileRegistrationByOtherBranding();
    InstallerInformation().CloseLog();
    if (!Plan.KeepLogs && rt::DirectoryExists(Plan.InstallFolder))
        TInstallerInformation::DeleteInstallerLogs(Plan.InstallFolder);
    return true;
}

bool CleanUpUninstaller(const std::string& UninstallerPath, const std::string& Folder)
{
    TNSISInstaller runner;
    runner.PackagePath = UninstallerPath;
    runner.DestinationFolder = Folder;
    if (!runner.FinalizeInBackground()) {
        installer::Log(rt::Format(
            "Could not start the uninstaller's clean-up: %s | The folder stays: %s",
            {installer::NameOr(UninstallerPath, "no uninstaller"), Folder}));
        return false;
    }
    installer::Log(rt::Format("Deleting temporary files located in %s", {Folder}));
    return true;
}

void DeleteUserData(const std::string& Folder)
{
    if (rt::DirectoryExists(Folder)) {
        const std::string service =
            rt::IncludeTrailingPathDelimiter(Folder) + installer::Core().NexoraServiceExeName();
        if (!rt::FileExists(service))
            installer::Log(
                rt::Format("Could not start service for user file deletion: %s", {service}));
        else if (!OwnProgramPasses(service))
            installer::Log("User data folder deletion failed.");
        else if (RunHiddenAndWait(service, "/cleanup"))
            installer::Log("User data folder deleted.");
        else
            installer::Log("User data folder deletion failed.");
        RunInstallerCommands(Folder, "DeleteUserData");
    }

    IRepositoryDeleter* deleter = GetRepositoryDeleter();
    switch (deleter ? deleter->DeleteRepository() : rdNoEngine) {
    case rdNoEngine:
        installer::Log("No live-content engine: file repository not deleted.");
        break;
    case rdFailed:
        installer::Log("File repository deletion failed.");
        break;
    case rdDeleted: {
        const std::string updateFolder = RepositoryFolder(
            installer::Core().FileRepositoryUpdateBaseFolder(), GetApplicationUserDataFolder());
        if (!updateFolder.empty() && !IsRootFolder(updateFolder))
            RemoveFolderNowOrAtRestart(updateFolder);
        installer::Log("File repository deleted.");
        break;
    }
    }

    HRESULT result = E_FAIL;
    try {
        result = DeleteCustomConfigCache(false);
    } catch (const rt::Exception&) {
    }
    installer::Log(SUCCEEDED(result) ? "Custom config cache deleted."
                                     : "Custom config cache deletion failed.");
}

namespace {

void RemoveUserDataFolderAt(const std::string& UserDataFolder)
{
    const std::string folder = rt::ExcludeTrailingPathDelimiter(UserDataFolder);
    if (folder.empty() || IsRootFolder(folder))
        return;
    // A folder already gone leaves its parents to be checked on their own.
    if (rt::DirectoryExists(folder)) {
        if (!IsBelowApplicationDataBase(folder)) {
            installer::Log(rt::Format(
                "User data folder outside the application data folder kept: %s", {folder}));
            return;
        }
        RemoveFolderNowOrAtRestart(folder);
    }

    const std::vector<std::string> parts = SplitPath(
        rt::ExcludeTrailingPathDelimiter(installer::Core().ApplicationDataBaseLocation()));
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

} // namespace

void RemoveUserDataFolder()
{
    // The application is unregistered by now and may no longer name its folder: the branding's
    // default one is where the setup kept its log then, and goes as well.
    const std::string folder = GetApplicationUserDataFolder();
    RemoveUserDataFolderAt(folder);
    const std::string defaultFolder = installer::Core().DefaultNexoraUserFolder();
    if (!rt::AnsiSameText(rt::ExcludeTrailingPathDelimiter(defaultFolder),
                          rt::ExcludeTrailingPathDelimiter(folder)))
        RemoveUserDataFolderAt(defaultFolder);
}

void DeleteUserProfileSection(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "DeleteUserProfile"))
        installer::Log("Failed to delete user profile.");
}

void DeleteGlobalConfigSection(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "DeleteGlobalConfig"))
        installer::Log("Failed to delete global configuration.");
}

void RemoveAddRemoveEntry()
{
    const std::string id = installer::Core().WindowsAddRemoveProgramID();
    if (!id.empty())
        DeleteAddRemoveEntry(id);
}

void DeleteStartMenuShortcut(const std::string& Name, const std::string& SubFolder)
{
    const std::string programs = ProgramsFolder();
    if (programs.empty() || Name.empty())
        return;
    const std::string folder =
        rt::IncludeTrailingPathDelimiter(programs) +
        (SubFolder.empty() ? "" : rt::IncludeTrailingPathDelimiter(SubFolder));
    const std::string link = folder + Name + ".lnk";
    if (!rt::FileExists(link))
        return;
    try {
        DeleteShellLink(link);
        if (!SubFolder.empty())
            RemoveCreatedFolders(programs, folder);
        installer::Log(rt::Format("Shortcut deleted: %s", {link}));
    } catch (const rt::Exception&) {
        installer::Log(rt::Format("Shortcut deletion failed: %s", {link}));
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
        installer::Log(rt::Format("Shortcut deleted: %s", {link}));
    } catch (const rt::Exception&) {
        installer::Log(rt::Format("Shortcut deletion failed: %s", {link}));
    }
}

void DeleteShortcuts()
{
    DeleteStartMenuShortcut(installer::Text("StartMenuShortcut_DisplayName"),
                            installer::Core().StartMenuSubFolder());
    DeleteDesktopShortcut(installer::Text("DesktopShortcut_DisplayName"));
}

void RemoveStartupEntries()
{
    DeleteRegisterAfterRestartValue();
    RemoveStartWithWindowsLogged();
}
