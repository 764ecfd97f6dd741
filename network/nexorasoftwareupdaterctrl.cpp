#include "network/nexorasoftwareupdaterctrl.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/gpostorage.h"
#include "config/storages/registrystorage.h"
#include "foundation/files/filetools.h"
#include "foundation/system/productversion.h"
#include "foundation/system/registry.h"
#include "foundation/encoders/scrambler.h"
#include "foundation/streams/persistentfilers.h"
#include "foundation/system/sysinfo.h"
#include "network/reportingmanager.h"
#include "network/updater/softwareupdatertools.h"
#include "runtime/text/datetime.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <cmath>

namespace {

constexpr const char* TemporaryFolderName = "nxrsutmp";

std::string CreateTemporaryFolder()
{
    // The folder for the narrow calls, in its short form where the code page lacks a letter of
    // it; empty when it has no such form.
    const std::string system = GetTempFolder();
    if (system.empty())
        return system;
    try {
        // Made new, a name counting as free only when its folder is made: one found existing is
        // another's.
        const std::string folder =
            ForceFolderExists(system)
                ? MakeNumberedName(system + TemporaryFolderName,
                                   [](const std::string& name) { return MakeNewFolder(name); })
                : std::string();
        if (!folder.empty())
            return folder + '\\';
    } catch (const rt::Exception&) {
    }
    return system;
}

double Today()
{
    return std::floor(rt::Date());
}

} // namespace

bool MayManageUpdates()
{
    if (IsWindowsVersionAtLeast(OSVersionWindowsVista) && IsUACEnabled())
        return true;
    return IsUserAdministrator();
}

void RemoveUpdaterTemporaryFolder(const std::wstring& folder)
{
    std::wstring path = folder;
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.size() < 8 ||
        !rt::WideSameText(name.substr(0, 8), rt::AnsiToWide(TemporaryFolderName)))
        return;
    // The temporary folder is the user's: the folder goes only as itself (read-only too).
    RemoveFolderWhereNamed(path);
}

void RemoveUpdaterTemporaryFolder(const std::string& folder)
{
    RemoveUpdaterTemporaryFolder(rt::AnsiToWide(folder));
}

TSoftwareUpdaterCtrlSettings SoftwareUpdaterCtrlSettingsFromBranding()
{
    TSoftwareUpdaterCtrlSettings settings;
    TBrandingManager* branding = GetBrandingManager();
    if (TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr) {
        settings.KernelClassID = core->NexoraKernelClassID();
        settings.ConfigKeyBase = core->SoftwareUpdaterConfigKeyBase();
        settings.HighLevelKeyPart = core->HighLevelRegistryKeyPart();
        settings.BrandingKeyPart = core->BrandingRegistryKeyPart();
        settings.ConfigKeyLocation = core->SoftwareUpdaterConfigKeyLocation();
        settings.GPOConfigKeyLocation = core->GPOSoftwareUpdaterConfigKeyLocation();
        settings.DisableSoftwareUpdate = core->DisableSoftwareUpdate();
        settings.UsageReportingEnabled = core->SUDUsageReportingEnabled();
        settings.ReportingAddress = core->SUDReportingAdress();
        settings.Delay = core->SoftwareUpdaterDelay();
        settings.DefaultUpdateAddress =
            branding->GetResourceString("SoftwareUpdaterDefaultUpdateAddress");
        settings.DefaultUpdateFile =
            branding->GetResourceString("SoftwareUpdaterDefaultUpdateFile");
    }
    if (TVeltraneVersionInfo* version = VeltraneVersionInfo()) {
        settings.BuildNumber = rt::StrToIntDef(version->BuildNumber, 0);
        settings.Language = version->LanguageCode;
    }
    settings.UsageReportQuery = [] {
        return GetNexora2MainAppReportingManager().BuildQuery("SEARCH");
    };
    settings.OnUsageReportDelivered = [] {
        GetNexora2MainAppReportingManager().DeleteScope("SEARCH");
    };
    return settings;
}

TNexoraSoftwareUpdaterCtrl::TNexoraSoftwareUpdaterCtrl(const TSoftwareUpdaterCtrlSettings& settings)
    : settings_(settings), notifier_(rt::MakeComObject<TNotifier>(this)),
      updater_(std::make_unique<TSoftwareUpdater>())
{
    mayManage_ = MayManageUpdates();
    const HKEY root =
        IsWindowsVersionAtLeast(OSVersionWindowsVista) ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::unique_ptr<TRegistryConfigStorage> base = TRegistryConfigStorage::CreateForBranding(
        root, settings_.HighLevelKeyPart, settings_.BrandingKeyPart, settings_.ConfigKeyLocation,
        mayManage_, true);
    storeRoot_ = base->GetRootKey();
    storeKey_ = base->KeyPath();
    auto policy = std::make_unique<TQPXCachedGPOConfigStorage>(
        base.release(), settings_.GPOConfigKeyLocation, true);
    section_ = std::make_unique<TNexoraUpdaterConfigSection>(std::move(policy));
    section_->SetEncoderClass(CreateEncoder<TIAEncryption>);
    if (mayManage_) {
        section_->SetAppId(settings_.KernelClassID);
        section_->SetBuildNumber(settings_.BuildNumber);
        if (!section_->SoftwareUpdateToInstall())
            ClearPendingUpdate();
    }
    updater_->Initialize(settings_.Language, CreateTemporaryFolder(), settings_.ConfigKeyBase,
                         mayManage_);
    checkFailed_ = false;
    updater_->UseSignedFiles = true;
    updater_->KeyProvider = [this](TRSAUpdateInformationFile&, rt::TStream& key) {
        ProvideKey(key);
    };
    if (TApplicationInfo* record = updater_->FindApplication(settings_.KernelClassID))
        RegisterUpdateSource(record);
    notifier_->Subscribe(NotifyApplicationUpdateLocationChanged, updater_.get(),
                         NotificationCallback<&TNexoraSoftwareUpdaterCtrl::Heard>(this));
}

TNexoraSoftwareUpdaterCtrl::~TNexoraSoftwareUpdaterCtrl()
{
    const std::string folder = updater_->TemporaryFolder();
    notifier_.Reset();
    updater_.reset();
    section_.reset();
    RemoveUpdaterTemporaryFolder(folder);
}

void TNexoraSoftwareUpdaterCtrl::ProvideKey(rt::TStream& key) const
{
    key.SetSize(0);
    key.SetPosition(0);
    for (const char byte : SoftwareUpdatePublicKey())
        key.WriteBuffer(&byte, 1);
}

std::wstring TNexoraSoftwareUpdaterCtrl::PendingUpdateFile()
{
    const std::string file = section_->SoftwareUpdateFile();
    if (file.empty())
        return {};
    // The name as the registry keeps it: read 8-bit, a letter the code page lacks comes back
    // best-fitted or as "?", and such a name can be another file's. A policy's value, which the
    // section reads first, is taken as the section gives it.
    try {
        TQPXRegistry registry(storeRoot_, KEY_QUERY_VALUE);
        std::wstring stored;
        if (registry.TryOpenKey(storeKey_) &&
            registry.TryReadWideString("SoftwareUpdateFile", stored, false) &&
            rt::WideToAnsi(stored) == file)
            return stored;
    } catch (const rt::Exception&) {
    }
    return rt::AnsiToWide(file);
}

void TNexoraSoftwareUpdaterCtrl::ClearPendingUpdate()
{
    const std::wstring file = PendingUpdateFile();
    if (file.empty())
        return;
    DeleteFileWhereNamed(file);
    const size_t slash = file.rfind(L'\\');
    if (slash != std::wstring::npos)
        RemoveUpdaterTemporaryFolder(file.substr(0, slash));
    section_->SetSoftwareUpdateFile("");
}

void TNexoraSoftwareUpdaterCtrl::RegisterUpdateSource(TApplicationInfo* record)
{
    updater_->ClearSources();
    std::string address = record ? record->GetUpdateInformationPath() : std::string();
    if (address.empty())
        address = settings_.UsageReportingEnabled ? settings_.ReportingAddress
                                                  : settings_.DefaultUpdateAddress;
    std::string file = record ? record->GetUpdateInformationFile() : std::string();
    if (file.empty())
        file = settings_.UsageReportingEnabled && settings_.UsageReportQuery
                   ? settings_.UsageReportQuery()
                   : settings_.DefaultUpdateFile;
    if (!address.empty())
        updater_->AddSource(address, ufHttp, file);
}

bool TNexoraSoftwareUpdaterCtrl::SoftwareUpdateEnabled()
{
    return section_->SoftwareUpdateEnabled() && !settings_.DisableSoftwareUpdate;
}

bool TNexoraSoftwareUpdaterCtrl::CheckDue()
{
    const double last = section_->LastSoftwareUpdate();
    if (last == 0)
        return true;
    return SoftwareUpdateEnabled() && last + settings_.Delay <= Today();
}

void TNexoraSoftwareUpdaterCtrl::PostResult()
{
    if (notificationWindow_ != nullptr)
        PostMessageA(notificationWindow_, WM_SOFTWARE_UPDATE_CHECKED, messageValue_,
                     section_->UpdateAvailable() ? 1 : 0);
}

void TNexoraSoftwareUpdaterCtrl::CheckForUpdates(bool force, uint8_t messageValue)
{
    if (running_)
        return;
    messageValue_ = messageValue;
    try {
        if (!SoftwareUpdateEnabled())
            return;
        if (!force && !CheckDue()) {
            PostResult();
            return;
        }
        running_ = true;
        void* retriever = &updater_->Retriever();
        auto callback = NotificationCallback<&TNexoraSoftwareUpdaterCtrl::Heard>(this);
        if (settings_.UsageReportingEnabled)
            notifier_->Subscribe(NotifyDownloadRedirected, retriever, callback);
        notifier_->Subscribe(NotifyRetrievalEnded, retriever, callback);
        notifier_->Subscribe(NotifyRetrievalFailed, retriever, callback);
        checkFailed_ = false;
        if (updater_->DeletionDeferred()) {
            // No retrieval means no end notification: end the check here, so that nobody
            // waits for it forever.
            EndCheck();
            return;
        }
        section_->SetLastSoftwareUpdate(Today());
        if (TApplicationInfo* record = updater_->FindApplication(settings_.KernelClassID))
            RegisterUpdateSource(record);
        updater_->Start();
    } catch (const ESoftwareUpdaterException&) {
        if (running_)
            EndCheck();
    }
}

void TNexoraSoftwareUpdaterCtrl::EndCheck()
{
    void* retriever = &updater_->Retriever();
    auto callback = NotificationCallback<&TNexoraSoftwareUpdaterCtrl::Heard>(this);
    if (notifier_->IsSubscribed(NotifyRetrievalFailed, NotifyRetrievalFailed, retriever, callback))
        notifier_->Unsubscribe(NotifyRetrievalFailed, retriever, callback);
    if (notifier_->IsSubscribed(NotifyRetrievalEnded, NotifyRetrievalEnded, retriever, callback))
        notifier_->Unsubscribe(NotifyRetrievalEnded, retriever, callback);
    if (notifier_->IsSubscribed(NotifyDownloadRedirected, NotifyDownloadRedirected, retriever,
                                callback))
        notifier_->Unsubscribe(NotifyDownloadRedirected, retriever, callback);
    PostResult();
    running_ = false;
}

void TNexoraSoftwareUpdaterCtrl::Heard(int32_t code, void*, const TNotifyParam* params,
                                       int32_t count)
{
    switch (code) {
    case NotifyRetrievalFailed:
        section_->SetLastSoftwareUpdate(Today() - 2);
        checkFailed_ = true;
        break;
    case NotifyRetrievalEnded:
        RetrievalEnded();
        break;
    case NotifyDownloadRedirected:
        if (settings_.OnUsageReportDelivered)
            settings_.OnUsageReportDelivered();
        break;
    case NotifyApplicationUpdateLocationChanged:
        if (count > 0) {
            auto* record = reinterpret_cast<TApplicationInfo*>(params[0]);
            if (record != nullptr && record->AppId == settings_.KernelClassID) {
                section_->SetLastSoftwareUpdate(0);
                RegisterUpdateSource(record);
            }
        }
        break;
    default:
        break;
    }
}

void TNexoraSoftwareUpdaterCtrl::RetrievalEnded()
{
    void* retriever = &updater_->Retriever();
    auto callback = NotificationCallback<&TNexoraSoftwareUpdaterCtrl::Heard>(this);
    notifier_->Unsubscribe(NotifyRetrievalFailed, retriever, callback);
    notifier_->Unsubscribe(NotifyRetrievalEnded, retriever, callback);
    if (settings_.UsageReportingEnabled)
        notifier_->Unsubscribe(NotifyDownloadRedirected, retriever, callback);
    TSoftwareComponentList& result = updater_->GetUpdates();
    bool available = false;
    if (!checkFailed_ && mayManage_) {
        if (TSoftwareComponentItem* build = result.FindByGUID(settings_.KernelClassID)) {
            StoreUpdateData(*build);
            available = true;
        }
    }
    section_->SetUpdateAvailable(available);
    PostResult();
    running_ = false;
}

void TNexoraSoftwareUpdaterCtrl::StoreUpdateData(TSoftwareComponentItem& item)
{
    // The item's published properties as the object writer streams them, scrambled by the
    // section's encoder.
    rt::TMemoryStream streamed;
    SavePersistentToStream(item, streamed);
    streamed.SetPosition(0);
    rt::TMemoryStream scrambled;
    section_->EncoderClass()()->Encode(streamed, scrambled);
    section_->WriteBinaryValue("UpdateData", &scrambled);
}

bool TNexoraSoftwareUpdaterCtrl::ReadUpdateData(TSoftwareComponentItem& item)
{
    rt::TMemoryStream scrambled;
    if (!section_->ReadBinaryValue("UpdateData", scrambled) || scrambled.Size() == 0)
        return false;
    rt::TMemoryStream streamed;
    if (!section_->EncoderClass()()->Decode(scrambled, streamed))
        return false;
    LoadPersistentFromStream(item, streamed, true);
    return true;
}

namespace {

std::unique_ptr<TNexoraSoftwareUpdaterCtrl>& ControllerSlot()
{
    static std::unique_ptr<TNexoraSoftwareUpdaterCtrl> controller;
    return controller;
}

} // namespace

TNexoraSoftwareUpdaterCtrl& GetNexoraSoftwareUpdaterCtrl()
{
    std::unique_ptr<TNexoraSoftwareUpdaterCtrl>& slot = ControllerSlot();
    if (!slot)
        slot =
            std::make_unique<TNexoraSoftwareUpdaterCtrl>(SoftwareUpdaterCtrlSettingsFromBranding());
    return *slot;
}
