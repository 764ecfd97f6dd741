#include "toolbar/host/installeroperations.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/writeablehkcu.h"
#include "network/repository/repositoryremoval.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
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

#include <algorithm>
#include <functional>
#include <vector>

namespace toolbarhost {

namespace {

using toolbarlib::SendTraceMessage;

// Runs one step of a longer operation so that the steps after it still run, and traces why it
// failed: the exception, or the failing answer. keepCode false answers E_FAIL for any exception,
// as the callers of the Firefox container's exports are told.
HRESULT Step(const char* what, const std::function<HRESULT()>& step, bool keepCode = true)
{
    HRESULT result = S_OK;
    try {
        result = step();
    } catch (...) {
        SendTraceMessage(1, std::string(what) + " failed: " + rt::DescribeCurrentException());
        return keepCode ? rt::ResultFromCaughtException(E_FAIL) : E_FAIL;
    }
    if (FAILED(result))
        SendTraceMessage(1, std::string(what) + " failed: 0x" + rt::IntToHex(result, 8));
    return result;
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

// Every step runs. The setups that call this count the installation done when any of the four
// steps succeeded (a machine without Firefox still gets the band); when every one failed, the
// first failure tells why.
HRESULT InstallationSteps()
{
    Step("Making sure an install id exists", [] {
        toolbarengine::GetInstallID();
        return S_OK;
    });
    // Braces: the steps run in this order.
    const HRESULT results[] = {
        ExtractFirefoxToolbarOperation(),
        InstallFirefoxToolbarOperation(),
        InstallIEToolbarOperation(),
        InstallIEExplorerBarOperation(),
    };
    // Registered in any case; its answer is not part of the installation's.
    RegisterLibrary();
    return CombineInstallationResults(results);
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

// The removal steps. Every step runs, and the answer is S_OK whatever they answered: the
// uninstaller goes on deleting files in any case, so each step's reason goes to the trace.
HRESULT RemovalSteps(bool silent)
{
    Step("Unregistering the library's classes", UnregisterServer);
    UninstallIEToolbarOperation();
    UninstallIEExplorerBarOperation();
    std::string uninstallPage;
    Step("Deleting the repository", [silent, &uninstallPage] {
        std::wstring updateFolder;
        {
            const TRepositoryAccess repository;
            if (!repository.Initialized())
                return S_OK;
            if (!silent)
                uninstallPage = repository.ApplicationConfigText("UninstallationPageURL");
            updateFolder = repository.UpdateFolder();
        } // the engine goes first: it holds its current version open
        // By the names the definitions list, whatever their signatures: content signed for
        // another key, or damaged, goes as well.
        return DeleteRepositoryFolder(updateFolder, L"VersionDefinition.xml",
                                      [](const std::string& line) { SendTraceMessage(1, line); })
                   ? S_OK
                   : E_FAIL;
    });
    UninstallFirefoxToolbarOperation();
    DeleteFirefoxToolbarOperation();
    Step("Resetting the Firefox component registries", [] {
        ResetFirefoxComponentRegistry();
        return S_OK;
    });
    Step("Deleting the toolbar's keys", DeleteToolbarKeys);
    Step("Clearing InstallIDMissingAtUpgrade", [] {
        toolbarengine::GetToolbarConfig()->GlobalUsageReportConfig().SetInstallIDMissingAtUpgrade(
            false);
        return S_OK;
    });
    if (!silent)
        OpenConfiguredPage(uninstallPage, "uninstallation page");
    return S_OK;
}

// What the embedded install made that was not there before, kept in the toolbar's own key (which
// the removal deletes): the embedded removal takes back only that, since RootFolderKeyLocation may
// be an application's own key and the helper's policy another installation's. Each install starts
// a new record: what it finds there was not made by it, whoever made it. Keys are kept by their
// paths, so a RootFolderKeyLocation changed since the install does not lead the removal to
// another program's keys.
// The HKLM key whose RootFolder value the install created.
const char kCreatedRootFolderValue[] = "EmbeddedInstallCreatedRootFolder";
// The outermost HKLM key the install created on the way to that key: it and the keys below it on
// that way were made by the install.
const char kCreatedRootKeysValue[] = "EmbeddedInstallCreatedRootFolderKeys";
// The HKCU path of the helper's policy entry the install created.
const char kCreatedPolicyValue[] = "EmbeddedInstallCreatedElevationPolicy";

struct TEmbeddedRecord {
    std::string RootFolderKey;
    std::string OutermostRootKey;
    std::string PolicyEntry;
};

// The key's names from the root down, without empty ones.
std::vector<std::string> KeyNames(const std::string& key)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        if (end > start)
            names.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The path of the first count names.
std::string KeyPath(const std::vector<std::string>& names, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i > 0 ? "\\" : "") + names[i];
    return path;
}

// The toolbar's key, for the record; empty when it would name a whole root.
std::string RecordKey()
{
    const std::string key = TCoreBranding().Core().BaseToolbarKeyLocation();
    return NamesWholeRoot(key) ? std::string() : key;
}

void WriteEmbeddedRecord(const char* name, const std::string& value)
{
    const std::string key = RecordKey();
    if (key.empty())
        return;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    registry.OpenKey(key, true);
    registry.WriteString(name, value);
}

HRESULT ResetEmbeddedRecord()
{
    const std::string key = RecordKey();
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    if (key.empty() || !registry.TryOpenKey(key))
        return S_OK;
    for (const char* name : {kCreatedRootFolderValue, kCreatedRootKeysValue, kCreatedPolicyValue})
        registry.DeleteValue(name);
    return S_OK;
}

// A value that is not text (an older record) names nothing.
TEmbeddedRecord ReadEmbeddedRecord()
{
    TEmbeddedRecord record;
    const std::string key = RecordKey();
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ);
    if (key.empty() || !registry.TryOpenKey(key))
        return record;
    record.RootFolderKey = registry.ReadStringSafe(kCreatedRootFolderValue, {});
    record.OutermostRootKey = registry.ReadStringSafe(kCreatedRootKeysValue, {});
    record.PolicyEntry = registry.ReadStringSafe(kCreatedPolicyValue, {});
    return record;
}

// Writes the module's folder as the root folder and records what that created.
HRESULT WriteRootFolder()
{
    const std::vector<std::string> names = KeyNames(TCoreBranding().Core().RootFolderKeyLocation());
    if (names.empty())
        throw EQPXRegistryException("RootFolderKeyLocation names no key");
    const std::string key = KeyPath(names, names.size());
    TQPXRegistry reader(HKEY_LOCAL_MACHINE, KEY_READ);
    size_t existing = names.size();
    while (existing > 0 && !reader.KeyExists(KeyPath(names, existing)))
        --existing;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    registry.OpenKey(key, true);
    const bool valueThere = registry.ValueExists("RootFolder");
    registry.WriteString("RootFolder", toolbarlib::GetBrandingFolder());
    Step("Recording the root folder", [&] {
        if (!valueThere)
            WriteEmbeddedRecord(kCreatedRootFolderValue, key);
        if (existing < names.size())
            WriteEmbeddedRecord(kCreatedRootKeysValue, KeyPath(names, existing + 1));
        return S_OK;
    });
    return S_OK;
}

// The library's classes and the browser's elevation policy; a policy entry that the write made
// is recorded. An entry that cannot be looked for counts as there: nothing of it is taken back,
// and the registration goes on.
void RegisterEmbeddedLibrary()
{
    bool policyThere = true;
    Step("Looking for the browser's elevation policy", [&policyThere] {
        policyThere = IEElevationPolicyExists();
        return S_OK;
    });
    RegisterLibrary();
    if (!policyThere)
        Step("Recording the browser's elevation policy", [] {
            if (IEElevationPolicyExists())
                WriteEmbeddedRecord(kCreatedPolicyValue, IEElevationPolicyEntry());
            return S_OK;
        });
}

HRESULT EmbeddedInstall()
{
    Step("Starting the record of the embedded install", ResetEmbeddedRecord);
    const HRESULT rootFolder = Step("Writing the root folder", WriteRootFolder);
    // The next reader sees the root folder just written.
    toolbarlib::ReleaseBrandingManager();
    HRESULT result = rootFolder;
    if (SUCCEEDED(rootFolder)) {
        result = ExtractFirefoxToolbarOperation();
        if (SUCCEEDED(result))
            InstallIEToolbarBand(false);
    }
    RegisterEmbeddedLibrary();
    return result;
}

// The root folder the embedded install made, while it still names this library's folder (an
// application installed there since owns it then), and the keys it made on the way, from the
// deepest up, each while nothing else is left in it. All by the paths recorded.
HRESULT RemoveEmbeddedRootFolder(const TEmbeddedRecord& record)
{
    const std::vector<std::string> names = KeyNames(record.RootFolderKey);
    if (names.empty())
        return S_OK;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    std::string root;
    if (registry.TryOpenKey(KeyPath(names, names.size())) &&
        registry.TryReadString("RootFolder", root)) {
        if (rt::SameText(rt::IncludeTrailingPathDelimiter(root), toolbarlib::GetBrandingFolder()))
            registry.DeleteValue("RootFolder");
        else
            SendTraceMessage(1, "The root folder " + root +
                                    " is not this library's folder and is kept.");
    }
    registry.CloseKey();
    // Only the root folder's key and its parents: a record naming other keys names nothing.
    const std::vector<std::string> outermost = KeyNames(record.OutermostRootKey);
    if (outermost.empty() || outermost.size() > names.size() ||
        !rt::SameText(KeyPath(outermost, outermost.size()), KeyPath(names, outermost.size())))
        return S_OK;
    for (size_t level = names.size(); level >= outermost.size(); --level) {
        const std::string key = KeyPath(names, level);
        if (!registry.TryOpenKey(key))
            continue;
        const bool empty = !registry.HasValues() && !registry.HasSubKeys();
        registry.CloseKey();
        // Not the registry object's tree deletion: a key someone fills meanwhile must stay.
        if (!empty || RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str()) != ERROR_SUCCESS)
            break;
    }
    return S_OK;
}

// The silent removal, then what the embedded install made: the root folder and the helper's
// elevation policy. Its answer is the removal's.
HRESULT EmbeddedUninstall()
{
    // Read first: the removal deletes the toolbar's key that holds it.
    TEmbeddedRecord record;
    Step("Reading what the embedded install made", [&record] {
        record = ReadEmbeddedRecord();
        return S_OK;
    });
    const HRESULT result = RemovalSteps(true);
    Step("Removing the root folder", [&record] { return RemoveEmbeddedRootFolder(record); });
    if (!record.PolicyEntry.empty())
        Step("Removing the browser's elevation policy", [&record] {
            RemoveIEElevationPolicy(record.PolicyEntry);
            return S_OK;
        });
    return result;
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

HRESULT CombineInstallationResults(std::span<const HRESULT> results)
{
    HRESULT first = S_OK;
    for (const HRESULT result : results) {
        if (SUCCEEDED(result))
            return S_OK;
        if (first == S_OK)
            first = result;
    }
    return first;
}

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
    return Step(
        "Extracting the Firefox container",
        [] {
            ExtractFirefoxContainer(FirefoxExtensionFolder());
            return S_OK;
        },
        false);
}

HRESULT DeleteFirefoxToolbarOperation()
{
    return Step(
        "Deleting the Firefox container",
        [] {
            DeleteFirefoxContainer(FirefoxExtensionFolder());
            return S_OK;
        },
        false);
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
