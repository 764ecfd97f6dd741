// Usage reporting: events counted per user in the registry under scrambled names, sent as the
// query of the software-update check's request; the counters of a scope go once the report
// was delivered.
#pragma once

#include "foundation/encoders/scrambler.h"

#include <functional>
#include <memory>
#include <string>

// The check value's offset; the receiving server uses the same one.
inline constexpr int32_t DefaultReportCheckValueOffset = 32;
// The check value that proves a report's query to the server: "&" and "=" count as blanks, each
// character adds its code minus the offset, and the sum's signed remainder by 1024 is the value.
// The toolbar's reports use it too.
int32_t ReportCheckValue(const std::string& query,
                         int32_t offset = DefaultReportCheckValueOffset);
// The scrambler byte of the installer's counter store; every program that shares the store
// uses the same one.
inline constexpr uint8_t DefaultInstallerReportMixByte = 0x5D;

class TReportingManager {
public:
    TReportingManager();
    virtual ~TReportingManager();
    TReportingManager(const TReportingManager&) = delete;
    TReportingManager& operator=(const TReportingManager&) = delete;

    virtual std::string GetShortName(const std::string& name) const { return name; }
    // The scope's values as "name=value&" pairs in the registry's order.
    virtual std::string BuildQuery(const std::string& scope);
    // Counts one event (and stamps the scope with today's UTC date). Errors are ignored.
    virtual void Increment(const std::string& scope, const std::string& name);

    void SetValue(const std::string& scope, const std::string& name, const std::string& text);
    void DeleteScope(const std::string& scope);
    int32_t CheckValue(const std::string& query) const;
    void SetMixByte(uint8_t value) { scrambler_->SetMixByte(value); }

    // Hexadecimal text of the scrambled bytes, and back ("" for a text that is not one).
    std::string EncodeName(const std::string& name) const;
    std::string DecodeName(const std::string& coded) const;

    const std::string& StoreKey() const { return storeKey_; }
    void SetStoreKey(const std::string& key) { storeKey_ = key; }
    int32_t CheckValueOffset = DefaultReportCheckValueOffset;

protected:
    // Today's UTC date as "yyyymmdd"; a seam for tests that pin the day.
    virtual std::string TodayText() const;

private:
    std::unique_ptr<TIAEncryption> scrambler_;
    std::string storeKey_; // below HKEY_CURRENT_USER
};

// What the installer's manager takes from its configuration and branding.
struct TInstallReportSettings {
    std::string StoreKey;                  // branding path of UserNexoraConfigKey + "\SUD"
    std::string BrandingID;                // branding value BrandingID
    std::string GlobalBrandingID;          // global configuration value BrandingID
    bool UsageReportingEnabled = false;    // SUDUsageReportingEnabled
    bool UserActivationReporting = false;  // SUDUserActivationReporting
    bool UserSearchCountReporting = false; // SUDUserSearchCountReporting
    std::string ReportingPage;             // SUDReportingPage
    std::string DefaultUpdateAddress;      // branding text SoftwareUpdaterDefaultUpdateAddress
    std::string DefaultUpdateFile;         // branding text SoftwareUpdaterDefaultUpdateFile
    std::string FileVersion;               // of the running program, with dots
    std::string BuildNumber;
    uint8_t MixByte = DefaultInstallerReportMixByte;
    int32_t CheckValueOffset = DefaultReportCheckValueOffset;
    // The user configuration values UserID and UserActivated.
    std::function<std::string()> ReadUserID;
    std::function<void(const std::string&)> WriteUserID;
    std::function<bool()> ReadUserActivated;
    std::function<void(bool)> WriteUserActivated;
    // The install id recorded for a branding in the brandings' documentation key (the
    // installer knows it); empty when there is none.
    std::function<std::string(const std::string& brandingId)> MachineInstallId;
    // Starts the software-update controller's forced check (message value 0), and tells
    // whether a check is still running.
    std::function<void()> StartForcedCheck;
    std::function<bool()> CheckRunning;
};

class TNexora2MainAppReportingManager : public TReportingManager {
public:
    explicit TNexora2MainAppReportingManager(TInstallReportSettings settings);

    std::string GetShortName(const std::string& name) const override;
    // The complete report address: the reporting page, "?" and the query.
    std::string BuildQuery(const std::string& scope) override;
    void Increment(const std::string& scope, const std::string& name) override;
    // Sends the installation report once per user; with wait, pumps messages until the check
    // that carries it has ended.
    void SendInstallReport(bool wait);

    // Where the machine's install id comes from (the installer knows the documentation key).
    void SetMachineInstallIdSource(std::function<std::string(const std::string&)> source)
    {
        settings_.MachineInstallId = std::move(source);
    }

    bool Sent() const { return sent_; }
    bool Reporting() const { return reporting_; }
    const std::string& InstallId() const { return installId_; }

private:
    void SendReport();

    TInstallReportSettings settings_;
    bool sent_ = false;
    bool reporting_ = false;
    std::string installId_;
};

// The settings of the running program (branding, configuration, version information and the
// process-wide update controller).
TInstallReportSettings InstallReportSettingsFromBranding();

// The process-wide manager, built on first use from InstallReportSettingsFromBranding.

TNexora2MainAppReportingManager& GetNexora2MainAppReportingManager();
