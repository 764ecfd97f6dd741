// The toolbar's usage reporting: counts of what its user does, kept in a scrambled per-user
// registry store between uploads and sent with the install, user and version identifiers to the
// report server as one HTTP GET.
#pragma once

#include "network/repository/livecontentengineinterface.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TIAEncryption;
class TUrlMoniker;

namespace toolbarengine {

// The scrambler byte of the toolbar's store; everything that reads or writes it uses this one.
inline constexpr uint8_t ToolbarReportScrambleParameter = 0x3C;

// The report store: under the store key one sub-key per scope, under it one REG_SZ value per
// counter or value, both names scrambled and written as upper-case hexadecimal digits.
class TReportingManager {
public:
    TReportingManager();
    // root: a predefined root or an open key handle (not owned).
    explicit TReportingManager(HKEY rootKey);
    virtual ~TReportingManager();
    TReportingManager(const TReportingManager&) = delete;
    TReportingManager& operator=(const TReportingManager&) = delete;

    // Applied to value names before they are scrambled.
    virtual std::string TranslateValueName(const std::string& name) const { return name; }
    // "name=value&" for every value of the scope, in the registry's order; empty when there is
    // no such scope. Errors end the report and keep what was collected.
    virtual std::string GetScopeReport(const std::string& scope);
    // Stamps the scope with today's UTC date and counts one more. A stored count that is not a
    // number raises EConvertError; write errors are ignored.
    virtual void IncrementCounter(const std::string& scope, const std::string& name);

    // Write errors raise the registry exception.
    void SetValue(const std::string& scope, const std::string& name, const std::string& value);
    void DeleteScope(const std::string& scope);

    std::string ScrambleText(const std::string& text) const;
    // Raises EConvertError for data the scrambler cannot restore.
    std::string UnscrambleText(const std::string& text) const;
    static std::string TextToHex(const std::string& text);
    // Raises EConvertError for text that is not pairs of hexadecimal digits.
    static std::string HexToText(const std::string& hex);
    // The check value of the installer's reports (both report to one server).
    static int32_t ComputeCheckValue(const std::string& query);
    void SetScrambleParameter(uint8_t value);

    HKEY RootKey() const { return rootKey_; }
    const std::string& StoreKey() const { return storeKey_; }
    void SetStoreKey(const std::string& key) { storeKey_ = key; }

protected:
    // Today's UTC date as "yyyymmdd".
    virtual std::string TodayText() const;
    void SetRootKey(HKEY rootKey) { rootKey_ = rootKey; }

private:
    std::string CodedName(const std::string& name) const;

    HKEY rootKey_;
    std::string storeKey_;
    std::unique_ptr<TIAEncryption> scrambler_;
};

struct TUsageReportEventInfo {
    std::string Scope;
    std::string Name;
    std::string Value; // empty: a count
};

// The events of the activation period, kept until the activation report went through.
class TUsageReportEventsList {
public:
    void Add(const TUsageReportEventInfo& event);
    int Count() const;
    // Hands the records to the handler from the last to the first, each removed after it, under
    // the list's lock.
    template <class Handler> void ReplayFromEnd(Handler handler)
    {
        std::lock_guard<std::mutex> guard(lock_);
        while (!events_.empty()) {
            handler(events_.back());
            events_.pop_back();
        }
    }

private:
    mutable std::mutex lock_;
    std::vector<TUsageReportEventInfo> events_;
};

class TIEToolbarReportingManager : public TReportingManager {
public:
    // On the usage-report root; the store key is BaseToolbarKeyLocation + "\SUD".
    TIEToolbarReportingManager();
    ~TIEToolbarReportingManager() override;

    // "Machine" m, "User" u, "date" d, "Campaign" cid (case-sensitive); others unchanged.
    std::string TranslateValueName(const std::string& name) const override;
    // The whole report URL.
    std::string GetScopeReport(const std::string& scope) override;
    void IncrementCounter(const std::string& scope, const std::string& name) override;

    void LogUsageEvent(const std::string& scope, const std::string& name, bool triggerActivation,
                       const std::string& value);
    // True when nothing had to be sent or the request went out; false on a URL-moniker error.
    bool UploadUsageReport(bool force, bool asynchronous);
    void SendActivationReport();
    // The end of an upload, on the thread that started it.
    void UploadDone(HRESULT result);
    // ReportingAddress with a "/" at its end.
    std::string GetReportingAddress() const;
    const std::string& GetUserID() const { return userId_; }

    // From the repository's "Config\ApplicationConfig.ini" and its current version.
    void LoadSettings(ILiveContentEngine* engine);

    bool UserActivated() const { return userActivated_; }
    bool ActivationReportPending() const { return activationReportPending_; }
    bool UsageReportingEnabled = false;
    bool UserActivationReporting = false;
    bool UserSearchCountReporting = false;
    std::string ReportingAddress;
    std::string ReportingPage;
    std::string ContentVersion;
    TUsageReportEventsList& Events() { return events_; }
    TUrlMoniker& Moniker() { return *moniker_; }

private:
    HKEY protectedKey_ = nullptr;
    bool userActivated_ = false;
    bool activationReportPending_ = false;
    std::string userId_;
    std::unique_ptr<TUrlMoniker> moniker_;
    TUsageReportEventsList events_;
};

// The process-wide manager, made on first use under a lock; a holder keeps it after
// ReleaseIEToolbarReportingManager (the library's unload; tests).
std::shared_ptr<TIEToolbarReportingManager> GetIEToolbarReportingManager();
void ReleaseIEToolbarReportingManager();
// True while the process-wide manager's upload runs: the system then holds the transfer's
// callback, this library's code, so the library must stay loaded.
bool IEToolbarUploadRunning();
// The process-wide manager's settings from the engine's repository.
void LoadUsageReportingSettings(ILiveContentEngine* engine);

// Copies the usage data of earlier runs outside protected mode into the protected-mode key, once
// per user. Registry errors end the copy (traced); the done flag is set in every case.
void ImportProtectedModeUsageData();

} // namespace toolbarengine
