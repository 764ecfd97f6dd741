// The process-wide owner of the software updater: keeps its settings, decides when a check is
// due, points the updater at the application's own source, the usage-reporting page or the
// branding's default, supplies the public key of signed update files, runs the check and
// records whether an application build is available.
#pragma once

#include "foundation/core/notifier.h"
#include "network/nexoraupdaterconfig.h"
#include "network/updater/softwareupdater.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Posted to the notification window at the end of every check request: wParam = the caller's
// message value, lParam = 1 when an update is available.
inline constexpr UINT WM_SOFTWARE_UPDATE_CHECKED = WM_USER + 3;

// What the controller takes from the branding and the program.
class TBrandingManager;

struct TSoftwareUpdaterCtrlSettings {
    std::string KernelClassID;     // NexoraKernelClassID: the application's AppId
    std::string ConfigKeyBase;     // SoftwareUpdaterConfigKeyBase: the installed-applications store
    std::string HighLevelKeyPart;  // HighLevelRegistryKeyPart
    std::string BrandingKeyPart;   // BrandingRegistryKeyPart
    std::string ConfigKeyLocation; // SoftwareUpdaterConfigKeyLocation
    std::string GPOConfigKeyLocation;   // GPOSoftwareUpdaterConfigKeyLocation
    bool DisableSoftwareUpdate = false; // DisableSoftwareUpdate
    bool UsageReportingEnabled = false; // SUDUsageReportingEnabled
    std::string ReportingAddress;       // SUDReportingAdress
    std::string DefaultUpdateAddress;   // branding text SoftwareUpdaterDefaultUpdateAddress
    std::string DefaultUpdateFile;      // branding text SoftwareUpdaterDefaultUpdateFile
    int32_t Delay = 0;                  // SoftwareUpdaterDelay, in days
    int32_t BuildNumber = 0;            // of the running program
    std::string Language;               // three letters, of the running program
    // The usage-report query of the "SEARCH" scope (the reporting page, "?", the query and the
    // default update file), and what to do once a report was delivered. Usage reporting
    // supplies both.
    std::function<std::string()> UsageReportQuery;
    std::function<void()> OnUsageReportDelivered;
};

// The settings of the running program from its branding and version information.
TSoftwareUpdaterCtrlSettings SoftwareUpdaterCtrlSettingsFromBranding();
// The program's public key of signed update-information files (a CryptoAPI public-key blob).
std::string_view SoftwareUpdatePublicKey();

// Updates may be managed: Windows Vista or later with user account control on, or else a member
// of the Administrators group.
bool MayManageUpdates();

class TNexoraSoftwareUpdaterCtrl {
public:
    explicit TNexoraSoftwareUpdaterCtrl(const TSoftwareUpdaterCtrlSettings& settings);
    // Frees the updater (its sources delete their downloads) and removes its temporary folder
    // when it is empty.
    ~TNexoraSoftwareUpdaterCtrl();
    TNexoraSoftwareUpdaterCtrl(const TNexoraSoftwareUpdaterCtrl&) = delete;
    TNexoraSoftwareUpdaterCtrl& operator=(const TNexoraSoftwareUpdaterCtrl&) = delete;

    // Starts a check when one is due (or forced); ignored while a check runs.
    void CheckForUpdates(bool force, uint8_t messageValue);
    bool Running() const { return running_; }
    bool CheckFailed() const { return checkFailed_; }
    bool CheckDue();
    // Enabled in the settings and not disabled by the branding.
    bool SoftwareUpdateEnabled();

    void SetNotificationWindow(HWND window) { notificationWindow_ = window; }
    // Fills the stream with the program's public key of signed update files.
    void ProvideKey(rt::TStream& key) const;

    TNexoraUpdaterConfigSection& Section() { return *section_; }
    TSoftwareUpdater& Updater() { return *updater_; }
    // Reads the stored item of the available application build ("UpdateData": the item as the
    // object writer streams it, scrambled) into item; false when none is stored. A stored value
    // that does not read raises the reader's error.
    bool ReadUpdateData(TSoftwareComponentItem& item);

private:
    void ClearPendingUpdate();
    // The stored name of the pending update package, wide as the registry keeps it.
    std::wstring PendingUpdateFile();
    void RegisterUpdateSource(TApplicationInfo* record);
    void EndCheck();
    void PostResult();
    void Heard(int32_t code, void* sender, const TNotifyParam* params, int32_t count);
    void RetrievalEnded();
    void StoreUpdateData(TSoftwareComponentItem& item);

    TSoftwareUpdaterCtrlSettings settings_;
    rt::ComPtr<TNotifier> notifier_;
    std::unique_ptr<TSoftwareUpdater> updater_;
    std::unique_ptr<TNexoraUpdaterConfigSection> section_;
    bool running_ = false;
    bool checkFailed_ = false;
    bool mayManage_ = false;
    uint8_t messageValue_ = 0;
    HWND notificationWindow_ = nullptr;
    // Where the settings are stored (not the policy's key).
    HKEY storeRoot_ = nullptr;
    std::string storeKey_;
};

// Created on first use (from the main thread) with the branding's settings; freed at the end of
// the process.
TNexoraSoftwareUpdaterCtrl& GetNexoraSoftwareUpdaterCtrl();
// The folder rule of the controller's temporary folder: only an existing folder whose name
// starts with "nxrsutmp" is removed, and only when empty.
void RemoveUpdaterTemporaryFolder(const std::string& folder);
void RemoveUpdaterTemporaryFolder(const std::wstring& folder);
