#include "toolbar/host/installeroperations.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/writeablehkcu.h"
#include "runtime/exceptions.h"
#include "runtime/files.h"
#include "runtime/handles.h"
#include "runtime/stringlist.h"
#include "runtime/sysutils.h"
#include "toolbar/engine/internetexplorer/iecontrols.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/host/comregistration.h"
#include "toolbar/host/enginesession.h"
#include "toolbar/host/firefoxcontainer.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/oldtoolbars.h"
#include "toolbar/host/repositoryaccess.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

#include <functional>

namespace toolbarhost {

namespace {

using toolbarlib::SendTraceMessage;

// Runs one step of a longer operation: a failure is traced and answered with its code, so that
// the steps after it still run.
HRESULT Step(const char* what, const std::function<HRESULT()>& step)
{
    try {
        return step();
    } catch (...) {
        SendTraceMessage(1, std::string(what) + " failed: " + rt::DescribeCurrentException());
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

bool IsVistaOrLater()
{
    return IsWindowsVersionAtLeast(OSVersionWindowsVista);
}

void OpenConfiguredPage(const std::string& url, const char* what)
{
    if (url.empty())
        return;
    if (!IsWebPageAddress(url)) {
        SendTraceMessage(1, std::string("The ") + what +
                                " is not a web address and is not opened: " + url);
        return;
    }
    toolbarlib::OpenUrlInDefaultBrowser(url);
}

// The library's classes and, from Vista on, the browser's elevation policy for the helper: the
// last steps of an installation, traced when they fail.
void RegisterLibrary()
{
    Step("Registering the library's classes", RegisterServer);
    if (IsVistaOrLater())
        Step("Writing the browser's elevation policy", [] {
            WriteIEElevationPolicy();
            return S_OK;
        });
}

// Every step runs; the answer is the first failing step's.
HRESULT InstallationSteps()
{
    HRESULT first = S_OK;
    const auto note = [&first](HRESULT result) {
        if (FAILED(result) && SUCCEEDED(first))
            first = result;
    };
    note(Step("Making sure an install id exists", [] {
        toolbarengine::GetInstallID();
        return S_OK;
    }));
    note(ExtractFirefoxToolbarOperation());
    note(InstallFirefoxToolbarOperation());
    note(InstallIEToolbarOperation());
    note(InstallIEExplorerBarOperation());
    // Registered in any case; its answer is not part of the installation's.
    RegisterLibrary();
    return first;
}

HRESULT WelcomePage()
{
    const TRepositoryAccess repository;
    OpenConfiguredPage(repository.ApplicationConfigText("WelcomePageURL"), "welcome page");
    return S_OK;
}

HRESULT UninstallReport()
{
    const TCoreBranding branding;
    if (!branding.Core().UsageReportLogUninstall())
        return S_OK;
    const TRepositoryAccess repository;
    if (!repository.Initialized())
        return S_OK;
    toolbarengine::LoadUsageReportingSettings(repository.Engine());
    const auto manager = toolbarengine::GetIEToolbarReportingManager();
    manager->LogUsageEvent("SEARCH", branding.Core().UsageReportLogUninstallValue(), false, "1");
    // Synchronous: the report is out before the uninstaller goes on deleting files.
    manager->UploadUsageReport(true, false);
    return S_OK;
}

// A key path that is empty or made only of blanks and backslashes names the whole root.
bool NamesWholeRoot(const std::string& key)
{
    return key.find_first_not_of(" \\") == std::string::npos;
}

// The toolbar's key, then each parent it leaves without sub-keys and values (created on the way
// to it), up to the first level below the root, which stays whatever it holds.
void DeleteToolbarKey(HKEY root, const std::string& key)
{
    TQPXRegistry registry(root, KEY_ALL_ACCESS);
    registry.DeleteKey(key);
    std::string parent = rt::ExcludeTrailingBackslash(key);
    parent.erase(0, parent.find_first_not_of('\\'));
    for (;;) {
        const size_t cut = parent.find_last_of('\\');
        if (cut == std::string::npos)
            break;
        parent.resize(cut);
        if (parent.find('\\') == std::string::npos)
            break;
        if (!registry.TryOpenKey("\\" + parent))
            continue;
        const bool empty = !registry.HasSubKeys() && !registry.HasValues();
        registry.CloseKey();
        // Not the registry object's tree deletion: a key someone fills meanwhile must stay.
        if (!empty || RegDeleteKeyA(root, parent.c_str()) != ERROR_SUCCESS)
            break;
    }
}

HRESULT DeleteToolbarKeys()
{
    const std::string key = TCoreBranding().Core().BaseToolbarKeyLocation();
    if (NamesWholeRoot(key)) {
        SendTraceMessage(1, "The toolbar's key \"" + key +
                                "\" names a whole registry root; nothing is deleted.");
        return E_FAIL;
    }
    DeleteToolbarKey(HKEY_CURRENT_USER, key);
    if (IsVistaOrLater()) {
        if (const rt::TRegKey protectedRoot{GetIEWriteableHKCU()})
            DeleteToolbarKey(protectedRoot.Get(), key);
    }
    return S_OK;
}

// The removal steps; E_FAIL when any of them failed (traced), the later ones run all the same.
HRESULT RemovalSteps(bool silent)
{
    bool failed = false;
    const auto note = [&failed](HRESULT result) {
        if (FAILED(result))
            failed = true;
    };
    note(Step("Unregistering the library's classes", UnregisterServer));
    note(UninstallIEToolbarOperation());
    note(UninstallIEExplorerBarOperation());
    std::string uninstallPage;
    note(Step("Deleting the repository", [silent, &uninstallPage] {
        const TRepositoryAccess repository;
        if (!repository.Initialized())
            return S_OK;
        if (!silent)
            uninstallPage = repository.ApplicationConfigText("UninstallationPageURL");
        return repository.Engine()->DeleteRepository();
    }));
    note(UninstallFirefoxToolbarOperation());
    note(DeleteFirefoxToolbarOperation());
    note(Step("Resetting the Firefox component registries", [] {
        ResetFirefoxComponentRegistry();
        return S_OK;
    }));
    note(Step("Deleting the toolbar's keys", DeleteToolbarKeys));
    note(Step("Clearing InstallIDMissingAtUpgrade", [] {
        toolbarengine::GetToolbarConfig()->GlobalUsageReportConfig().SetInstallIDMissingAtUpgrade(
            false);
        return S_OK;
    }));
    if (!silent)
        OpenConfiguredPage(uninstallPage, "uninstallation page");
    return failed ? E_FAIL : S_OK;
}

HRESULT EmbeddedInstall()
{
    const HRESULT rootFolder = Step("Writing the root folder", [] {
        const TCoreBranding branding;
        TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
        registry.OpenKey(branding.Core().RootFolderKeyLocation(), true);
        registry.WriteString("RootFolder", toolbarlib::GetBrandingFolder());
        return S_OK;
    });
    // The next reader sees the root folder just written.
    toolbarlib::ReleaseBrandingManager();
    HRESULT result = rootFolder;
    if (SUCCEEDED(rootFolder)) {
        result = ExtractFirefoxToolbarOperation();
        if (SUCCEEDED(result))
            InstallIEToolbarBand(false);
    }
    RegisterLibrary();
    return result;
}

// The root folder the embedded install wrote, when it still names this library's folder (an
// application installed there since owns it then), and its key when nothing else is left in it.
HRESULT RemoveEmbeddedRootFolder()
{
    const std::string key = TCoreBranding().Core().RootFolderKeyLocation();
    if (NamesWholeRoot(key))
        return S_OK;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    std::string root;
    if (!registry.TryOpenKey(key) || !registry.TryReadString("RootFolder", root))
        return S_OK;
    if (!rt::SameText(rt::IncludeTrailingPathDelimiter(root), toolbarlib::GetBrandingFolder())) {
        SendTraceMessage(1,
                         "The root folder " + root + " is not this library's folder and is kept.");
        return S_OK;
    }
    registry.DeleteValue("RootFolder");
    const bool empty = !registry.HasValues() && !registry.HasSubKeys();
    registry.CloseKey();
    if (empty)
        registry.DeleteKey(key);
    return S_OK;
}

// The removal steps, then what only the embedded install writes: the root folder and the
// helper's elevation policy.
HRESULT EmbeddedUninstall()
{
    const HRESULT result = RemovalSteps(true);
    const HRESULT root = Step("Removing the root folder", RemoveEmbeddedRootFolder);
    Step("Removing the browser's elevation policy", [] {
        RemoveIEElevationPolicy();
        return S_OK;
    });
    return FAILED(result) ? result : root;
}

HRESULT SetUpgradeFlags()
{
    toolbarengine::TUserConfigSection& user = toolbarengine::GetToolbarConfig()->UserConfig();
    user.SetIsToolbarActivationEventCalled(false);
    user.SetIsToolbarMovedByUser(false);
    return S_OK;
}

HRESULT UpgradeInstallation()
{
    Step("Checking the install id", [] {
        auto& global = toolbarengine::GetToolbarConfig()->GlobalUsageReportConfig();
        if (global.InstallID().empty())
            global.SetInstallIDMissingAtUpgrade(true);
        return S_OK;
    });
    return InstallationSteps();
}

HRESULT AfterFilesExtraction()
{
    if (TCoreBranding().Core().ImportAndUninstallPreviousMarloweToolbar())
        ImportOldToolbars();
    return S_OK;
}

HRESULT Nothing()
{
    return S_OK;
}

struct TOperation {
    const char* Name;
    HRESULT (*Run)();
};

const TOperation kOperations[] = {
    {"Install_DoAfterFilesExtractionOperation", AfterFilesExtraction},
    {"Install_Silent_DoAfterFilesExtractionOperation", AfterFilesExtraction},
    {"Install_DoInstallationOperation", InstallationSteps},
    {"Install_Silent_DoInstallationOperation", InstallationSteps},
    {"Install_DoInstallationCompletionOperation", WelcomePage},
    {"Install_Silent_DoInstallationCompletionOperation", Nothing},
    {"Upgrade_DoAfterFilesExtractionOperation", SetUpgradeFlags},
    {"Upgrade_Silent_DoAfterFilesExtractionOperation", SetUpgradeFlags},
    {"Upgrade_DoInstallationOperation", UpgradeInstallation},
    {"Upgrade_Silent_DoInstallationOperation", UpgradeInstallation},
    {"Upgrade_DoInstallationCompletionOperation", Nothing},
    {"Upgrade_Silent_DoInstallationCompletionOperation", Nothing},
    {"Uninstall_DoUninstallationInitializationOperation", UninstallReport},
    {"Uninstall_Silent_DoUninstallationInitializationOperation", UninstallReport},
    {"Uninstall_DoBeforeFilesDeletionOperation", [] { return RemovalSteps(false); }},
    {"Uninstall_Silent_DoBeforeFilesDeletionOperation", [] { return RemovalSteps(true); }},
    {"Install_DoEmbeddedInstall", EmbeddedInstall},
    {"Uninstall_DoEmbeddedUninstall", EmbeddedUninstall},
};

} // namespace

bool IsWebPageAddress(const std::string& url)
{
    const std::string lower = rt::LowerCase(rt::Trim(url));
    return (lower.rfind("http://", 0) == 0 && lower.size() > 7) ||
           (lower.rfind("https://", 0) == 0 && lower.size() > 8);
}

HRESULT InstallIEToolbarOperation()
{
    return InstallIEToolbarBand(true);
}

HRESULT UninstallIEToolbarOperation()
{
    return UninstallIEToolbarBand();
}

HRESULT ShowIEToolbarOperation()
{
    return ShowIEToolbarBand();
}

HRESULT HideIEToolbarOperation()
{
    return HideIEToolbarBand();
}

HRESULT InstallIEExplorerBarOperation()
{
    return Step("Installing the explorer bar", toolbarengine::InstallIEExplorerBarControl);
}

HRESULT UninstallIEExplorerBarOperation()
{
    Step("Removing the explorer bar", [] {
        toolbarengine::UninstallIEExplorerBarControl();
        return S_OK;
    });
    return S_OK;
}

HRESULT InstallFirefoxToolbarOperation()
{
    return InstallFirefoxContainer();
}

HRESULT UninstallFirefoxToolbarOperation()
{
    return UninstallFirefoxContainer();
}

HRESULT ExtractFirefoxToolbarOperation()
{
    return Step("Extracting the Firefox container", [] {
        ExtractFirefoxContainer(FirefoxExtensionFolder());
        return S_OK;
    });
}

HRESULT DeleteFirefoxToolbarOperation()
{
    return Step("Deleting the Firefox container", [] {
        DeleteFirefoxContainer(FirefoxExtensionFolder());
        return S_OK;
    });
}

HRESULT ExecuteInstallerOperation(const char* name)
{
    if (name == nullptr || *name == 0)
        return S_OK;
    for (const TOperation& operation : kOperations) {
        if (!rt::SameText(name, operation.Name))
            continue;
        const HRESULT result = Step(operation.Name, operation.Run);
        // The next operation may run after files changed: it reads the branding again.
        toolbarlib::ReleaseBrandingManager();
        return result;
    }
    SendTraceMessage(0, std::string("Unknown installer operation: ") + name);
    return E_FAIL;
}

HRESULT HandleCommandLineParameters(const char* commandLine)
{
    if (commandLine == nullptr || *commandLine == 0)
        return S_FALSE;
    try {
        const char* position = commandLine;
        for (;;) {
            std::string token;
            position = GetNextCommandLineToken(position, token);
            if (token.empty())
                break;
            rt::TStringList parts;
            SplitStringToList(token, '=', parts);
            if (parts.Count() >= 2 && rt::SameText(parts.Get(0), "/cid"))
                toolbarengine::GetToolbarConfig()->GlobalUsageReportConfig().SetCampaignID(
                    parts.Get(1));
        }
    } catch (...) {
        SendTraceMessage(1, "Reading the command line failed: " + rt::DescribeCurrentException());
    }
    return S_OK;
}

} // namespace toolbarhost
