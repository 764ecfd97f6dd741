#include "installer/legacy/brandingdocumentation.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/system/cmdline.h"
#include "foundation/core/exceptions.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/tools/recordedprograms.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/legacy/uninstallsplash.h"
#include "runtime/com/com.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

namespace {

std::string DocumentationKey(const std::string& brandingID)
{
    return std::string(kBrandingDocumentationKey) + "\\" + brandingID;
}

// The documentation values after GlobalConfigRegKey and InstallID, in the order they are written.
struct TKeyValue {
    const char* Name;
    std::string (TApplicationCoreConfig::*Value)() const;
    bool Expanded;
};

const TKeyValue kKeyValues[] = {
    {"NexoraKernelClassID", &TApplicationCoreConfig::NexoraKernelClassID, false},
    {"GlobalConfigSystemRegKey", &TApplicationCoreConfig::GlobalNexoraSystemConfigKeyLocation,
     true},
    {"GlobalConfigPluginsRegKey", &TApplicationCoreConfig::NexoraPluginsKeyLocation, true},
    {"GlobalConfigSoftwareUpdaterRegKey", &TApplicationCoreConfig::SoftwareUpdaterConfigKeyLocation,
     true},
    {"UserConfigRegKey", &TApplicationCoreConfig::UserNexoraConfigKey, true},
    {"UserConfigServiceRegKey", &TApplicationCoreConfig::UserNexoraServiceConfigKeyLocation, true},
    {"UserConfigSourcesRegKey", &TApplicationCoreConfig::UserSourcesConfigKeyLocation, true},
    {"UserConfigMonitoredSourcesRegKey",
     &TApplicationCoreConfig::UserMonitoredSourcesConfigKeyLocation, true},
    {"UserConfigKnownExtensionsRegKey", &TApplicationCoreConfig::UserFileExtensionsKeyLocation,
     true},
    {"UserConfigPersistentSearchFieldRegKey",
     &TApplicationCoreConfig::UserPersistentSearchFieldBaseKey, true},
    {"UserTempFilesRegKey", &TApplicationCoreConfig::UserTempFilesKeyLocation, true},
    {"UserConfigSearchHistoryRegKey", &TApplicationCoreConfig::UserSearchHistoryLocation, true},
    {"UserDisplayRegKey", &TApplicationCoreConfig::UserDisplayConfigKeyLocation, true},
    {"LogicKeyPart", &TApplicationCoreConfig::HighLevelRegistryKeyPart, false},
    {"BrandingKeyPart", &TApplicationCoreConfig::BrandingRegistryKeyPart, false},
    {"UserConfigSourcesRegKeyPart", &TApplicationCoreConfig::UserSourcesConfigKeyLocation, false},
    {"UserConfigMonitoredSourcesRegKeyPart",
     &TApplicationCoreConfig::UserMonitoredSourcesConfigKeyLocation, false},
    {"UserConfigKnownExtensionsRegKeyPart", &TApplicationCoreConfig::UserFileExtensionsKeyLocation,
     false},
};

const char* const kDeletedValues[] = {
    "GlobalConfigRegKey",
    "GlobalConfigSystemRegKey",
    "GlobalConfigPluginsRegKey",
    "GlobalConfigSoftwareUpdaterRegKey",
    "NexoraKernelClassID",
    "LogicKeyPart",
    "BrandingKeyPart",
    "UserConfigSourcesRegKeyPart",
    "UserConfigMonitoredSourcesRegKeyPart",
    "UserConfigKnownExtensionsRegKeyPart",
    "UserConfigRegKey",
    "UserConfigServiceRegKey",
    "UserConfigSourcesRegKey",
    "UserConfigMonitoredSourcesRegKey",
    "UserConfigKnownExtensionsRegKey",
    "UserConfigPersistentSearchFieldRegKey",
    "UserTempFilesRegKey",
    "UserConfigSearchHistoryRegKey",
    "UserDisplayRegKey",
};

} // namespace

void DocumentBranding(const std::string& RootFolder)
{
    TApplicationCoreConfig& core = installer::Core();
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    global.SetBrandingID(core.BrandingID());
    global.SetProductGroup(core.BrandingProductGroup());
    global.SetBrandEditionName(installer::Text("SLongApplicationName"));
    global.SetServicePath(RootFolder + core.NexoraServiceExeName());
    global.SetRepairCommandLine(
        rt::Format("\"%s\" /REPAIR", {RootFolder + core.NexoraInstallerExeName()}));
    global.SetServiceClassID(core.ServiceClassID());
    global.SetServiceEventName(core.NexoraRunningEventName());

    const std::string key = DocumentationKey(core.BrandingID());
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
        registry.OpenKey(key, true);
        registry.WriteString("GlobalConfigRegKey",
                             core.BuildRegistryKeyPath(core.GlobalNexoraConfigKeyLocation()));
        std::string installID = registry.ReadStringSafe("InstallID", {}, false);
        if (installID.empty())
            installID = GetLegacyInstallID(core.BrandingID());
        if (installID.empty())
            installID = rt::GUIDToString(rt::CreateGUID());
        registry.WriteString("InstallID", installID);
        for (const TKeyValue& value : kKeyValues) {
            const std::string text = (core.*value.Value)();
            registry.WriteString(value.Name,
                                 value.Expanded ? core.BuildRegistryKeyPath(text) : text);
        }
        installer::Log(
            rt::Format("Branding information registry key created successfully: %s", {key}));
    } catch (const EQPXRegistryException&) {
        installer::Log(
            rt::Format("Failed to create the branding information registry key: %s", {key}));
    }
}

void DeleteBrandingDocumentation()
{
    const std::string key = DocumentationKey(installer::Core().BrandingID());
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
        registry.OpenKey(key, false);
        for (const char* name : kDeletedValues)
            registry.DeleteValue(name);
        installer::Log(rt::Format("Branding information deleted from registry key: %s", {key}));
    } catch (const EQPXRegistryException&) {
        installer::Log(
            rt::Format("Failed to delete branding information from registry key: %s", {key}));
    }
}

void ClearServiceValues()
{
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    for (const char* name :
         {"ServicePath", "ServiceClassID", "ServiceEventName", "RepairCommandLine"})
        global.DeleteValue(name);
}

bool FindInstalledBranding(TMVR2xBrandingInformation& Info)
{
    const std::string id = installer::Core().BrandingID();
    const std::string group = installer::Core().BrandingProductGroup();
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    for (int i = 0; i < documenter.Count(); ++i) {
        const TMVR2xBrandingInformation& entry = documenter.Items(i);
        if (rt::SameText(entry.BrandingID, id) && rt::SameText(entry.ProductGroup, group)) {
            if (CanCreateFolder(entry.RootFolder)) {
                Info.Assign(entry);
                Info.Marked = true;
                return true;
            }
        } else if (!rt::SameText(entry.BrandingID, id) && rt::SameText(entry.ProductGroup, group) &&
                   !entry.RootFolder.empty()) {
            // Its uninstaller is what would remove it: one that others could have put there (the
            // record outlives the branding) is never started, and the branding counts as gone.
            if (!MayStartRecordedProgram(rt::IncludeTrailingPathDelimiter(entry.RootFolder) +
                                         "uninst.exe"))
                continue;
            Info.Assign(entry);
            Info.Marked = true;
            return false;
        }
    }
    return false;
}

bool RemoveOtherBranding(const TMVR2xBrandingInformation& Info)
{
    TInstallerInformation& run = InstallerInformation();
    const bool silent = run.Silent();
    std::string parameters;
    bool proceed = false;
    if (silent) {
        proceed = run.AutoUninstallOtherBrand();
        if (proceed) {
            parameters = rt::Format(" /%s", {std::string("SILENT")});
            if (run.DeleteOtherBrandProfile())
                parameters += rt::Format(" /%s", {std::string("DELETEUSERPROFILE")});
        }
    } else {
        proceed = forms::MessageDlg(
                      rt::Format("%0:s must be removed before installing %1:s.\r\n"
                                 "Do you want to uninstall it now?",
                                 {Info.BrandEditionName, installer::Text("SLongApplicationName")}),
                      forms::mtWarning, forms::mbYesNo) == forms::mrYes;
    }

    bool result = false;
    if (proceed) {
        run.OtherBrandRemoved = true;
        bool splash = false;
        if (!silent && installer::Core().SilentUninstallBrandingFromSameGroup()) {
            parameters = rt::Format(" /%s", {std::string("S")}) +
                         rt::Format(" /%s", {std::string("KEEPPROFILE")});
            ShowUninstallSplash(nullptr, Info.BrandEditionName);
            splash = true;
        }
        const std::string folder = rt::IncludeTrailingPathDelimiter(Info.RootFolder);
        // The program's path is quoted: a folder with blanks must not name another program.
        const std::string command = "\"" + folder + "uninst.exe\"" + parameters;
        try {
            // Held from the check until it has started: it removes its own folder.
            TAdministratorsOnlyProgram held = HoldRecordedProgram(folder + "uninst.exe");
            if (!held)
                throw rt::Exception("The uninstaller is not one only administrators can change");
            const DWORD exitCode =
                ExecuteWithExitCode(command, folder, SW_SHOWNORMAL, 0, [&held] { held.Release(); });
            if (exitCode == 0 && !Info.BrandingID.empty()) {
                try {
                    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
                    if (registry.TryOpenKey(DocumentationKey(Info.BrandingID)))
                        registry.DeleteValue("GlobalConfigRegKey");
                } catch (const EQPXRegistryException&) {
                }
            }
            Sleep(750);
            result = exitCode == 0;
        } catch (const rt::Exception& error) {
            if (!silent)
                forms::MessageDlg(
                    rt::Format("An error occurred while attempting to remove %0:s.\r\nPlease try "
                               "to uninstall the program manually and restart this installation "
                               "program.\r\nIf the problem persists, contact our technical "
                               "support.",
                               {Info.BrandEditionName}),
                    forms::mtError, forms::MsgDlgBtn(forms::mbOK));
            installer::Log(rt::Format("An error occurred while starting to remove %0:s: %1:s",
                                      {Info.BrandEditionName, error.Message()}));
            result = false;
        }
        if (splash)
            HideUninstallSplash();
    }
    if (!result)
        installer::Log(
            rt::Format("%0:s must be removed before installing %1:s",
                       {Info.BrandEditionName, installer::Text("SShortApplicationName")}));
    return result;
}

bool CheckFolderFreeOfOtherBranding(const std::string& Folder)
{
    if (!rt::DirectoryExists(Folder))
        return true;
    TMVR2xBrandingDocumenter documenter;
    documenter.LoadBrandings();
    const TMVR2xBrandingInformation* other = documenter.FindByFolder(Folder);
    if (other == nullptr)
        return true;
    if (InstallerInformation().Silent())
        installer::Log(
            rt::Format("Cannot install in specified installation folder: another application (%s) "
                       "is already installed there.",
                       {other->BrandEditionName}));
    else
        forms::MessageDlg(rt::Format("%s is already installed in this folder. Please specify a "
                                     "different location.",
                                     {other->BrandEditionName}),
                          forms::mtError, forms::MsgDlgBtn(forms::mbOK));
    return false;
}

std::string GetToolbarReinstallCommand()
{
    try {
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
        if (!registry.TryOpenKey(std::string(kBrandingDocumentationKey) + "\\Integrations\\" +
                                 installer::Core().BrandingID()))
            return {};
        const std::string key = registry.ReadString("GlobalConfigRegKey");
        registry.CloseKey();
        if (key.empty() || !registry.TryOpenKey(key))
            return {};
        return registry.ReadString("ReinstallCommand");
    } catch (...) {
        // No readable reinstall command: the toolbar is simply not reinstalled.
        return {};
    }
}

void ReactivateStandaloneToolbars()
{
    const std::string command = GetToolbarReinstallCommand();
    if (command.empty())
        return;
    const size_t bar = command.find('|');
    if (bar == std::string::npos) {
        installer::Log(
            rt::Format("Invalid stand-alone toolbars reactivation command: %s", {command}));
        return;
    }
    // The record outlives the toolbar, and a user's program can make the folder it names again:
    // the library is loaded, and its entry called, only when no one but administrators can change
    // it or its folder, and then by that full path and none other.
    const std::string library = command.substr(0, bar);
    const TAdministratorsOnlyProgram held = HoldRecordedProgram(library);
    if (!held)
        return;
    int result = 0;
    const bool called =
        RunDllEntryPoint(ExactLibraryPath(library), command.substr(bar + 1), result, {});
    installer::Log(rt::Format(called ? "Stand-alone toolbars reactivated: %s | Result: %d"
                                     : "Stand-alone toolbars reactivation failed: %s | Result: %d",
                              {command, static_cast<int64_t>(result)}));
}

void RepairFileRegistrationByOtherBranding()
{
    const std::string own = installer::Core().BrandingID();
    bool repaired = false;
    std::string reason;
    try {
        rt::TStringList names;
        {
            TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
            if (registry.TryOpenKey(kBrandingDocumentationKey) && registry.HasSubKeys())
                registry.GetKeyNames(names);
        }
        for (int i = 0; i < names.Count() && !repaired; ++i) {
            const std::string name = names.Strings(i);
            if (rt::SameText(name, own))
                continue;
            TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
            if (!registry.TryOpenKey(DocumentationKey(name)))
                continue;
            const std::string globalKey = registry.ReadStringSafe("GlobalConfigRegKey", {}, true);
            registry.CloseKey();
            if (globalKey.empty() || !registry.TryOpenKey(globalKey))
                continue;
            const std::string command = registry.ReadStringSafe("RepairCommandLine", {}, true);
            if (command.empty())
                continue;
            std::string program;
            rt::TStringList tokens;
            SplitCommandLine(command, program, tokens);
            const TAdministratorsOnlyProgram held = HoldRecordedProgram(program);
            if (!held)
                continue;
            const std::string parameters = tokens.Count() > 0 ? tokens.Strings(0) : std::string();
            DWORD exitCode = 1;
            if (ShellExecuteAndWaitMessages(nullptr, "open", program, parameters, {}, SW_SHOWNORMAL,
                                            exitCode) &&
                exitCode == 0)
                repaired = true;
        }
    } catch (...) {
        reason = "Repair by a remaining branding failed: " + rt::DescribeCurrentException();
        repaired = false;
    }
    if (!repaired)
        installer::Log(
            "Repair of file registration by another currently installed branding failed");
    installer::LogReason(reason);
}
