// File registration through the installer-command sections, postponed registration after a
// restart, the lock files, the setup cleaner of the 9x family and restarting Windows.
#include "installer/tools/installercommontools.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "installer/base/filerenamehelper.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"

#include <utility>

namespace {

IFirefoxConnectorInstaller* connectorInstaller = nullptr;
rt::TSeam<TExitWindowsHook> exitWindowsHook;

std::string RegisterAfterRestartName()
{
    return "Reg" + InstallerBranding().ApplicationCore()->WindowsAddRemoveProgramID();
}

} // namespace

IFirefoxConnectorInstaller* SetFirefoxConnectorInstaller(IFirefoxConnectorInstaller* Installer)
{
    return std::exchange(connectorInstaller, Installer);
}

TExitWindowsHook SetExitWindowsHook(TExitWindowsHook Hook)
{
    return exitWindowsHook.Set(Hook);
}

void ExecuteRegisterFiles(const std::string& Folder, const TInstallerProgressEvent& OnProgress)
{
    const std::string folder = rt::IncludeTrailingPathDelimiter(Folder);
    bool ok = RunInstallerCommands(folder, "RegisterFiles", OnProgress);
    if (ok && connectorInstaller != nullptr)
        ok = connectorInstaller->InstallFirefoxConnector(folder);
    if (!ok) {
        InstallerInformation().SetErrorCode(kErrorRegisterCommandsFailed);
        throw EFileRegistration("Application file registration failed");
    }
    DeleteRegisterAfterRestartValue();
    const std::string lockFile = folder + kRegisterLockFileName;
    if (rt::FileExists(lockFile))
        DeleteRegisterLockFile(lockFile);
}

void ExecuteUnregisterFiles(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "UnregisterFiles"))
        installer::Log("Application file unregistration failed");
    if (connectorInstaller != nullptr)
        connectorInstaller->UninstallFirefoxConnector();
}

void ExecuteUpgradeFiles(const std::string& Folder)
{
    if (!RunInstallerCommands(Folder, "UpgradeFiles"))
        installer::Log("Application file upgrade failed");
}

void RegisterFilesAfterRestart(const std::string& Folder)
{
    TInstallerInformation& info = InstallerInformation();
    if (info.ElevatedPrivileges) {
        DeleteRegisterAfterRestartValue();
        return;
    }
    const std::string name = RegisterAfterRestartName();
    const std::string program = rt::IncludeTrailingPathDelimiter(Folder) +
                                rt::ExtractFileName(GetProgramFileNameLong(true));
    std::string value = rt::Format("\"%s\" /%s /%s", {program, "REGISTERFILES", "BOOTSTRAP"});
    const auto append = [&value](const char* name) { value = rt::Format("%s /%s", {value, name}); };
    if (!info.ShowFinishPage)
        append("NOFINISHPAGE");
    if (info.Silent()) {
        append("SILENT");
        if (info.SetupState() == ssDefaultConfig) {
            append("DEFAULTCONFIG");
            if (info.ImportMVR1Profile)
                append("IMPORTMVR1PROFILE");
        }
    }
    if (WriteRunKeyValue(name, value, true)) {
        installer::Log(
            rt::Format("Files will be registered after restart: Key: %s | Name: %s | Value: %s",
                       {kRunKeyPath, name, value}));
        return;
    }
    installer::Log(rt::Format(
        "Failed to force file registration after restart: Key: %s | Name: %s | Value: %s",
        {kRunKeyPath, name, value}));
    throw ERegisterAfterRebootError("");
}

void DeleteRegisterAfterRestartValue()
{
    const std::string name = RegisterAfterRestartName();
    DeleteRunKeyValue(name, true);
    installer::Log(
        rt::Format("Successfully removed registry entry: Key: %s | Name: %s", {kRunKeyPath, name}));
}

void CreateLockFile(const std::string& Path)
{
    ClearPendingFileOperations(Path);
    const rt::TKernelHandle file(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
    installer::Log(rt::Format(file.Valid() ? "Register lock file created: %s"
                                           : "Register lock file creation failed: %s",
                              {Path}));
    ClearWininitDeleteEntries(Path);
}

void DeleteRegisterLockFile(const std::string& Path)
{
    ClearPendingFileOperations(Path);
    try {
        installer::Log(rt::Format(DeleteFileNowOrOnReboot(Path)
                                      ? "Register lock file deleted: %s"
                                      : "Register lock file will be deleted at next restart: %s",
                                  {Path}));
    } catch (const rt::Exception&) {
        installer::Log(rt::Format("Register lock file deletion failed: %s", {Path}));
    }
}

void StartSetupCleaner(const std::string& Folder)
{
    if (!IsWindowsVersionAtLeast(OSVersionWindows98))
        return;
    const std::string folder = rt::IncludeTrailingPathDelimiter(Folder);
    const std::string exe = folder + "SetupCleaner.exe";
    const std::string dat = folder + "SetupCleaner.dat";
    const std::string id =
        rt::Format("%sIUI", {InstallerBranding().ApplicationCore()->BrandingID()});
    const std::string parameters = "/P=\"" + id + "\"";
    ClearPendingFileOperations(id);
    if (!rt::FileExists(exe))
        throw ESetupCleanerError(rt::Format("Setup cleaner executable not found: %s", {exe}));
    if (!OwnProgramPasses(exe))
        throw ESetupCleanerError(rt::Format("Setup cleaner executable refused: %s", {exe}));
    DeleteFileA(dat.c_str());
    {
        const rt::TKernelHandle file(CreateFileA(dat.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file.Valid() || !WriteFile(file.Get(), Folder.data(),
                                        static_cast<DWORD>(Folder.size()), &written, nullptr))
            throw ESetupCleanerError(
                rt::Format("Failed to create setup cleaner DAT file: %s", {dat}));
    }
    if (!ShellExecuteAndWait(exe, parameters, SW_HIDE, "", 2))
        throw ESetupCleanerError(
            rt::Format("Setup cleaner could not start: %s | Parameters: %s", {exe, parameters}));
    installer::Log(rt::Format("Setup cleaner executable started successfully: %s | Parameters: %s",
                              {exe, parameters}));
}

bool RestartWindows(UINT Flags)
{
    if (!IsWindows9xFamily()) {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            const rt::TKernelHandle owner(token);
            TOKEN_PRIVILEGES privileges{};
            if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege",
                                      &privileges.Privileges[0].Luid)) {
                privileges.PrivilegeCount = 1;
                privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
                AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
            }
        }
    }
    const TExitWindowsHook exitWindows = exitWindowsHook.Get();
    const BOOL done = exitWindows != nullptr ? exitWindows(Flags, 0) : ExitWindowsEx(Flags, 0);
    return done != FALSE;
}
