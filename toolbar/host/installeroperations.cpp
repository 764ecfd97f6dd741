#include "toolbar/host/installeroperations.h"

#include "foundation/core/stringtools.h"
#include "foundation/files/filetools.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/writeablehkcu.h"
#include "network/repository/repositoryremoval.h"
#include "runtime/com/comguard.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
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
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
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

// The repository's update folder goes as the installer deletes it: by the names its definitions
// list, whatever their signatures (content signed for another key, or damaged, goes as well),
// while the updater's mutex is held. The operation's engine only reads the uninstallation page.
// E_FAIL when anything of the folder stays, its definitions unreadable included.
HRESULT DeleteRepository(bool silent, std::string& uninstallPage)
{
    {
        // Released before the deletion: the engine holds its current version open.
        const TRepositoryAccess repository;
        if (!silent)
            uninstallPage = repository.ApplicationConfigText("UninstallationPageURL");
    }
    const auto branding = toolbarlib::GetBrandingManager();
    const toolbarlib::TApplicationCoreConfig* core = branding ? branding->Section() : nullptr;
    const std::wstring updateFolder = core ? RepositoryUpdateFolder(*branding) : std::wstring();
    if (updateFolder.empty())
        return S_OK;
    return DeleteRepositoryFolder(
               updateFolder, L"VersionDefinition.xml",
               [](const std::string& line) { SendTraceMessage(1, line); },
               rt::AnsiToWide(core->FileRepositoryUpdaterMutexName()))
               ? S_OK
               : E_FAIL;
}

// The removal steps. Every step runs: the uninstaller goes on deleting files in any case, so each
// step's reason goes to the trace. The answer is S_OK, or the repository deletion's failure: a
// repository left behind (its definitions unreadable, a running update) is not a removal done.
HRESULT RemovalSteps(bool silent)
{
    Step("Unregistering the library's classes", UnregisterServer);
    UninstallIEToolbarOperation();
    UninstallIEExplorerBarOperation();
    std::string uninstallPage;
    const HRESULT repository = Step("Deleting the repository", [silent, &uninstallPage] {
        return DeleteRepository(silent, uninstallPage);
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
    return FAILED(repository) ? repository : S_OK;
}

// What the embedded install changed, so that the embedded removal takes back only that:
// RootFolderKeyLocation may be an application's own key and the helper's policy entry another
// installation's. A value the install overwrote is kept as it was (type and bytes) and put back;
// what it created goes. A later install keeps what an earlier one recorded while it still names
// this library's folder: a repair or upgrade finds it there, yet it is still ours. Anything else
// found there is whoever made it's.
// The removal runs elevated. What the install changed in HKLM is recorded in HKLM, beside the
// root folder value, where only administrators write: the removal reads nothing else for what it
// writes or deletes there. The helper's policy entry lives in HKCU, and so does its record, in
// the toolbar's own key (which the removal deletes); the removal acts only on an entry right below
// the browser's policy list, and only while it names this library's folder.
// Beside the root folder: the key path when the install created the value, or the key path with
// the value as it was when it overwrote one.
const char kCreatedRootFolderValue[] = "EmbeddedInstallCreatedRootFolder";
const char kReplacedRootFolderValue[] = "EmbeddedInstallReplacedRootFolder";
const char kOldRootFolderValue[] = "EmbeddedInstallOldRootFolder";
// The outermost HKLM key the install created on the way to that key: it and the keys below it on
// that way were made by the install.
const char kCreatedRootKeysValue[] = "EmbeddedInstallCreatedRootFolderKeys";
const char* const kRootFolderRecordValues[] = {kCreatedRootFolderValue, kReplacedRootFolderValue,
                                               kOldRootFolderValue, kCreatedRootKeysValue};
// In the toolbar's key: the HKCU path of the helper's policy entry the install created, or of the
// one whose values it overwrote (those that were there beside it, under the prefix and their
// names).
const char kCreatedPolicyValue[] = "EmbeddedInstallCreatedElevationPolicy";
const char kReplacedPolicyValue[] = "EmbeddedInstallReplacedElevationPolicy";
const char kOldValuePrefix[] = "EmbeddedInstallOld";
const char* const kPolicyValueNames[] = {"AppPath", "AppName", "Policy"};

// A registry value as it was: its type and bytes, as the wide calls give them (a text in UTF-16),
// so that a text outside the code page goes back unchanged.
struct TRawValue {
    DWORD Type = REG_NONE;
    std::string Data;
};

struct TRootFolderRecord {
    std::string Key;              // empty: the install changed no root folder
    std::optional<TRawValue> Old; // the value overwritten; none: the install created it
    std::string OutermostKey;     // empty: the install created no key
};

struct TPolicyRecord {
    std::string Entry; // empty: the install changed no entry
    bool Replaced = false;
    std::map<std::string, TRawValue> Old; // the overwritten entry's values that were there
};

struct TEmbeddedRecord {
    TRootFolderRecord RootFolder;
    TPolicyRecord Policy;
};

[[noreturn]] void RaiseRegistryError(LONG code, HKEY root, const std::string& key,
                                     const std::string& name)
{
    throw EQPXRegistryWindowsError(static_cast<int32_t>(code),
                                   TRegistryErrorContext{root, key, name});
}

// None when the key or the value is missing.
std::optional<TRawValue> ReadRawValue(HKEY root, const std::string& key, const std::string& name)
{
    const std::wstring wideKey = rt::AnsiToWide(key);
    const std::wstring wideName = rt::AnsiToWide(name);
    HKEY handle = nullptr;
    LONG code = RegOpenKeyExW(root, wideKey.c_str(), 0, KEY_QUERY_VALUE, &handle);
    if (code == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (code != ERROR_SUCCESS)
        RaiseRegistryError(code, root, key, name);
    const rt::TRegKey opened(handle);
    TRawValue value;
    for (;;) {
        DWORD size = static_cast<DWORD>(value.Data.size());
        code = RegQueryValueExW(handle, wideName.c_str(), nullptr, &value.Type,
                                reinterpret_cast<BYTE*>(value.Data.data()), &size);
        if (code == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (code == ERROR_SUCCESS && size <= value.Data.size()) {
            value.Data.resize(size);
            return value;
        }
        if (code != ERROR_SUCCESS && code != ERROR_MORE_DATA)
            RaiseRegistryError(code, root, key, name);
        value.Data.resize(size);
    }
}

// Writes the value as it was, or deletes it when it was not there.
void PutBackValue(HKEY root, const std::string& key, const std::string& name,
                  const std::optional<TRawValue>& value)
{
    const std::wstring wideKey = rt::AnsiToWide(key);
    const std::wstring wideName = rt::AnsiToWide(name);
    const LONG code =
        value ? RegSetKeyValueW(root, wideKey.c_str(), wideName.c_str(), value->Type,
                                value->Data.data(), static_cast<DWORD>(value->Data.size()))
              : RegDeleteKeyValueW(root, wideKey.c_str(), wideName.c_str());
    if (code != ERROR_SUCCESS && !(code == ERROR_FILE_NOT_FOUND && !value))
        RaiseRegistryError(code, root, key, name);
}

// A string value of the text, as the wide calls store it.
TRawValue TextValue(const std::string& text)
{
    const std::wstring wide = rt::AnsiToWide(text);
    TRawValue value{REG_SZ, std::string((wide.size() + 1) * sizeof(wchar_t), '\0')};
    std::memcpy(value.Data.data(), wide.c_str(), value.Data.size());
    return value;
}

// The text of a string value, up to its first null; none for another type.
std::optional<std::wstring> TextOf(const std::optional<TRawValue>& value)
{
    if (!value || (value->Type != REG_SZ && value->Type != REG_EXPAND_SZ))
        return std::nullopt;
    std::wstring text(value->Data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), value->Data.data(), text.size() * sizeof(wchar_t));
    text.resize(std::wcslen(text.c_str()));
    return text;
}

// A recorded path; empty when missing or not text.
std::string ReadRecordText(HKEY root, const std::string& key, const std::string& name)
{
    const std::optional<std::wstring> text = TextOf(ReadRawValue(root, key, name));
    return text ? rt::WideToAnsi(*text) : std::string();
}

bool NamesThisFolder(const std::optional<TRawValue>& value)
{
    std::optional<std::wstring> text = TextOf(value);
    if (!text || text->empty())
        return false;
    if (text->back() != L'\\')
        *text += L'\\';
    return rt::WideSameText(*text, rt::AnsiToWide(toolbarlib::GetBrandingFolder()));
}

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

// The names of RootFolderKeyLocation as the branding gives it now.
std::vector<std::string> RootFolderKeyNames()
{
    return KeyNames(TCoreBranding().Core().RootFolderKeyLocation());
}

// Whether the recorded key is RootFolderKeyLocation's key now and the recorded outermost key one
// of that key's parents (or the key); a record naming other keys names nothing.
bool OnRootFolderChain(const TRootFolderRecord& record, const std::vector<std::string>& names)
{
    const std::vector<std::string> recorded = KeyNames(record.Key);
    const std::vector<std::string> outermost = KeyNames(record.OutermostKey);
    return !names.empty() && recorded.size() == names.size() &&
           rt::SameText(KeyPath(recorded, recorded.size()), KeyPath(names, names.size())) &&
           outermost.size() <= names.size() &&
           rt::SameText(KeyPath(outermost, outermost.size()), KeyPath(names, outermost.size()));
}

// The record beside the root folder value of RootFolderKeyLocation's key. A path that is not
// text names nothing, and so does an overwritten root folder recorded without the value it
// overwrote.
TRootFolderRecord ReadRootFolderRecord()
{
    TRootFolderRecord record;
    const std::vector<std::string> names = RootFolderKeyNames();
    if (names.empty())
        return record;
    const std::string key = KeyPath(names, names.size());
    record.Key = ReadRecordText(HKEY_LOCAL_MACHINE, key, kCreatedRootFolderValue);
    if (record.Key.empty()) {
        record.Key = ReadRecordText(HKEY_LOCAL_MACHINE, key, kReplacedRootFolderValue);
        record.Old = ReadRawValue(HKEY_LOCAL_MACHINE, key, kOldRootFolderValue);
        if (!record.Old)
            record.Key.clear();
    }
    if (!record.Key.empty())
        record.OutermostKey = ReadRecordText(HKEY_LOCAL_MACHINE, key, kCreatedRootKeysValue);
    return record;
}

// Replaces the record beside the root folder value of the key (which exists) with this one.
void WriteRootFolderRecord(const std::string& key, const TRootFolderRecord& record)
{
    for (const char* name : kRootFolderRecordValues)
        PutBackValue(HKEY_LOCAL_MACHINE, key, name, std::nullopt);
    if (record.Key.empty())
        return;
    PutBackValue(HKEY_LOCAL_MACHINE, key,
                 record.Old ? kReplacedRootFolderValue : kCreatedRootFolderValue,
                 TextValue(record.Key));
    if (record.Old)
        PutBackValue(HKEY_LOCAL_MACHINE, key, kOldRootFolderValue, record.Old);
    if (!record.OutermostKey.empty())
        PutBackValue(HKEY_LOCAL_MACHINE, key, kCreatedRootKeysValue,
                     TextValue(record.OutermostKey));
}

// The toolbar's key, for the policy record; empty when it would name a whole root.
std::string RecordKey()
{
    const std::string key = TCoreBranding().Core().BaseToolbarKeyLocation();
    return NamesWholeRoot(key) ? std::string() : key;
}

// Replaces the policy record with this one; what an older record kept of the root folder there
// goes with it.
HRESULT WritePolicyRecord(const TPolicyRecord& policy)
{
    const std::string key = RecordKey();
    if (key.empty())
        return S_OK;
    TQPXRegistry registry(HKEY_CURRENT_USER, KEY_READ | KEY_WRITE);
    if (policy.Entry.empty() && !registry.KeyExists(key))
        return S_OK;
    registry.OpenKey(key, true);
    registry.CloseKey();
    std::vector<std::string> names(std::begin(kRootFolderRecordValues),
                                   std::end(kRootFolderRecordValues));
    names.push_back(kCreatedPolicyValue);
    names.push_back(kReplacedPolicyValue);
    for (const char* name : kPolicyValueNames)
        names.push_back(kOldValuePrefix + std::string(name));
    for (const std::string& name : names)
        PutBackValue(HKEY_CURRENT_USER, key, name, std::nullopt);
    if (!policy.Entry.empty()) {
        PutBackValue(HKEY_CURRENT_USER, key,
                     policy.Replaced ? kReplacedPolicyValue : kCreatedPolicyValue,
                     TextValue(policy.Entry));
        for (const auto& [name, value] : policy.Old)
            PutBackValue(HKEY_CURRENT_USER, key, kOldValuePrefix + name, value);
    }
    return S_OK;
}

TPolicyRecord ReadPolicyRecord()
{
    TPolicyRecord policy;
    const std::string key = RecordKey();
    if (key.empty())
        return policy;
    policy.Entry = ReadRecordText(HKEY_CURRENT_USER, key, kCreatedPolicyValue);
    if (policy.Entry.empty()) {
        policy.Entry = ReadRecordText(HKEY_CURRENT_USER, key, kReplacedPolicyValue);
        policy.Replaced = !policy.Entry.empty();
        if (policy.Replaced)
            for (const char* name : kPolicyValueNames)
                if (auto value =
                        ReadRawValue(HKEY_CURRENT_USER, key, kOldValuePrefix + std::string(name)))
                    policy.Old[name] = *value;
    }
    return policy;
}

// What an earlier install recorded that is still ours: at the places the branding names now, and
// still naming this library's folder.
TEmbeddedRecord StillOurs(const TEmbeddedRecord& recorded)
{
    TEmbeddedRecord kept;
    if (OnRootFolderChain(recorded.RootFolder, RootFolderKeyNames()) &&
        NamesThisFolder(ReadRawValue(HKEY_LOCAL_MACHINE, recorded.RootFolder.Key, "RootFolder")))
        kept.RootFolder = recorded.RootFolder;
    if (!recorded.Policy.Entry.empty() &&
        rt::SameText(recorded.Policy.Entry, IEElevationPolicyEntry()) &&
        IEElevationPolicyNamesThisFolder(recorded.Policy.Entry))
        kept.Policy = recorded.Policy;
    return kept;
}

// Writes the module's folder as the root folder. Unless the record still has it, what the write
// changes is recorded first, beside the value: a failure between the two cannot lose a value it
// overwrote, and a record that cannot be written leaves the value unwritten.
HRESULT WriteRootFolder(TRootFolderRecord& record)
{
    const std::vector<std::string> names = RootFolderKeyNames();
    if (names.empty())
        throw EQPXRegistryException("RootFolderKeyLocation names no key");
    const std::string key = KeyPath(names, names.size());
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    if (record.Key.empty()) {
        const std::optional<TRawValue> old = ReadRawValue(HKEY_LOCAL_MACHINE, key, "RootFolder");
        // A value already naming this folder is whoever wrote it's: the write changes nothing.
        TRootFolderRecord made;
        if (!NamesThisFolder(old)) {
            size_t existing = names.size();
            while (existing > 0 && !registry.KeyExists(KeyPath(names, existing)))
                --existing;
            made = {key, old, existing < names.size() ? KeyPath(names, existing + 1) : ""};
        }
        registry.OpenKey(key, true);
        registry.CloseKey();
        WriteRootFolderRecord(key, made);
        record = made;
    }
    registry.OpenKey(key, true);
    registry.WriteString("RootFolder", toolbarlib::GetBrandingFolder());
    return S_OK;
}

// The library's classes and the browser's elevation policy; unless the record still has it, a
// policy entry the write made or overwrote is recorded, with the values it overwrote. An entry
// that cannot be looked at counts as another's: nothing of it is taken back, and the
// registration goes on.
void RegisterEmbeddedLibrary(TEmbeddedRecord& record)
{
    std::optional<TPolicyRecord> candidate;
    if (record.Policy.Entry.empty())
        Step("Looking at the browser's elevation policy", [&candidate] {
            const std::string entry = IEElevationPolicyEntry();
            if (entry.empty())
                return S_OK;
            if (!IEElevationPolicyExists()) {
                candidate = TPolicyRecord{entry, false, {}};
            } else if (!IEElevationPolicyNamesThisFolder(entry)) {
                candidate = TPolicyRecord{entry, true, {}};
                for (const char* name : kPolicyValueNames)
                    if (auto value = ReadRawValue(HKEY_CURRENT_USER, entry, name))
                        candidate->Old[name] = *value;
            }
            return S_OK;
        });
    RegisterLibrary();
    if (candidate)
        Step("Recording the browser's elevation policy", [&record, &candidate] {
            if (!IEElevationPolicyNamesThisFolder(candidate->Entry))
                return S_OK;
            record.Policy = *candidate;
            return WritePolicyRecord(record.Policy);
        });
}

HRESULT EmbeddedInstall()
{
    TEmbeddedRecord record;
    Step("Reading the record of an earlier embedded install", [&record] {
        record = StillOurs({ReadRootFolderRecord(), ReadPolicyRecord()});
        return S_OK;
    });
    Step("Starting the record of the embedded install",
         [&record] { return WritePolicyRecord(record.Policy); });
    const HRESULT rootFolder =
        Step("Writing the root folder", [&record] { return WriteRootFolder(record.RootFolder); });
    // The next reader sees the root folder just written.
    toolbarlib::ReleaseBrandingManager();
    HRESULT result = rootFolder;
    if (SUCCEEDED(rootFolder)) {
        result = ExtractFirefoxToolbarOperation();
        if (SUCCEEDED(result))
            InstallIEToolbarBand(false);
    }
    RegisterEmbeddedLibrary(record);
    return result;
}

// The root folder the install changed, while it still names this library's folder (an
// application installed there since owns it then): put back as it was, or deleted; then the
// record beside it, and the keys the install made on the way, from the deepest up, each while
// nothing else is left in it.
HRESULT TakeBackRootFolder(const TRootFolderRecord& record)
{
    const std::vector<std::string> names = RootFolderKeyNames();
    if (names.empty())
        return S_OK;
    const std::string key = KeyPath(names, names.size());
    if (record.Key.empty() || !OnRootFolderChain(record, names)) {
        if (!record.Key.empty())
            SendTraceMessage(1, "The recorded root folder key " + record.Key +
                                    " is not RootFolderKeyLocation's and is left.");
        WriteRootFolderRecord(key, {});
        return S_OK;
    }
    const std::optional<TRawValue> value = ReadRawValue(HKEY_LOCAL_MACHINE, key, "RootFolder");
    const bool ours = NamesThisFolder(value);
    if (ours)
        PutBackValue(HKEY_LOCAL_MACHINE, key, "RootFolder", record.Old);
    else if (value)
        SendTraceMessage(1, "The root folder is not this library's folder and is kept.");
    // Once the value is back: a failure before leaves the record for another removal.
    WriteRootFolderRecord(key, {});
    const size_t outermost = KeyNames(record.OutermostKey).size();
    if (!ours || outermost == 0)
        return S_OK;
    TQPXRegistry registry(HKEY_LOCAL_MACHINE, KEY_READ);
    for (size_t level = names.size(); level >= outermost; --level) {
        const std::string path = KeyPath(names, level);
        if (!registry.TryOpenKey(path))
            continue;
        const bool empty = !registry.HasValues() && !registry.HasSubKeys();
        registry.CloseKey();
        // Not the registry object's tree deletion: a key someone fills meanwhile must stay.
        if (!empty || RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str()) != ERROR_SUCCESS)
            break;
    }
    return S_OK;
}

// The policy entry the install changed, while it is right below the list and names this
// library's folder: its values put back as they were, or the entry deleted.
HRESULT TakeBackElevationPolicy(const TPolicyRecord& record)
{
    if (record.Entry.empty())
        return S_OK;
    if (!record.Replaced) {
        RemoveIEElevationPolicy(record.Entry);
        return S_OK;
    }
    if (!IEElevationPolicyNamesThisFolder(record.Entry))
        return S_OK;
    for (const char* name : kPolicyValueNames) {
        const auto old = record.Old.find(name);
        PutBackValue(HKEY_CURRENT_USER, record.Entry, name,
                     old != record.Old.end() ? std::optional(old->second) : std::nullopt);
    }
    return S_OK;
}

// The silent removal, then what the embedded install changed: the root folder and the helper's
// elevation policy. Its answer is the removal's.
HRESULT EmbeddedUninstall()
{
    // Read first: the removal deletes the toolbar's key that holds the policy record.
    TEmbeddedRecord record;
    Step("Reading what the embedded install changed", [&record] {
        record.RootFolder = ReadRootFolderRecord();
        record.Policy = ReadPolicyRecord();
        return S_OK;
    });
    const HRESULT result = RemovalSteps(true);
    Step("Taking back the root folder",
         [&record] { return TakeBackRootFolder(record.RootFolder); });
    Step("Taking back the browser's elevation policy",
         [&record] { return TakeBackElevationPolicy(record.Policy); });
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

// Operations that use the branding release the branding manager before they return: the next
// one may run after files changed, and reads the branding again. The upgrade flags and the
// operations that do nothing leave it.
struct TOperation {
    const char* Name;
    HRESULT (*Run)();
    bool ReleasesBranding = true;
};

const TOperation kOperations[] = {
    {"Install_DoAfterFilesExtractionOperation", AfterFilesExtraction},
    {"Install_Silent_DoAfterFilesExtractionOperation", AfterFilesExtraction},
    {"Install_DoInstallationOperation", InstallationSteps},
    {"Install_Silent_DoInstallationOperation", InstallationSteps},
    {"Install_DoInstallationCompletionOperation", WelcomePage},
    {"Install_Silent_DoInstallationCompletionOperation", Nothing, false},
    {"Upgrade_DoAfterFilesExtractionOperation", SetUpgradeFlags, false},
    {"Upgrade_Silent_DoAfterFilesExtractionOperation", SetUpgradeFlags, false},
    {"Upgrade_DoInstallationOperation", UpgradeInstallation},
    {"Upgrade_Silent_DoInstallationOperation", UpgradeInstallation},
    {"Upgrade_DoInstallationCompletionOperation", Nothing, false},
    {"Upgrade_Silent_DoInstallationCompletionOperation", Nothing, false},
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
    const rt::TComInitGuard com;
    return InstallIEToolbarBand(true);
}

HRESULT UninstallIEToolbarOperation()
{
    const rt::TComInitGuard com;
    return UninstallIEToolbarBand();
}

HRESULT ShowIEToolbarOperation()
{
    const rt::TComInitGuard com;
    return ShowIEToolbarBand();
}

HRESULT HideIEToolbarOperation()
{
    const rt::TComInitGuard com;
    return HideIEToolbarBand();
}

HRESULT InstallIEExplorerBarOperation()
{
    const rt::TComInitGuard com;
    return Step("Installing the explorer bar", toolbarengine::InstallIEExplorerBarControl);
}

HRESULT UninstallIEExplorerBarOperation()
{
    const rt::TComInitGuard com;
    Step("Removing the explorer bar", [] {
        toolbarengine::UninstallIEExplorerBarControl();
        return S_OK;
    });
    return S_OK;
}

HRESULT InstallFirefoxToolbarOperation()
{
    const rt::TComInitGuard com;
    return InstallFirefoxContainer();
}

HRESULT UninstallFirefoxToolbarOperation()
{
    const rt::TComInitGuard com;
    return UninstallFirefoxContainer();
}

HRESULT ExtractFirefoxToolbarOperation()
{
    const rt::TComInitGuard com;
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
    const rt::TComInitGuard com;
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
        // For this call only, on whatever thread the caller has; a thread in the multi-threaded
        // apartment (RPC_E_CHANGED_MODE) has COM already.
        const rt::TComInitGuard com;
        // The library's own folder is the installation this operation works on: what it puts
        // off to the restart (the Firefox container below its branding) may lie there.
        const std::string module = GetModuleFileNameLong(true);
        const std::wstring before = SetRestartInstallationFolder(
            module.empty() ? std::wstring() : rt::AnsiToWide(rt::ExtractFileDir(module)));
        const auto restore = rt::ScopeExit([&before] { SetRestartInstallationFolder(before); });
        const HRESULT result = Step(operation.Name, operation.Run);
        if (operation.ReleasesBranding)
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
