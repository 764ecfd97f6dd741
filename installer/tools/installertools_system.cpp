// Exit code, upgrade progress, the branding check, starting the installed application, system
// registrations, the licence text and start-with-Windows logging.
#include "installer/tools/installertools.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installercommandsprocessor.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <shellapi.h>

#include <atomic>

namespace {

std::atomic<int> installerErrorLevel{0};
rt::TSeam<TShellExecuteHook> shellExecuteHook;
std::atomic<IMapiApplicationRegistrar*> mapiRegistrar{nullptr};

constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kFirefoxEndpointsFile = "IndrixPlugIns-s.ini";

std::string CoreText(std::string (TApplicationCoreConfig::*read)() const)
{
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    return core ? (core->*read)() : std::string();
}

void ShellExecuteVia(const std::string& verb, const std::string& file,
                     const std::string& parameters, int showCommand)
{
    if (TShellExecuteHook hook = shellExecuteHook.Get()) {
        hook(verb, file, parameters, showCommand);
        return;
    }
    ShellExecuteA(nullptr, verb.c_str(), file.c_str(),
                  parameters.empty() ? nullptr : parameters.c_str(), nullptr, showCommand);
}

bool IsClassId(const std::string& text)
{
    CLSID id;
    return !text.empty() && SUCCEEDED(CLSIDFromString(rt::AnsiToWide(text).c_str(), &id));
}

// Where the install records the installation and the removal finds it again (the global
// configuration's key, and the key and class the toolbar library is found by): a branding
// without them would install under keys no removal looks at.
bool HasWhatInstallAndRemovalUse(TApplicationCoreConfig& Core)
{
    if (Core.HighLevelRegistryKeyPart().empty() || Core.BrandingRegistryKeyPart().empty() ||
        Core.GlobalNexoraConfigKeyLocation().empty())
        return false;
    // The toolbar library's values, read from the same file.
    std::string rootFolderKey, toolbarClass;
    return Core.Storage().ReadString("RootFolderKeyLocation", rootFolderKey) &&
           !rt::Trim(rootFolderKey).empty() &&
           Core.Storage().ReadString("TessaroClassID", toolbarClass) && IsClassId(toolbarClass);
}

std::string InstallFolder()
{
    return InstallerInformation().InstallFolder();
}

bool StartInstalled(const std::string& exeName, const std::string& parameters,
                    const char* startedText)
{
    std::string root = InstallerAppConfig().GlobalConfig().RootFolder();
    if (!root.empty())
        root = rt::IncludeTrailingPathDelimiter(root);
    const std::string exe = root + exeName;
    if (exeName.empty() || !rt::FileExists(exe)) {
        installer::Log(rt::Format("Could not find the executable file: %s", {exe}));
        return false;
    }
    // A setup or file registration runs from the installation folder: a program there starts
    // only as the check of the run's own files holds it.
    if (!OwnProgramPasses(exe))
        return false;
    const std::string arguments = InstallerInformation().Silent()
                                      ? rt::Format("%s %s", {parameters, "/silentinstall"})
                                      : parameters;
    ShellExecuteVia("open", exe, arguments, SW_SHOWNORMAL);
    installer::Log(startedText);
    return true;
}

} // namespace

void SetInstallerErrorLevel(int Level)
{
    installerErrorLevel = Level;
    installer::Log(rt::Format("Installer error level changed to: %d", {Level}));
}

int GetInstallerErrorLevel()
{
    return installerErrorLevel;
}

void SendUpgradeProgress(WPARAM WParam, LPARAM LParam)
{
    TInstallerInformation& info = InstallerInformation();
    if (!info.PreUpgradeRemoval())
        return;
    SendMessageA(info.UpgradeProgressWindow, info.UpgradeProgressMessage, WParam, LParam);
}

bool CheckBrandingForInstaller(std::string* Reason)
{
    TBrandingManager& branding = InstallerBranding();
    TApplicationCoreConfig* core = branding.ApplicationCore();
    if (!core)
        return false;
    try {
        if (!IsClassId(core->MainApplicationSingleInstanceIdentifier()) ||
            !IsClassId(core->ServiceClassID()))
            return false;
        if (!rt::SameText(core->SoftwareUpdaterConfigKeyLocation(),
                          core->GlobalNexoraSystemConfigKeyLocation()))
            return false;
        if (core->BrandingID().empty() || core->NexoraInstallerEventName().empty() ||
            core->WindowsAddRemoveProgramID().empty() ||
            core->GlobalNexoraSystemConfigKeyLocation().empty())
            return false;
        if (!HasWhatInstallAndRemovalUse(*core))
            return false;
        rt::TMemoryStream scratch;
        return branding.ReadBrandingFileToStream("Installer", "InstallerCommands.ini", scratch);
    } catch (...) {
        const std::string reason =
            "Application branding cannot be read: " + rt::DescribeCurrentException();
        if (Reason)
            *Reason = reason;
        else
            installer::Log(reason);
        return false;
    }
}

TShellExecuteHook SetShellExecuteHook(TShellExecuteHook Hook)
{
    return shellExecuteHook.Set(Hook);
}

bool StartMainApplication()
{
    return StartInstalled(CoreText(&TApplicationCoreConfig::ApplicationExeName),
                          "/WAITFORINSTALLER", "Main application started successfully");
}

bool StartServiceApplication()
{
    return StartInstalled(CoreText(&TApplicationCoreConfig::NexoraServiceExeName),
                          "/tray /NOREGLCKCHK", "Service started successfully");
}

void RegisterAppPath(const std::string& Folder)
{
    const std::string exeName = CoreText(&TApplicationCoreConfig::ApplicationExeName);
    if (exeName.empty())
        return;
    try {
        const std::string folder = rt::IncludeTrailingPathDelimiter(Folder);
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        registry.OpenKey(kAppPathsKey + exeName, true);
        registry.WriteString("", folder + exeName);
        registry.WriteString("Path", folder);
    } catch (...) {
        // The App Paths entry only helps the Run box find the program, which runs without it.
    }
}

void UnregisterAppPath()
{
    const std::string exeName = CoreText(&TApplicationCoreConfig::ApplicationExeName);
    if (exeName.empty())
        return;
    try {
        const std::string key = kAppPathsKey + exeName;
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_ALL_ACCESS);
        if (registry.KeyExists(key))
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
    } catch (...) {
        // An App Paths entry left behind names a program that is gone, which the Run box skips.
    }
}

IMapiApplicationRegistrar* SetMapiApplicationRegistrar(IMapiApplicationRegistrar* Registrar)
{
    return mapiRegistrar.exchange(Registrar);
}

void RegisterMapiApplicationFiles(const std::string& Folder)
{
    IMapiApplicationRegistrar* registrar = mapiRegistrar.load();
    if (!registrar)
        return;
    const std::string folder = rt::IncludeTrailingPathDelimiter(Folder);
    for (const std::string& name : {CoreText(&TApplicationCoreConfig::ApplicationExeName),
                                    CoreText(&TApplicationCoreConfig::NexoraServiceExeName)}) {
        if (name.empty())
            continue;
        const std::string path = folder + name;
        registrar->RegisterMapiApplication(rt::ExtractFileName(ExpandLongPathName(path)));
        std::string shortName;
        if (TryGetShortFileName(path, shortName) && !shortName.empty())
            registrar->RegisterMapiApplication(rt::ExtractFileName(shortName));
    }
}

void WriteFirefoxEndpointsFile(const std::string& Folder)
{
    const std::string file =
        rt::IncludeTrailingPathDelimiter(Folder) + kFirefoxEndpointsFile;
    const std::string text = rt::Format("[FirefoxEndpoints]\r\nConfigGuid=%s\r\n",
                                        {CoreText(&TApplicationCoreConfig::FirefoxConnectorGUID)});
    const rt::TKernelHandle handle(CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        return;
    DWORD written = 0;
    WriteFile(handle.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void DeleteFirefoxEndpointsFile(const std::string& Folder)
{
    const std::string file =
        rt::IncludeTrailingPathDelimiter(Folder) + kFirefoxEndpointsFile;
    if (rt::FileExists(file))
        (void)TryDeleteFileNowOrOnReboot(file); // best effort, as every removal step
}

bool LoadLicenseText(rt::TStream& Stream)
{
    bool read = false;
    std::string reason;
    try {
        read = InstallerBranding().ReadBrandingFileToStream("Installer", "License.txt", Stream);
    } catch (...) {
        reason = "License text cannot be read: " + rt::DescribeCurrentException();
        read = false;
    }
    installer::Log(read ? "License successfully loaded." : "Error while loading license.");
    installer::LogReason(reason);
    return read;
}

void PrintFile(const std::string& Path)
{
    ShellExecuteVia("print", Path, {}, SW_HIDE);
}

void SetStartWithWindowsLogged()
{
    if (AddTrayLauncher(InstallFolder()))
        installer::Log("Application set to start when computer starts for current user ");
    else
        installer::Log("Failed to set application to start when computer starts for current user ");
}

void RemoveStartWithWindowsLogged()
{
    RemoveTrayLauncher();
    installer::Log(
        rt::Format("Successfully removed MS Windows startup registry entry: Key: %s | Name: %s",
                   {kRunKey, TrayLauncherValueName()}));
}
