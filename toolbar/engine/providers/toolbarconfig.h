// The toolbar library's own configuration: per-user toolbar state, the machine-wide install
// identifiers and the per-user usage-report state, each a section over a thread-safe registry
// storage.
#pragma once

#include "config/configsection.h"

#include <windows.h>

#include <memory>
#include <string>

namespace toolbarengine {

#define TOOLBAR_USER_CONFIG_PROPS(P)                                                               \
    P(Boolean, IsToolbarMovedByUser, 0, false)                                                     \
    P(Boolean, IsToolbarActivationEventCalled, 1, false)

#define TOOLBAR_GLOBAL_USAGE_REPORT_PROPS(P)                                                       \
    P(String, InstallID, 0)                                                                        \
    P(String, CampaignID, 1)                                                                       \
    P(Boolean, InstallIDMissingAtUpgrade, 2, false)

#define TOOLBAR_USER_USAGE_REPORT_PROPS(P)                                                         \
    P(Boolean, UserActivated, 0, false)                                                            \
    P(String, UserID, 1)                                                                           \
    P(Float, LastUsageReportUpload, 2)                                                             \
    P(Boolean, VistaUsageDataImportDone, 3, false)                                                 \
    P(Boolean, UserActivatedStateValid, 4, false)

// HKEY_CURRENT_USER\<UserToolbarConfigKeyLocation>.
class TUserConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    TOOLBAR_USER_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// HKEY_LOCAL_MACHINE\<BaseToolbarKeyLocation>.
class TGlobalUsageReportConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    TOOLBAR_GLOBAL_USAGE_REPORT_PROPS(RT_PROP_ACCESSORS)
};

// <usage-report root>\<BaseToolbarKeyLocation>. LastUsageReportUpload is a local date-time,
// 0 for never.
class TUserUsageReportConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    TOOLBAR_USER_USAGE_REPORT_PROPS(RT_PROP_ACCESSORS)
};

// The usage-report root: the browser's protected-mode key when it hands one out (the caller
// closes it), else HKEY_CURRENT_USER (ownsKey false).
HKEY OpenUsageReportRoot(bool& ownsKey);

class TToolbarConfig {
public:
    // The key paths come from the toolbar's branding.
    TToolbarConfig();
    ~TToolbarConfig();
    TToolbarConfig(const TToolbarConfig&) = delete;
    TToolbarConfig& operator=(const TToolbarConfig&) = delete;

    TUserConfigSection& UserConfig() const { return *userConfig_; }
    TGlobalUsageReportConfigSection& GlobalUsageReportConfig() const { return *globalConfig_; }
    TUserUsageReportConfigSection& UserUsageReportConfig() const { return *userUsageConfig_; }

private:
    HKEY root_ = nullptr;
    bool ownsRoot_ = false;
    std::unique_ptr<TUserConfigSection> userConfig_;
    std::unique_ptr<TGlobalUsageReportConfigSection> globalConfig_;
    std::unique_ptr<TUserUsageReportConfigSection> userUsageConfig_;
};

// The process-wide configuration, made on first use under a lock. A holder keeps it after
// ReleaseToolbarConfig (the library's unload; tests).
std::shared_ptr<TToolbarConfig> GetToolbarConfig();
void ReleaseToolbarConfig();

// InstallID and UserID: the stored text when it is a braced GUID, else a new one stored and read
// back.
std::string GetInstallID();
std::string GetUserID();

} // namespace toolbarengine
