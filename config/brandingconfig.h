// The four configuration sections of the branding package: ApplicationCore.ini (everything that
// names the product and its parts for one brand: event and window names, registry key parts and
// locations, file names, class ids and ProgIDs, folders, web pages, switches), Config.ini,
// DynamicButtons.ini and InstallerConfig.ini (feature switches). The package is read-only, so the
// sections are too in practice; file-name and folder values have read accessors of their own.
#pragma once

#include "config/configsection.h"

#include <cstdint>
#include <memory>
#include <string>

// The expansion that folder values go through when read (GetFolderValue). The default expands the
// folder variables ("%localappdata%", "%username%", ...); the application configuration installs
// one that also knows the application's root folder ("%approotfolder%") once it exists.
using TBrandingFolderExpander = std::string (*)(const std::string& text);
// Installs the expansion; nil restores the default. Safe to call from any thread.
void SetBrandingFolderExpander(TBrandingFolderExpander expander);
TBrandingFolderExpander GetBrandingFolderExpander();

// A branding section: a configuration section that also knows the build number of the program it
// serves, for file names that carry one.
class TBaseBrandingConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    TBaseBrandingConfigSection(std::unique_ptr<TBaseConfigStorageEx> storage,
                               std::string buildNumber);

    const std::string& BuildNumber() const { return buildNumber_; }

    // The file name stored in value N with its build-number placeholders settled against the
    // files beside the running module: the numbered name when that file exists there, else the
    // name without number when that one exists, else the numbered name. "%TOOLBARBUILDNUMBER%"
    // is always dropped; only the first occurrence of each placeholder counts (ignoring case).
    std::string GetFileNameValue(int index) const;
    // The folder stored in value N, expanded (SetBrandingFolderExpander).
    std::string GetFolderValue(int index) const;

private:
    std::string buildNumber_;
};

// Declaring branding values: one line per value, P(Kind, Name, Index[, Default]), with Kind one of
// Boolean, Integer, Float, String (plain accessors), FileName (read through GetFileNameValue,
// read-only), Folder (read through GetFolderValue, plain write) and BooleanRO (read-only Boolean,
// default False). The list expands into typed accessors in the class body and into the property
// table in the source file, keeping the table in index order.
#define BRANDING_PROP_ENTRY(Kind, Name, Index, ...)                                                \
    BRANDING_PROP_ENTRY_##Kind(Name, Index __VA_OPT__(, ) __VA_ARGS__)
#define BRANDING_PROP_ENTRY_Boolean(...) RT_PROP_ENTRY(Boolean, __VA_ARGS__)
#define BRANDING_PROP_ENTRY_Integer(...) RT_PROP_ENTRY(Integer, __VA_ARGS__)
#define BRANDING_PROP_ENTRY_Float(...) RT_PROP_ENTRY(Float, __VA_ARGS__)
#define BRANDING_PROP_ENTRY_String(...) RT_PROP_ENTRY(String, __VA_ARGS__)
#define BRANDING_PROP_ENTRY_FileName(Name, Index)                                                  \
    ::rt::StringProp(#Name, Index).Read<&Self::GetFileNameValue>().ReadOnly(),
#define BRANDING_PROP_ENTRY_Folder(Name, Index)                                                    \
    ::rt::StringProp(#Name, Index).Read<&Self::GetFolderValue>(),
#define BRANDING_PROP_ENTRY_BooleanRO(Name, Index)                                                 \
    ::rt::BooleanProp(#Name, Index, false).ReadOnly(),

#define BRANDING_PROP_ACCESSORS(Kind, Name, Index, ...)                                            \
    BRANDING_PROP_ACCESSORS_##Kind(Name, Index __VA_OPT__(, ) __VA_ARGS__)
#define BRANDING_PROP_ACCESSORS_Boolean(...) RT_PROP_ACCESSORS(Boolean, __VA_ARGS__)
#define BRANDING_PROP_ACCESSORS_Integer(...) RT_PROP_ACCESSORS(Integer, __VA_ARGS__)
#define BRANDING_PROP_ACCESSORS_Float(...) RT_PROP_ACCESSORS(Float, __VA_ARGS__)
#define BRANDING_PROP_ACCESSORS_String(...) RT_PROP_ACCESSORS(String, __VA_ARGS__)
#define BRANDING_PROP_ACCESSORS_FileName(Name, Index)                                              \
    std::string Name() const                                                                       \
    {                                                                                              \
        return ::rt::GetIndexedValue<::rt::pkString>(*this, Index);                                \
    }
#define BRANDING_PROP_ACCESSORS_Folder(Name, Index) RT_PROP_ACCESSORS(String, Name, Index)
#define BRANDING_PROP_ACCESSORS_BooleanRO(Name, Index)                                             \
    bool Name() const                                                                              \
    {                                                                                              \
        return ::rt::GetIndexedValue<::rt::pkBoolean>(*this, Index);                               \
    }

// ApplicationCore.ini. Indices 173 and 179 to 182 are unused. Registry key locations are relative
// to HighLevelRegistryKeyPart and BrandingRegistryKeyPart unless their users say otherwise;
// NexoraKernelClassID and PluginHelperClassID hold ProgIDs.
#define APPLICATION_CORE_PROPS(P)                                                                  \
    P(String, ConfigApplyEventName, 0)                                                             \
    P(String, MainApplicationSingleInstanceStartupEventName, 1)                                    \
    P(String, MainApplicationSingleInstanceIdentifier, 2)                                          \
    P(Integer, MainApplicationSingleInstanceMaxAppStartWaitTime, 3, 15000)                         \
    P(Integer, MaxTimeToWaitForConfigApply, 4, 0)                                                  \
    P(String, UserNexoraConfigKey, 5)                                                              \
    P(String, UserNexoraServiceConfigKeyLocation, 6)                                               \
    P(String, UserSourcesConfigKeyLocation, 7)                                                     \
    P(String, UserMonitoredSourcesConfigKeyLocation, 8)                                            \
    P(String, UserFileExtensionsKeyLocation, 9)                                                    \
    P(String, NexoraPluginsKeyLocation, 10)                                                        \
    P(String, NexoraIndexersLibDllName, 11)                                                        \
    P(String, NexoraActionsLibDllName, 12)                                                         \
    P(String, UserTempFilesKeyLocation, 13)                                                        \
    P(String, NexoraPreviewsLibDllName, 14)                                                        \
    P(String, NexoraServiceEventName, 15)                                                          \
    P(Integer, DefaultAppStartWaitTime, 16, 0)                                                     \
    P(String, EventsWindowClassName, 17)                                                           \
    P(Integer, EventsMessageID, 18, 0)                                                             \
    P(FileName, UserIdleMonitoringDllName, 19)                                                     \
    P(String, LogFileExtension, 20)                                                                \
    P(String, LogFolder, 21)                                                                       \
    P(String, IndexingLibDll, 22)                                                                  \
    P(Folder, DefaultNexoraUserFolder, 23)                                                         \
    P(String, DefaultGlobalIndexFolderName, 24)                                                    \
    P(String, DefaultIndexingQueueFolderName, 25)                                                  \
    P(Integer, DefaultDelayForMonitoredSources, 26, 0)                                             \
    P(Integer, DefaultDelayForMonitoredDocuments, 27, 0)                                           \
    P(Integer, DefaultDelayForOfflineDocuments, 28, 0)                                             \
    P(String, RefreshQueueFileName, 29)                                                            \
    P(Integer, MinimumDiskSpaceRequired, 30, 0)                                                    \
    P(String, HelpFileName, 31)                                                                    \
    P(String, NexoraLibDllName, 32)                                                                \
    P(String, NexoraServiceExeName, 33)                                                            \
    P(String, ApplicationExeName, 34)                                                              \
    P(String, PreviewsDllFileName, 35)                                                             \
    P(String, GlobalNexoraConfigKeyLocation, 36)                                                   \
    P(String, ServiceClassID, 37)                                                                  \
    P(String, NexoraServiceFieldsClassID, 38)                                                      \
    P(String, ServiceTypeLibFileName, 39)                                                          \
    P(String, ApplicationComponentsTypeLibFileName, 40)                                            \
    P(String, NexoraKernelClassID, 41)                                                             \
    P(String, NexoraConfigClassID, 42)                                                             \
    P(String, NexoraFieldsClassID, 43)                                                             \
    P(String, NexoraQueryClassID, 44)                                                              \
    P(String, NexoraResultClassID, 45)                                                             \
    P(String, NexoraResultsClassID, 46)                                                            \
    P(String, DocumentActionPluginInfoClassID, 47)                                                 \
    P(String, NexoraDocumentActionsClassID, 48)                                                    \
    P(String, DocumentExtractorPluginInfoClassID, 49)                                              \
    P(String, DocumentSourcePluginInfoClassID, 50)                                                 \
    P(String, NexoraDocumentViewerClassID, 51)                                                     \
    P(String, DocumentViewerPluginInfoClassID, 52)                                                 \
    P(String, FileExtensionClassID, 53)                                                            \
    P(String, FileExtensionsClassID, 54)                                                           \
    P(String, PluginHelperClassID, 55)                                                             \
    P(String, PluginInfoClassID, 56)                                                               \
    P(String, PluginListClassID, 57)                                                               \
    P(String, ScheduledEventClassID, 58)                                                           \
    P(String, SourceConfigClassID, 59)                                                             \
    P(String, SchedulesClassID, 60)                                                                \
    P(String, SourcesConfigClassID, 61)                                                            \
    P(String, PropertyValueCountListClassID, 62)                                                   \
    P(String, NexoraInstallerEventName, 63)                                                        \
    P(Integer, DefaultInstallerStartWaitTime, 64, 0)                                               \
    P(String, NexoraInstallerExeName, 65)                                                          \
    P(String, WindowsAddRemoveProgramID, 66)                                                       \
    P(String, SmartSuggestionsLibDllName, 67)                                                      \
    P(String, InstallationSubFolder, 68)                                                           \
    P(String, StartMenuSubFolder, 69)                                                              \
    P(String, UserDisplayConfigKeyLocation, 70)                                                    \
    P(String, DeskBandGUID, 71)                                                                    \
    P(FileName, CorvaneTypeLibFileName, 72)                                                        \
    P(String, DeskBandClassID, 73)                                                                 \
    P(String, WildCardFields, 74)                                                                  \
    P(FileName, CorvaneLibDllName, 75)                                                             \
    P(String, DeskbandLibDllName, 76)                                                              \
    P(String, ApplicationIndexingComparatorClassID, 77)                                            \
    P(String, SoftwareUpdaterConfigKeyLocation, 78)                                                \
    P(String, SoftwareUpdaterConfigKeyBase, 79)                                                    \
    P(String, UserSearchHistoryLocation, 80)                                                       \
    P(String, UserToolbarConfigKeyLocation, 81)                                                    \
    P(String, NexoraInstallerUpgradeEventName, 82)                                                 \
    P(String, NexoraRunningEventName, 83)                                                          \
    P(FileName, NexoraSystem2LibDllName, 84)                                                       \
    P(String, AcrobatReaderPreviewClassID, 85)                                                     \
    P(String, BookmarkPreviewFrameClassID, 86)                                                     \
    P(String, ContactPreviewFrameClassID, 87)                                                      \
    P(String, ImagePreviewFrmClassID, 88)                                                          \
    P(String, MediaPreviewFrmClassID, 89)                                                          \
    P(String, WebBrowserPreviewFrameClassID, 90)                                                   \
    P(String, MVRResultViewClassID, 91)                                                            \
    P(String, MVRResultViewQueryClassID, 92)                                                       \
    P(String, GlobalNexoraSystemConfigKeyLocation, 93)                                             \
    P(String, ProtocolClassID, 94)                                                                 \
    P(String, Nexora2MainApplicationClassID, 95)                                                   \
    P(String, NexoraTypeLibFileName, 96)                                                           \
    P(String, FindEmailsFromThreadClassID, 97)                                                     \
    P(String, FindEmailsFromContactClassID, 98)                                                    \
    P(String, OutlookPreviewFrameClassID, 99)                                                      \
    P(String, ApplicationNexoraResultClassID, 100)                                                 \
    P(String, FirefoxToolbarGUID, 101)                                                             \
    P(String, BrandingManagerCOMBridgeClassID, 102)                                                \
    P(String, IEToolbarGUID, 103)                                                                  \
    P(String, IEToolbarContainerGUID, 104)                                                         \
    P(Float, MaxResultsPerPage, 105)                                                               \
    P(String, DefaultExcludedProcesses, 106)                                                       \
    P(String, BrandingID, 107)                                                                     \
    P(String, Edition, 108)                                                                        \
    P(String, NexoraSystem3LibDllName, 109)                                                        \
    P(String, ApplicationDataBaseLocation, 110)                                                    \
    P(String, BrandingProductGroup, 111)                                                           \
    P(String, RSSFeedName, 112)                                                                    \
    P(String, RSSContentFolderName, 113)                                                           \
    P(String, XSLTFileName, 114)                                                                   \
    P(String, RSSContentOutputFileName, 115)                                                       \
    P(String, UserNexoraRRSConfigKeyLocation, 116)                                                 \
    P(String, UserPersistentSearchFieldBaseKey, 117)                                               \
    P(String, ExecuteQueryParamsClassID, 118)                                                      \
    P(String, ExecuteQueryParamsListClassID, 119)                                                  \
    P(String, NexoraAsynchronousResultClassID, 120)                                                \
    P(String, VersionCheckCmdLine, 121)                                                            \
    P(FileName, TessaroLibDllName, 122)                                                            \
    P(FileName, TessaroTypeLibFileName, 123)                                                       \
    P(String, GPOUserNexoraConfigKeyLocation, 124)                                                 \
    P(String, GPOUserNexoraToolbarConfigKeyLocation, 125)                                          \
    P(String, GPOUserNexoraOldToolbarConfigKeyLocation, 126)                                       \
    P(String, GPOUserFileExtensionsConfigKeyLocation, 127)                                         \
    P(String, GPOSoftwareUpdaterConfigKeyLocation, 128)                                            \
    P(Boolean, SUDUsageReportingEnabled, 129, false)                                               \
    P(Boolean, SUDUserActivationReporting, 130, false)                                             \
    P(Boolean, SUDUserSearchCountReporting, 131, false)                                            \
    P(String, SUDReportingPage, 132)                                                               \
    P(String, SUDReportingAdress, 133)                                                             \
    P(Integer, SoftwareUpdaterDelay, 134, 0)                                                       \
    P(String, GPOSchedulesConfigKeyLocation, 135)                                                  \
    P(String, GPOSourcesConfigKeyLocation, 136)                                                    \
    P(String, LegacyConfigRegistryKeyLocation, 137)                                                \
    P(String, PopupBlockerBaseKey, 138)                                                            \
    P(String, GPOGlobalNexoraConfigKeyLocation, 139)                                               \
    P(String, OutlookIntegrationKeyLocation, 140)                                                  \
    P(String, NexoraErrorLogFolder, 141)                                                           \
    P(Folder, CurrentUserCategoriesFolder, 142)                                                    \
    P(Folder, AllUsersCategoriesFolder, 143)                                                       \
    P(String, NexoraExternalQueryClassID, 144)                                                     \
    P(String, SilentVersionCheckCmdLine, 145)                                                      \
    P(String, NexoraWebSearchesFolder, 146)                                                        \
    P(String, NexoraCustomConfigCacheFolder, 147)                                                  \
    P(String, CustomConfigCacheUpdaterMutexName, 148)                                              \
    P(String, FileRepositoryBaseFolder, 149)                                                       \
    P(String, FileRepositoryUpdateBaseFolder, 150)                                                 \
    P(String, FileRepositoryVersionDefinitionFileName, 151)                                        \
    P(String, FileRepositoryUpdaterMutexName, 152)                                                 \
    P(String, FileRepositoryUpdaterDelay, 153)                                                     \
    P(String, NexoraWebSearchesChangedEventName, 154)                                              \
    P(String, UserWebCategoriesConfigLocation, 155)                                                \
    P(String, LegacyDeskbandClassID, 156)                                                          \
    P(String, NexoraUICOMServerAppID, 157)                                                         \
    P(String, NexoraServiceCOMServerAppID, 158)                                                    \
    P(String, SoftwareLowRegistryBaseLocation, 159)                                                \
    P(String, NexoraLowAppDataBaseLocation, 160)                                                   \
    P(String, IESearchBarEngineID, 161)                                                            \
    P(Boolean, HideErrorReportMenu, 162, false)                                                    \
    P(Boolean, HideOnlineSupportMenu, 163, false)                                                  \
    P(Boolean, HideSendFeedbackMenu, 164, false)                                                   \
    P(Boolean, DisableSoftwareUpdate, 165, false)                                                  \
    P(Boolean, DisableLCEUpdate, 166, false)                                                       \
    P(Boolean, DisableHelpContents, 167, false)                                                    \
    P(Boolean, HideApplicationHomePageMenu, 168, false)                                            \
    P(Boolean, GPODisable, 169, true)                                                              \
    P(Boolean, EnableErrorHandling, 170, false)                                                    \
    P(String, MainformInitCompleteEventName, 171)                                                  \
    P(String, ImportSettingsFromProductGroup, 172)                                                 \
    P(String, NexoraIntegrationHandlerID, 174)                                                     \
    P(String, NexoraIntegrationConfigKeyLocation, 175)                                             \
    P(String, NexoraShellExtClassID, 176)                                                          \
    P(String, NexoraShellExtClassName, 177)                                                        \
    P(String, GPOAdditionnalNexoraConfigKeyLocation, 178)                                          \
    P(Boolean, EnableUsageTypeDetection, 183, false)                                               \
    P(Boolean, EnableAlternateAboutForm, 184, false)                                               \
    P(Boolean, EnableErrorFormDisplay, 185, true)                                                  \
    P(Boolean, DisplaySimpleErrorMessage, 186, true)                                               \
    P(Boolean, SilentUninstallBrandingFromSameGroup, 187, true)                                    \
    P(FileName, ToolbarContainerLibDllName, 188)                                                   \
    P(FileName, ToolbarHelperExeName, 189)                                                         \
    P(String, ToolbarHelperTypeLibFileName, 190)                                                   \
    P(String, UserOldToolbarConfigKeyLocation, 191)                                                \
    P(String, FirefoxConnectorGUID, 192)                                                           \
    P(String, LotusNotesConnectorGUID, 193)                                                        \
    P(String, FirefoxConnectorPorts, 194)                                                          \
    P(String, LotusNotesConnectorPorts, 195)                                                       \
    P(Boolean, AllowSilentInstall, 196, false)                                                     \
    P(String, MonitoringEndpoints, 197)                                                            \
    P(String, MonitoringEndpointsPorts, 198)                                                       \
    P(String, HighLevelRegistryKeyPart, 199)                                                       \
    P(String, BrandingRegistryKeyPart, 200)

class TApplicationCoreConfig : public TBaseBrandingConfigSection {
    RT_PUBLISHED
public:
    using TBaseBrandingConfigSection::TBaseBrandingConfigSection;
    APPLICATION_CORE_PROPS(BRANDING_PROP_ACCESSORS)

    // HighLevelRegistryKeyPart \ BrandingRegistryKeyPart \ key, without a trailing backslash.
    std::string BuildRegistryKeyPath(const std::string& key) const;
};

// Config.ini, section Config.
#define BRANDED_CONFIG_PROPS(P)                                                                    \
    P(BooleanRO, RSSEngine, 0)                                                                     \
    P(BooleanRO, Ticker, 1)                                                                        \
    P(BooleanRO, PopupBlocker, 2)                                                                  \
    P(BooleanRO, Highlight, 3)                                                                     \
    P(BooleanRO, KeywordsButtons, 4)

class TBrandedConfig : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    BRANDED_CONFIG_PROPS(BRANDING_PROP_ACCESSORS)
};

// DynamicButtons.ini, section DynamicButtons.
#define DYNAMIC_BUTTONS_PROPS(P)                                                                   \
    P(BooleanRO, Horoscope, 0)                                                                     \
    P(BooleanRO, Weather, 1)

class TDynamicButtonsConfig : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    DYNAMIC_BUTTONS_PROPS(BRANDING_PROP_ACCESSORS)
};

// InstallerConfig.ini, section InstallerConfig.
#define BRANDED_INSTALLER_PROPS(P)                                                                 \
    P(BooleanRO, CreateAddRemoveEntry, 0)                                                          \
    P(BooleanRO, CreateDesktopShortcut, 1)                                                         \
    P(BooleanRO, CreateStartMenuShortcut, 2)                                                       \
    P(BooleanRO, DoNotInstallToolbarDuringInstall, 3)                                              \
    P(BooleanRO, UseWindowsSearchIntegration, 4)

class TBrandedInstallerConfig : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    BRANDED_INSTALLER_PROPS(BRANDING_PROP_ACCESSORS)
};
