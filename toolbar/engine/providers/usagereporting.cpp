#include "toolbar/engine/providers/usagereporting.h"

#include "config/storages/streamstorage.h"
#include "foundation/encoders/scrambler.h"
#include "foundation/system/productversion.h"
#include "foundation/system/registry.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/timetools.h"
#include "foundation/system/writeablehkcu.h"
#include "network/repository/filerepositoryinterfaces.h"
#include "network/reportingmanager.h"
#include "network/repository/repositorydefinitioninterfaces.h"
#include "network/transfer/urlmoniker.h"
#include "runtime/text/datetime.h"
#include "runtime/text/hextext.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

constexpr REGSAM kStoreAccess = KEY_READ | KEY_WRITE;

std::string BaseToolbarKey()
{
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    return branding && branding->Section() ? branding->Section()->BaseToolbarKeyLocation()
                                           : std::string();
}

std::string VersionText(const toolbarlib::TIEVersion& version)
{
    return rt::Format("%d.%d.%d.%d", {version.Major, version.Minor, version.Build, version.Sub});
}

// The registered Firefox version (the machine's, else the user's); all zero when none.
toolbarlib::TIEVersion FirefoxVersion()
{
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        try {
            TQPXRegistry registry(root, KEY_READ);
            if (!registry.TryOpenKey("software\\mozilla\\Mozilla Firefox"))
                continue;
            const std::string text = registry.ReadStringDef("CurrentVersion", "");
            if (!text.empty())
                return toolbarlib::ParseIEVersion(text);
        } catch (const rt::Exception&) {
            // An unreadable version counts as none.
        }
    }
    return {};
}

} // namespace

// ---- TReportingManager -------------------------------------------------------------------------

TReportingManager::TReportingManager() : TReportingManager(HKEY_CURRENT_USER)
{
}

TReportingManager::TReportingManager(HKEY rootKey)
    : rootKey_(rootKey), scrambler_(std::make_unique<TIAEncryption>())
{
}

TReportingManager::~TReportingManager() = default;

void TReportingManager::SetScrambleParameter(uint8_t value)
{
    scrambler_->SetMixByte(value);
}

std::string TReportingManager::ScrambleText(const std::string& text) const
{
    rt::TStringStream source(text), target;
    scrambler_->Encode(source, target);
    return target.DataString();
}

std::string TReportingManager::UnscrambleText(const std::string& text) const
{
    rt::TStringStream source(text), target;
    if (!scrambler_->Decode(source, target))
        throw rt::EConvertError("Scrambled text cannot be restored");
    return target.DataString();
}

std::string TReportingManager::TextToHex(const std::string& text)
{
    return rt::HexEncode(text);
}

std::string TReportingManager::HexToText(const std::string& hex)
{
    std::string text;
    if (!rt::HexDecode(hex, text))
        throw rt::EConvertError("'" + hex + "' is not hexadecimal text");
    return text;
}

int32_t TReportingManager::ComputeCheckValue(const std::string& query)
{
    return ReportCheckValue(query);
}

std::string TReportingManager::CodedName(const std::string& name) const
{
    return TextToHex(ScrambleText(name));
}

std::string TReportingManager::TodayText() const
{
    return rt::FormatDateTime("yyyymmdd", NowUtc());
}

void TReportingManager::SetValue(const std::string& scope, const std::string& name,
                                 const std::string& value)
{
    TQPXRegistry registry(rootKey_, kStoreAccess);
    registry.OpenKey(storeKey_, true);
    registry.OpenKey(CodedName(scope), true);
    registry.WriteString(CodedName(TranslateValueName(name)), value);
}

void TReportingManager::IncrementCounter(const std::string& scope, const std::string& name)
{
    SetValue(scope, "date", TodayText());
    TQPXRegistry registry(rootKey_, kStoreAccess);
    registry.OpenKey(storeKey_, true);
    const std::string scopeKey = CodedName(scope);
    const std::string value = CodedName(TranslateValueName(name));
    int32_t count = 1;
    if (registry.KeyExists(scopeKey)) {
        registry.OpenKey(scopeKey, false);
        if (registry.ValueExists(value))
            count = rt::StrToInt(registry.ReadStringSafe(value, "0")) + 1;
    } else {
        registry.OpenKey(scopeKey, true);
    }
    try {
        registry.WriteString(value, std::to_string(count));
    } catch (const EQPXRegistryException&) {
        // A count that cannot be written is lost; the report goes on without it.
    }
}

std::string TReportingManager::GetScopeReport(const std::string& scope)
{
    std::string report;
    try {
        TQPXRegistry registry(rootKey_, kStoreAccess);
        registry.OpenKey(storeKey_, true);
        if (!registry.HasSubKeys() || !registry.TryOpenKey(CodedName(scope)))
            return report;
        rt::TStringList names;
        registry.GetValueNames(names);
        for (int i = 0; i < names.Count(); ++i) {
            const std::string value = registry.ReadString(names.Strings(i));
            report += UnscrambleText(HexToText(names.Strings(i))) + "=" + value + "&";
        }
    } catch (const rt::Exception&) {
        // What the store could not give ends the report; what came before is kept.
    }
    return report;
}

void TReportingManager::DeleteScope(const std::string& scope)
{
    TQPXRegistry registry(rootKey_, kStoreAccess);
    if (registry.TryOpenKey(storeKey_))
        registry.DeleteKey(CodedName(scope));
}

// ---- TUsageReportEventsList --------------------------------------------------------------------

void TUsageReportEventsList::Add(const TUsageReportEventInfo& event)
{
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
}

int TUsageReportEventsList::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<int>(events_.size());
}

// ---- TIEToolbarReportingManager ----------------------------------------------------------------

TIEToolbarReportingManager::TIEToolbarReportingManager() : TReportingManager(GetIEWriteableHKCU())
{
    protectedKey_ = RootKey();
    if (protectedKey_ == nullptr)
        SetRootKey(HKEY_CURRENT_USER);
    SetScrambleParameter(ToolbarReportScrambleParameter);
    SetStoreKey(BaseToolbarKey() + "\\SUD");
    activationReportPending_ = false;
    const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
    userActivated_ = config->UserUsageReportConfig().UserActivated();
    const std::string stored = config->UserUsageReportConfig().UserID();
    userId_ = toolbarengine::GetUserID();
    // A new identity has not reported its activation yet.
    if (!rt::SameText(stored, userId_))
        userActivated_ = false;
    moniker_ = std::make_unique<TUrlMoniker>();
    moniker_->OnDone = [this](TUrlMoniker&, HRESULT result) { UploadDone(result); };
}

TIEToolbarReportingManager::~TIEToolbarReportingManager()
{
    if (moniker_ && moniker_->Running())
        moniker_->Cancel();
    moniker_.reset();
    if (protectedKey_ != nullptr)
        RegCloseKey(protectedKey_);
}

std::string TIEToolbarReportingManager::TranslateValueName(const std::string& name) const
{
    static const std::pair<const char*, const char*> table[] = {
        {"Machine", "m"}, {"User", "u"}, {"date", "d"}, {"Campaign", "cid"}};
    for (const auto& [longName, shortName] : table)
        if (name == longName)
            return shortName;
    return name;
}

std::string TIEToolbarReportingManager::GetReportingAddress() const
{
    if (!ReportingAddress.empty() && ReportingAddress.back() == '/')
        return ReportingAddress;
    return ReportingAddress + "/";
}

std::string TIEToolbarReportingManager::GetScopeReport(const std::string& scope)
{
    const std::string pairs = TReportingManager::GetScopeReport(scope);
    std::string version = "0", build = "0";
    try {
        const TVeltraneVersionInfo info;
        version = info.VersionText;
        build = info.BuildNumber;
    } catch (const rt::Exception&) {
        // Without a version block the report says 0.
    }
    std::string os, browsers;
    if (activationReportPending_) {
        OSVERSIONINFOA system{};
        system.dwOSVersionInfoSize = sizeof(system);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        GetVersionExA(&system);
#pragma GCC diagnostic pop
        os = "osp=" + std::to_string(system.dwPlatformId) + "&" +
             "osv=" + std::to_string(system.dwMajorVersion) + "." +
             std::to_string(system.dwMinorVersion) + "." + std::to_string(system.dwBuildNumber) +
             "&";
        browsers = "bv=" + VersionText(toolbarlib::GetIEVersion()) + "&";
        const toolbarlib::TIEVersion firefox = FirefoxVersion();
        if (firefox.Major >= 1)
            browsers += "bvf=" + VersionText(firefox) + "&";
    }
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    const std::string brandingId =
        branding && branding->Section() ? branding->Section()->BrandingID() : std::string();
    const std::string query = "v=" + version + "|" + build + "|" + brandingId + "|" +
                              ContentVersion + "&" + browsers + "u=" + userId_ + "&" + os + pairs;
    return GetReportingAddress() + ReportingPage + "?" + query +
           "i=" + std::to_string(ComputeCheckValue(query));
}

void TIEToolbarReportingManager::IncrementCounter(const std::string& scope, const std::string& name)
{
    if (!UsageReportingEnabled)
        return;
    if (!userActivated_ && UserActivationReporting) {
        if (UserSearchCountReporting)
            events_.Add({scope, name, std::string()});
        if (!activationReportPending_) {
            activationReportPending_ = true;
            SendActivationReport();
        }
    } else if (UserSearchCountReporting) {
        TReportingManager::IncrementCounter(scope, name);
    }
}

void TIEToolbarReportingManager::LogUsageEvent(const std::string& scope, const std::string& name,
                                               bool triggerActivation, const std::string& value)
{
    if (!UsageReportingEnabled)
        return;
    if (triggerActivation && !userActivated_ && UserActivationReporting) {
        if (UserSearchCountReporting)
            events_.Add({scope, name, value});
        if (!activationReportPending_) {
            activationReportPending_ = true;
            SendActivationReport();
        }
        return;
    }
    if (!UserSearchCountReporting)
        return;
    if (!value.empty())
        SetValue(scope, name, value);
    else
        TReportingManager::IncrementCounter(scope, name);
}

void TIEToolbarReportingManager::SendActivationReport()
{
    SetValue("SEARCH", "Machine", GetInstallID());
    SetValue("SEARCH", "Campaign", GetToolbarConfig()->GlobalUsageReportConfig().CampaignID());
    // A request that could not start is an ended activation: the next activating event tries
    // again.
    if (!UploadUsageReport(true, true))
        activationReportPending_ = false;
}

bool TIEToolbarReportingManager::UploadUsageReport(bool force, bool asynchronous)
{
    if (!force && !userActivated_)
        return true;
    if (moniker_->Running()) {
        SendTraceMessage(1, "Usage report upload skipped: an upload is running");
        return false;
    }
    try {
        moniker_->Asynchronous = asynchronous;
        moniker_->SetURL(GetScopeReport("SEARCH"));
        moniker_->Execute();
    } catch (const rt::Exception& e) {
        SendTraceMessage(1, "Usage report upload failed: " + e.Message());
        return false;
    }
    return true;
}

void TIEToolbarReportingManager::UploadDone(HRESULT result)
{
    try {
        const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
        config->UserUsageReportConfig().SetLastUsageReportUpload(rt::Now());
        if (result != S_OK) {
            activationReportPending_ = false;
            return;
        }
        DeleteScope("SEARCH");
        if (!activationReportPending_)
            return;
        config->UserUsageReportConfig().SetUserActivated(true);
        userActivated_ = true;
        activationReportPending_ = false;
        events_.ReplayFromEnd([this](const TUsageReportEventInfo& event) {
            if (!event.Value.empty())
                SetValue(event.Scope, event.Name, event.Value);
            else
                TReportingManager::IncrementCounter(event.Scope, event.Name);
        });
    } catch (const rt::Exception& e) {
        SendTraceMessage(1, "Usage report completion failed: " + e.Message());
    }
}

void TIEToolbarReportingManager::LoadSettings(ILiveContentEngine* engine)
{
    rt::ComPtr<IStream> stream;
    if (engine != nullptr &&
        SUCCEEDED(engine->OpenFile(L"Config\\ApplicationConfig.ini", stream.GetAddressOf())) &&
        stream) {
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        TReadOnlyStreamConfigStorage storage(stream.Get(), "ApplicationConfig");
        const auto text = [&](const char* name) {
            std::string value;
            try {
                return storage.ReadString(name, value) ? value : std::string();
            } catch (const rt::Exception&) {
                return std::string();
            }
        };
        // Each switch reads False when its key is missing or not a Boolean.
        const auto flag = [&](const char* name) {
            bool value = false;
            try {
                return storage.ReadBool(name, value) && value;
            } catch (const rt::Exception&) {
                return false;
            }
        };
        ReportingAddress = text("SUDReportingAddress");
        ReportingPage = text("SUDReportingPage");
        UserActivationReporting = flag("SUDUserActivationReporting");
        UsageReportingEnabled = flag("SUDUsageReportingEnabled");
        UserSearchCountReporting = flag("SUDUserSearchCountReporting");
    }
    LONG version = 0;
    rt::ComPtr<IFileRepository> repository;
    rt::ComPtr<IFileRepositoryVersion> current;
    rt::ComPtr<IFileRepositoryDefinition> definition;
    if (engine != nullptr && SUCCEEDED(engine->GetRepository(repository.GetAddressOf())) &&
        repository && repository->GetCurrentVersion(current.GetAddressOf()) == S_OK && current &&
        current->GetDefinition(definition.GetAddressOf()) == S_OK && definition)
        version = repodef::VersionOf(definition.Get());
    ContentVersion = std::to_string(version);
}

// ---- process-wide ------------------------------------------------------------------------------

namespace {

std::mutex managerLock;
std::shared_ptr<TIEToolbarReportingManager> processManager;

// Copies the values of the source key and then, depth first, of every sub-key; destination keys
// are created when missing.
void CopyTree(HKEY sourceRoot, const std::string& source, HKEY destinationRoot,
              const std::string& destination)
{
    {
        TQPXRegistry target(destinationRoot, KEY_ALL_ACCESS);
        target.CreateKey(destination);
    }
    CopyRegistryKeyValues(sourceRoot, source, destinationRoot, destination);
    rt::TStringList children;
    {
        TQPXRegistry registry(sourceRoot, KEY_READ);
        registry.OpenKey(source, false);
        registry.GetKeyNames(children);
    }
    for (int i = 0; i < children.Count(); ++i)
        CopyTree(sourceRoot, source + "\\" + children.Strings(i), destinationRoot,
                 destination + "\\" + children.Strings(i));
}

// The values of the key, when it exists and holds any.
void CopyValuesIfAny(HKEY sourceRoot, const std::string& source, HKEY destinationRoot,
                     const std::string& destination)
{
    TQPXRegistry registry(sourceRoot, KEY_READ);
    if (!registry.TryOpenKey(source) || !registry.HasValues())
        return;
    TQPXRegistry target(destinationRoot, KEY_ALL_ACCESS);
    target.CreateKey(destination);
    CopyRegistryKeyValues(sourceRoot, source, destinationRoot, destination);
}

void CopyTreeIfExists(HKEY sourceRoot, const std::string& source, HKEY destinationRoot,
                      const std::string& destination)
{
    TQPXRegistry registry(sourceRoot, KEY_READ);
    if (registry.KeyExists(source))
        CopyTree(sourceRoot, source, destinationRoot, destination);
}

} // namespace

std::shared_ptr<TIEToolbarReportingManager> GetIEToolbarReportingManager()
{
    std::lock_guard<std::mutex> guard(managerLock);
    if (!processManager)
        processManager = std::make_shared<TIEToolbarReportingManager>();
    return processManager;
}

void ReleaseIEToolbarReportingManager()
{
    std::shared_ptr<TIEToolbarReportingManager> manager;
    {
        std::lock_guard<std::mutex> guard(managerLock);
        manager.swap(processManager);
    }
}

bool IEToolbarUploadRunning()
{
    std::lock_guard<std::mutex> guard(managerLock);
    return processManager && processManager->Moniker().Running();
}

void LoadUsageReportingSettings(ILiveContentEngine* engine)
{
    GetIEToolbarReportingManager()->LoadSettings(engine);
}

void ImportProtectedModeUsageData()
{
    if (!IsWindowsVersionAtLeast(OSVersionWindowsVista))
        return;
    const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
    if (config->UserUsageReportConfig().VistaUsageDataImportDone())
        return;
    const HKEY protectedKey = GetIEWriteableHKCU();
    if (protectedKey == nullptr)
        return;
    try {
        const std::string base = BaseToolbarKey();
        CopyTreeIfExists(HKEY_CURRENT_USER, base + "\\SUD", protectedKey, base + "\\SUD");
        CopyValuesIfAny(HKEY_CURRENT_USER, base, protectedKey, base);
        const std::string sid = GetCurrentUserSidString();
        if (!sid.empty()) {
            const std::string virtualized =
                "Software\\Microsoft\\Internet Explorer\\InternetRegistry\\REGISTRY\\USER\\" + sid +
                "\\" + base;
            CopyTreeIfExists(HKEY_CURRENT_USER, virtualized + "\\SUD", protectedKey,
                             base + "\\SUD");
            CopyValuesIfAny(HKEY_CURRENT_USER, virtualized, protectedKey, base);
        }
    } catch (const rt::Exception& e) {
        // The toolbar starts without the earlier counts rather than not at all.
        SendTraceMessage(1, "Importing the protected-mode usage data failed: " + e.Message());
    }
    RegCloseKey(protectedKey);
    config->UserUsageReportConfig().SetVistaUsageDataImportDone(true);
}

} // namespace toolbarengine
