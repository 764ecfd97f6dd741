// The application's own settings, the same ones the desktop-search application reads: machine-wide
// values (install folder, branding id, campaign), per-user preferences (display, deskband,
// toolbars, search history, web categories) and system values. Each area is one configuration
// section; where group policy may override an area, a policy twin section answers from the
// policy keys (machine over user) before the plain key. Every registry location comes from the
// branding values, so one build serves several brands.
//
// One process-wide TAppConfig (GetAppConfig) is built on first use from the branding manager's
// values; the branding must be loaded before. After the branding changed, FreeAppConfig makes the
// next use rebuild every section.
#pragma once

#include "config/configsection.h"
#include "runtime/core/handles.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

class TApplicationCoreConfig;
class TQPXCachedGPOConfigStorage;

// ---- machine-wide values ------------------------------------------------------------------------

#define APP_GLOBAL_CONFIG_PROPS(P)                                                                 \
    P(String, RootFolder, 0)                                                                       \
    P(String, BrandingID, 1)                                                                       \
    P(String, ProductGroup, 2)                                                                     \
    P(String, BrandEditionName, 3)                                                                 \
    P(String, Campaign, 4)                                                                         \
    P(String, ServicePath, 5)                                                                      \
    P(String, ServiceClassID, 6)                                                                   \
    P(String, ServiceEventName, 7)                                                                 \
    P(String, LegacyRegistryKey, 8)                                                                \
    P(Integer, LegacyLastVersionInstalled, 9)                                                      \
    P(Boolean, MVR1xUninstalled, 10)                                                               \
    P(String, RepairCommandLine, 11)

class TAppConfigGlobalConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_GLOBAL_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define GPO_APP_GLOBAL_CONFIG_PROPS(P)                                                             \
    P(Boolean, GPONoAutoUpgradeOlderVersions, 0)                                                   \
    P(Boolean, BlockStandardInstall, 1)

class TGPOApplicationGlobalConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_GLOBAL_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define APP_SYSTEM_CONFIG_PROPS(P)                                                                 \
    P(String, AppId, 0)                                                                            \
    P(Integer, BuildNumber, 1)                                                                     \
    P(String, Language, 2)                                                                         \
    P(WideString, InstalledBy, 3)

class TAppConfigSystemConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_SYSTEM_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define APP_LEGACY_SYSTEM_CONFIG_PROPS(P) P(Integer, BuildNumber, 0)

class TAppConfigLegacySystemConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_LEGACY_SYSTEM_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// ---- per-user preferences -----------------------------------------------------------------------

#define APP_DISPLAY_PROPS(P)                                                                       \
    P(Boolean, ShowWebBrowserPreviewContextMenu, 0, false)                                         \
    P(Boolean, WebBrowserPreviewAllowScripts, 1, false)                                            \
    P(Boolean, PicturePreviewBestFit, 2, true)

class TAppConfigDisplaySection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_DISPLAY_PROPS(RT_PROP_ACCESSORS)
};

#define GPO_APP_DISPLAY_PROPS(P) P(Boolean, DisableResultListTooltip, 0, false)

class TGPOApplicationDisplayConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_DISPLAY_PROPS(RT_PROP_ACCESSORS)
};

// Indices 0 to 11; 12 (PreviewPanelPosition) has a fixed read accessor.
#define APP_USER_CONFIG_PROPS_A(P)                                                                 \
    P(Boolean, IndexedPropertiesContextMenu, 0, false)                                             \
    P(Boolean, AppConfigured, 1, false)                                                            \
    P(Integer, UserTypingRate, 2, 250)                                                             \
    P(String, WindowPos, 3)                                                                        \
    P(Integer, UserIdleMonitoringDelayWhenActive, 4, 10000)                                        \
    P(Boolean, KeepServiceInTrayWhenClosingApplication, 5, true)                                   \
    P(String, MonitoredSourceIDs, 6)                                                               \
    P(Boolean, ShowAddonsOptions, 7, false)                                                        \
    P(Boolean, HighlightKeyWords, 8, true)                                                         \
    P(Integer, SchedulerGlobalInterval, 9, 0)                                                      \
    P(Integer, SchedulerGlobalIntervalUnit, 10, 0)                                                 \
    P(Integer, RefinePanelPosition, 11, 1)

// Indices 13 to 42; 33 and 34 are not used.
#define APP_USER_CONFIG_PROPS_B(P)                                                                 \
    P(Boolean, AutomaticallyScrollToFirstKeyword, 13, true)                                        \
    P(Boolean, OutlookIntegrationEnabled, 14, false)                                               \
    P(String, LastUserSelectedTab, 15)                                                             \
    P(Boolean, ShowBackGroundIndexingMessage, 16, true)                                            \
    P(String, AllViewNotSelectedCategories, 17)                                                    \
    P(Integer, LastVersionRun, 18, 0)                                                              \
    P(Integer, LastServiceVersionRun, 19, 0)                                                       \
    P(Boolean, ShowWelcomePage, 20, false)                                                         \
    P(String, WebHelpUrl, 21)                                                                      \
    P(Boolean, AppUninstalled, 22, false)                                                          \
    P(Boolean, ShowRunningOnBatteryWarning, 23, true)                                              \
    P(Boolean, ProfilerLogAdditionalDebugInfo, 24, false)                                          \
    P(String, RegisteredSavedSearches, 25)                                                         \
    P(Boolean, AllowExportAndLoadSearches, 26, false)                                              \
    P(String, UserID, 27)                                                                          \
    P(Boolean, UserActivated, 28, false)                                                           \
    P(Integer, ErrorLogTraceLevel, 29, 0)                                                          \
    P(String, FloatingWindowPos, 30)                                                               \
    P(String, PreviousWindowsSearchIntegrationHandlerID, 31)                                       \
    P(Boolean, WindowsSearchIntegrationCheckAtStartup, 32, true)                                   \
    P(Boolean, EnableErrorReportSaveToDiskMode, 35, false)                                         \
    P(String, ErrorReportSaveToDiskPath, 36)                                                       \
    P(Boolean, ShowOSWarning, 37, true)                                                            \
    P(String, LastBrandingIDRun, 38)                                                               \
    P(String, FirefoxAddressBarSearchUrl, 39)                                                      \
    P(String, FirefoxSearchEngineCaption, 40)                                                      \
    P(String, LastServiceBrandingIDRun, 41)                                                        \
    P(String, LastKnownFirefoxVersion, 42)

class TAppUserConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_USER_CONFIG_PROPS_A(RT_PROP_ACCESSORS)
    // Always reads 1; a write is stored all the same.
    RT_PROP_ACCESSORS(Integer, PreviewPanelPosition, 12)
    APP_USER_CONFIG_PROPS_B(RT_PROP_ACCESSORS)

private:
    int32_t FixedPreviewPanelPosition() const { return 1; }
};

// Indices 0 to 8; 9 (SelectFirstResult) has a fixed read accessor.
#define GPO_APP_USER_CONFIG_PROPS_A(P)                                                             \
    P(Boolean, FileMonitoringEnabled, 0, true)                                                     \
    P(Boolean, OutlookMonitoringEnabled, 1, true)                                                  \
    P(Boolean, PerformLastQueryWhenChangingCat, 2, true)                                           \
    P(Boolean, RememberSearchTerms, 3, true)                                                       \
    P(Boolean, LoadServiceAtStartup, 4, true)                                                      \
    P(Boolean, ShowResultsWhenNoQuery, 5, false)                                                   \
    P(Integer, SchedulerSetting, 6, 1)                                                             \
    P(Boolean, EnableQueryCompletion, 7, true)                                                     \
    P(Boolean, EnableQueryCorrection, 8, true)

// Indices 10 to 21; 22 (SearchAsYouTypeEnabled) has a fixed read accessor.
// GPOHiddenSearchCategories holds comma-separated category names.
#define GPO_APP_USER_CONFIG_PROPS_B(P)                                                             \
    P(Boolean, DisplayCategoryTabText, 10, true)                                                   \
    P(String, GPOHiddenSearchCategories, 11)                                                       \
    P(Boolean, GPOSilentDefaultConfig, 12, false)                                                  \
    P(Boolean, GPOOverrideFolderSettings, 13, false)                                               \
    P(Boolean, GPOFileIndexingDenied, 14, false)                                                   \
    P(Boolean, GPOCustomTabCreate, 15, false)                                                      \
    P(WideString, GPOCustomTabCaption, 16)                                                         \
    P(Boolean, GPOCustomTabShowAddressBar, 17, false)                                              \
    P(WideString, GPOCustomTabPathToIcon, 18)                                                      \
    P(WideString, GPOCustomTabHomeUrl, 19)                                                         \
    P(WideString, GPOCustomTabSearchUrl, 20)                                                       \
    P(Boolean, PrefixSearch, 21, true)

// Indices 23 to 30; 31 and 32 are read-only, 33 follows them.
#define GPO_APP_USER_CONFIG_PROPS_C(P)                                                             \
    P(Boolean, ResultGroupExpanded, 23, true)                                                      \
    P(String, WebHelpUrl, 24)                                                                      \
    P(String, HomePageURL, 25)                                                                     \
    P(String, OnlineSupportURL, 26)                                                                \
    P(String, FeedbackURL, 27)                                                                     \
    P(String, WelcomePageUrl, 28)                                                                  \
    P(String, UpgradePageUrl, 29)                                                                  \
    P(WideString, CustomConfigCacheSourceFolder, 30)

#define GPO_APP_USER_CONFIG_PROPS_D(P) P(Boolean, LotusNotesMonitoringEnabled, 33, true)

class TGPOApplicationUserConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_USER_CONFIG_PROPS_A(RT_PROP_ACCESSORS)
    // Always reads False; a write is stored all the same.
    RT_PROP_ACCESSORS(Boolean, SelectFirstResult, 9)
    GPO_APP_USER_CONFIG_PROPS_B(RT_PROP_ACCESSORS)
    // Always reads False; a write is stored all the same.
    RT_PROP_ACCESSORS(Boolean, SearchAsYouTypeEnabled, 22)
    GPO_APP_USER_CONFIG_PROPS_C(RT_PROP_ACCESSORS)
    // Read-only: set by policy only.
    bool GPOIndexAllEmailStores() const { return rt::GetIndexedValue<rt::pkBoolean>(*this, 31); }
    std::string HomePageMenuItemCaption() const
    {
        return rt::GetIndexedValue<rt::pkString>(*this, 32);
    }
    GPO_APP_USER_CONFIG_PROPS_D(RT_PROP_ACCESSORS)

private:
    bool FixedFalse() const { return false; }
};

#define APP_DESKBAND_CONFIG_PROPS(P)                                                               \
    P(Boolean, OpenMainAppOnVKReturn, 0, false)                                                    \
    P(Integer, UserTypingRate, 1, 250)                                                             \
    P(Integer, DeskbandSingleCategoryItemsPerGroup, 2, 50)                                         \
    P(Integer, DeskbandWinkeyShortcut, 3, 83)                                                      \
    P(Boolean, DeskbandEnabled, 4, true)                                                           \
    P(Boolean, ShowCategoriesOnDeskband, 5, true)                                                  \
    P(String, WindowPos, 6)                                                                        \
    P(Integer, KeepResultsDelay, 7, 120000)

class TAppConfigDeskbandConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_DESKBAND_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define GPO_APP_DESKBAND_CONFIG_PROPS(P)                                                           \
    P(Boolean, DeskbandEnableWinkey, 0, true)                                                      \
    P(Integer, DeskbandItemsPerGroup, 1, 4)                                                        \
    P(String, GPODeskbandWinkeyShortcut, 2)

class TGPOAppConfigDeskbandConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_DESKBAND_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define APP_OLD_TOOLBAR_CONFIG_PROPS(P) P(Boolean, BrowserSearchProviderWarnMeEnabled, 0, true)

class TAppConfigOldToolbarConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    APP_OLD_TOOLBAR_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define GPO_APP_OLD_TOOLBAR_CONFIG_PROPS(P) P(Boolean, BrowserSearchProviderIsDefault, 0, false)

class TGPOAppConfigOldToolbarConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_OLD_TOOLBAR_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

#define GPO_APP_TOOLBAR_CONFIG_PROPS(P) P(Boolean, BrowserTessaroEnabled, 0, true)

class TGPOAppConfigToolbarConfigSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    GPO_APP_TOOLBAR_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// Its values are read and written by name (ReadWideStringValue, DeleteValue, the storage).
class TSearchHistoryConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
};

#define WEB_CATEGORIES_CONFIG_PROPS(P)                                                             \
    P(String, DefaultWebCategory, 0)                                                               \
    P(String, WebCategoryOrder, 1)                                                                 \
    P(String, DeletedApplicationWebCategories, 2)

class TWebCategoriesConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    WEB_CATEGORIES_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// ---- the configuration --------------------------------------------------------------------------

class TAppConfig {
public:
    // Every section, from the branding values of the process-wide branding manager.
    TAppConfig();
    // Every section, from these branding values; nil reads every value as its default (empty
    // key parts, policy twins off).
    explicit TAppConfig(const TApplicationCoreConfig* branding);
    ~TAppConfig();
    TAppConfig(const TAppConfig&) = delete;
    TAppConfig& operator=(const TAppConfig&) = delete;

    TAppConfigGlobalConfigSection& GlobalConfig() const { return *globalConfig_; }
    TGPOApplicationGlobalConfigSection& GPOEnabledGlobalConfig() const
    {
        return *gpoEnabledGlobalConfig_;
    }
    TAppConfigDisplaySection& Display() const { return *display_; }
    TGPOApplicationDisplayConfigSection& GPOEnabledDisplay() const { return *gpoEnabledDisplay_; }
    TAppUserConfigSection& UserConfig() const { return *userConfig_; }
    TGPOApplicationUserConfigSection& GPOEnabledUserConfig() const
    {
        return *gpoEnabledUserConfig_;
    }
    TAppConfigDeskbandConfigSection& DeskbandConfig() const { return *deskbandConfig_; }
    TAppConfigOldToolbarConfigSection& OldToolbarConfig() const { return *oldToolbarConfig_; }
    TGPOAppConfigDeskbandConfigSection& GPOEnabledDeskbandConfig() const
    {
        return *gpoEnabledDeskbandConfig_;
    }
    TGPOAppConfigOldToolbarConfigSection& GPOEnabledOldToolbarConfig() const
    {
        return *gpoEnabledOldToolbarConfig_;
    }
    TGPOAppConfigToolbarConfigSection& GPOEnabledToolbarConfig() const
    {
        return *gpoEnabledToolbarConfig_;
    }
    TSearchHistoryConfigSection& SearchHistoryConfig() const { return *searchHistoryConfig_; }
    TWebCategoriesConfigSection& WebCategoriesConfig() const { return *webCategoriesConfig_; }
    TAppConfigSystemConfigSection& SystemConfig() const { return *systemConfig_; }
    TAppConfigLegacySystemConfigSection& LegacySystemConfig() const { return *legacySystemConfig_; }

    // The policy storages under the twins, owned by their sections; nil while the branding
    // turns policy off (GPODisable).
    TQPXCachedGPOConfigStorage* DisplayPolicyStorage() const { return displayPolicy_; }
    TQPXCachedGPOConfigStorage* UserPolicyStorage() const { return userPolicy_; }
    TQPXCachedGPOConfigStorage* GlobalPolicyStorage() const { return globalPolicy_; }
    TQPXCachedGPOConfigStorage* DeskbandPolicyStorage() const { return deskbandPolicy_; }
    TQPXCachedGPOConfigStorage* OldToolbarPolicyStorage() const { return oldToolbarPolicy_; }
    TQPXCachedGPOConfigStorage* ToolbarPolicyStorage() const { return toolbarPolicy_; }

    // The root of the toolbar sections: the browser's protected-mode writable key when it gives
    // one, else HKEY_CURRENT_USER.
    HKEY ToolbarRootKey() const { return toolbarRoot_.Key(); }

private:
    // Closes the protected-mode key, if one was given, after every storage on it is gone.
    class TToolbarRoot {
    public:
        TToolbarRoot();
        HKEY Key() const { return owned_ ? owned_.Get() : HKEY_CURRENT_USER; }

    private:
        rt::TRegKey owned_; // the browser's writable key, when it gave one
    };

    void Build(const TApplicationCoreConfig* branding);

    TToolbarRoot toolbarRoot_;
    TQPXCachedGPOConfigStorage* displayPolicy_ = nullptr;
    TQPXCachedGPOConfigStorage* userPolicy_ = nullptr;
    TQPXCachedGPOConfigStorage* globalPolicy_ = nullptr;
    TQPXCachedGPOConfigStorage* deskbandPolicy_ = nullptr;
    TQPXCachedGPOConfigStorage* oldToolbarPolicy_ = nullptr;
    TQPXCachedGPOConfigStorage* toolbarPolicy_ = nullptr;
    std::unique_ptr<TAppConfigGlobalConfigSection> globalConfig_;
    std::unique_ptr<TGPOApplicationGlobalConfigSection> gpoEnabledGlobalConfig_;
    std::unique_ptr<TAppConfigDisplaySection> display_;
    std::unique_ptr<TGPOApplicationDisplayConfigSection> gpoEnabledDisplay_;
    std::unique_ptr<TAppConfigDeskbandConfigSection> deskbandConfig_;
    std::unique_ptr<TGPOAppConfigDeskbandConfigSection> gpoEnabledDeskbandConfig_;
    std::unique_ptr<TAppConfigOldToolbarConfigSection> oldToolbarConfig_;
    std::unique_ptr<TGPOAppConfigOldToolbarConfigSection> gpoEnabledOldToolbarConfig_;
    std::unique_ptr<TGPOAppConfigToolbarConfigSection> gpoEnabledToolbarConfig_;
    std::unique_ptr<TAppUserConfigSection> userConfig_;
    std::unique_ptr<TGPOApplicationUserConfigSection> gpoEnabledUserConfig_;
    std::unique_ptr<TSearchHistoryConfigSection> searchHistoryConfig_;
    std::unique_ptr<TWebCategoriesConfigSection> webCategoriesConfig_;
    std::unique_ptr<TAppConfigSystemConfigSection> systemConfig_;
    std::unique_ptr<TAppConfigLegacySystemConfigSection> legacySystemConfig_;
};

// The process-wide configuration, built on first use (the branding manager must be loaded).
// Safe from any thread.
TAppConfig* GetAppConfig();
// Frees it; the next GetAppConfig builds a new one (after the branding changed).
void FreeAppConfig();
// Process start and end: the lock of GetAppConfig (and "%approotfolder%" in branding folder
// values, SetBrandingFolderExpander), and freeing the configuration.
void InitAppConfigLock();
void DoneAppConfig();

// The text with the folder variables expanded, then every "%approotfolder%" (any letter case)
// replaced by the global RootFolder without trailing backslash.
std::string ExpandAppRootFolder(const std::string& text);
