#include "config/appconfig.h"

#include "config/brandingconfig.h"
#include "config/storages/gpostorage.h"
#include "config/storages/memorystorage.h"
#include "foundation/system/writeablehkcu.h"
#include "runtime/core/seam.h"
#include "runtime/persistence/typinfo.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace appconfig_test {

namespace {

// ---- every section's published values --------------------------------------------------------

enum TAccess { aPlain, aFixed, aReadOnly };

struct TRow {
    int32_t Index;
    const char* Name;
    rt::TPropKind Kind;
    int64_t Default;
    TAccess Access;
};

TRow B(int32_t index, const char* name, bool def, TAccess access = aPlain)
{
    return {index, name, rt::pkBoolean, def ? 1 : 0, access};
}
TRow I(int32_t index, const char* name, int32_t def, TAccess access = aPlain)
{
    return {index, name, rt::pkInteger, def, access};
}
TRow S(int32_t index, const char* name, TAccess access = aPlain)
{
    return {index, name, rt::pkString, 0, access};
}
TRow W(int32_t index, const char* name)
{
    return {index, name, rt::pkWideString, 0, aPlain};
}

using TMakeSection =
    std::function<std::unique_ptr<TBaseConfigSection>(std::unique_ptr<TBaseConfigStorageEx>)>;

template <typename T> TMakeSection Make()
{
    return [](std::unique_ptr<TBaseConfigStorageEx> storage) {
        return std::make_unique<T>(std::move(storage));
    };
}

struct TSectionTable {
    const char* ClassName;
    bool Policy;
    TMakeSection Create;
    std::vector<TRow> Rows;
};

std::vector<TSectionTable> SectionTables()
{
    return {
        {"TAppConfigGlobalConfigSection",
         false,
         Make<TAppConfigGlobalConfigSection>(),
         {S(0, "RootFolder"), S(1, "BrandingID"), S(2, "ProductGroup"), S(3, "BrandEditionName"),
          S(4, "Campaign"), S(5, "ServicePath"), S(6, "ServiceClassID"), S(7, "ServiceEventName"),
          S(8, "LegacyRegistryKey"), I(9, "LegacyLastVersionInstalled", 0),
          B(10, "MVR1xUninstalled", false), S(11, "RepairCommandLine")}},
        {"TGPOApplicationGlobalConfigSection",
         true,
         Make<TGPOApplicationGlobalConfigSection>(),
         {B(0, "GPONoAutoUpgradeOlderVersions", false), B(1, "BlockStandardInstall", false)}},
        {"TAppConfigDisplaySection",
         false,
         Make<TAppConfigDisplaySection>(),
         {B(0, "ShowWebBrowserPreviewContextMenu", false),
          B(1, "WebBrowserPreviewAllowScripts", false), B(2, "PicturePreviewBestFit", true)}},
        {"TGPOApplicationDisplayConfigSection",
         true,
         Make<TGPOApplicationDisplayConfigSection>(),
         {B(0, "DisableResultListTooltip", false)}},
        {"TAppUserConfigSection",
         false,
         Make<TAppUserConfigSection>(),
         {B(0, "IndexedPropertiesContextMenu", false),
          B(1, "AppConfigured", false),
          I(2, "UserTypingRate", 250),
          S(3, "WindowPos"),
          I(4, "UserIdleMonitoringDelayWhenActive", 10000),
          B(5, "KeepServiceInTrayWhenClosingApplication", true),
          S(6, "MonitoredSourceIDs"),
          B(7, "ShowAddonsOptions", false),
          B(8, "HighlightKeyWords", true),
          I(9, "SchedulerGlobalInterval", 0),
          I(10, "SchedulerGlobalIntervalUnit", 0),
          I(11, "RefinePanelPosition", 1),
          I(12, "PreviewPanelPosition", 1, aFixed),
          B(13, "AutomaticallyScrollToFirstKeyword", true),
          B(14, "OutlookIntegrationEnabled", false),
          S(15, "LastUserSelectedTab"),
          B(16, "ShowBackGroundIndexingMessage", true),
          S(17, "AllViewNotSelectedCategories"),
          I(18, "LastVersionRun", 0),
          I(19, "LastServiceVersionRun", 0),
          B(20, "ShowWelcomePage", false),
          S(21, "WebHelpUrl"),
          B(22, "AppUninstalled", false),
          B(23, "ShowRunningOnBatteryWarning", true),
          B(24, "ProfilerLogAdditionalDebugInfo", false),
          S(25, "RegisteredSavedSearches"),
          B(26, "AllowExportAndLoadSearches", false),
          S(27, "UserID"),
          B(28, "UserActivated", false),
          I(29, "ErrorLogTraceLevel", 0),
          S(30, "FloatingWindowPos"),
          S(31, "PreviousWindowsSearchIntegrationHandlerID"),
          B(32, "WindowsSearchIntegrationCheckAtStartup", true),
          B(35, "EnableErrorReportSaveToDiskMode", false),
          S(36, "ErrorReportSaveToDiskPath"),
          B(37, "ShowOSWarning", true),
          S(38, "LastBrandingIDRun"),
          S(39, "FirefoxAddressBarSearchUrl"),
          S(40, "FirefoxSearchEngineCaption"),
          S(41, "LastServiceBrandingIDRun"),
          S(42, "LastKnownFirefoxVersion")}},
        {"TGPOApplicationUserConfigSection",
         true,
         Make<TGPOApplicationUserConfigSection>(),
         {B(0, "FileMonitoringEnabled", true),
          B(1, "OutlookMonitoringEnabled", true),
          B(2, "PerformLastQueryWhenChangingCat", true),
          B(3, "RememberSearchTerms", true),
          B(4, "LoadServiceAtStartup", true),
          B(5, "ShowResultsWhenNoQuery", false),
          I(6, "SchedulerSetting", 1),
          B(7, "EnableQueryCompletion", true),
          B(8, "EnableQueryCorrection", true),
          B(9, "SelectFirstResult", false, aFixed),
          B(10, "DisplayCategoryTabText", true),
          S(11, "GPOHiddenSearchCategories"),
          B(12, "GPOSilentDefaultConfig", false),
          B(13, "GPOOverrideFolderSettings", false),
          B(14, "GPOFileIndexingDenied", false),
          B(15, "GPOCustomTabCreate", false),
          W(16, "GPOCustomTabCaption"),
          B(17, "GPOCustomTabShowAddressBar", false),
          W(18, "GPOCustomTabPathToIcon"),
          W(19, "GPOCustomTabHomeUrl"),
          W(20, "GPOCustomTabSearchUrl"),
          B(21, "PrefixSearch", true),
          B(22, "SearchAsYouTypeEnabled", false, aFixed),
          B(23, "ResultGroupExpanded", true),
          S(24, "WebHelpUrl"),
          S(25, "HomePageURL"),
          S(26, "OnlineSupportURL"),
          S(27, "FeedbackURL"),
          S(28, "WelcomePageUrl"),
          S(29, "UpgradePageUrl"),
          W(30, "CustomConfigCacheSourceFolder"),
          B(31, "GPOIndexAllEmailStores", false, aReadOnly),
          S(32, "HomePageMenuItemCaption", aReadOnly),
          B(33, "LotusNotesMonitoringEnabled", true)}},
        {"TAppConfigDeskbandConfigSection",
         false,
         Make<TAppConfigDeskbandConfigSection>(),
         {B(0, "OpenMainAppOnVKReturn", false), I(1, "UserTypingRate", 250),
          I(2, "DeskbandSingleCategoryItemsPerGroup", 50), I(3, "DeskbandWinkeyShortcut", 83),
          B(4, "DeskbandEnabled", true), B(5, "ShowCategoriesOnDeskband", true), S(6, "WindowPos"),
          I(7, "KeepResultsDelay", 120000)}},
        {"TGPOAppConfigDeskbandConfigSection",
         true,
         Make<TGPOAppConfigDeskbandConfigSection>(),
         {B(0, "DeskbandEnableWinkey", true), I(1, "DeskbandItemsPerGroup", 4),
          S(2, "GPODeskbandWinkeyShortcut")}},
        {"TAppConfigOldToolbarConfigSection",
         false,
         Make<TAppConfigOldToolbarConfigSection>(),
         {B(0, "BrowserSearchProviderWarnMeEnabled", true)}},
        {"TGPOAppConfigOldToolbarConfigSection",
         true,
         Make<TGPOAppConfigOldToolbarConfigSection>(),
         {B(0, "BrowserSearchProviderIsDefault", false)}},
        {"TGPOAppConfigToolbarConfigSection",
         true,
         Make<TGPOAppConfigToolbarConfigSection>(),
         {B(0, "BrowserTessaroEnabled", true)}},
        {"TSearchHistoryConfigSection", false, Make<TSearchHistoryConfigSection>(), {}},
        {"TWebCategoriesConfigSection",
         false,
         Make<TWebCategoriesConfigSection>(),
         {S(0, "DefaultWebCategory"), S(1, "WebCategoryOrder"),
          S(2, "DeletedApplicationWebCategories")}},
        {"TAppConfigSystemConfigSection",
         false,
         Make<TAppConfigSystemConfigSection>(),
         {S(0, "AppId"), I(1, "BuildNumber", 0), S(2, "Language"), W(3, "InstalledBy")}},
        {"TAppConfigLegacySystemConfigSection",
         false,
         Make<TAppConfigLegacySystemConfigSection>(),
         {I(0, "BuildNumber", 0)}},
    };
}

// Declaration order, index, name, kind and default of every value; then, over a storage that
// holds another value under each name, that plain values read it, fixed ones keep their default
// and read-only ones cannot be written.
TEST(AppConfigSections, EveryValueAsDeclared)
{
    for (const TSectionTable& table : SectionTables()) {
        SCOPED_TRACE(table.ClassName);
        auto memory = std::make_unique<TMemoryConfigStorageEx>();
        TMemoryConfigStorageEx& storage = *memory;
        const std::unique_ptr<TBaseConfigSection> section = table.Create(std::move(memory));
        EXPECT_EQ(section->ClassName(), table.ClassName);
        EXPECT_EQ(section->InheritsFrom(TGPOConfigSection::StaticClassInfo()), table.Policy);

        const rt::TClassInfo& info = section->ClassInfo();
        ASSERT_EQ(info.PropCount(), static_cast<int>(table.Rows.size()));
        for (size_t i = 0; i < table.Rows.size(); ++i) {
            const TRow& row = table.Rows[i];
            SCOPED_TRACE(row.Name);
            const rt::TPropInfo& prop = info.Prop(static_cast<int>(i));
            EXPECT_STREQ(prop.Name, row.Name);
            EXPECT_EQ(prop.Index, row.Index);
            ASSERT_EQ(prop.Kind, row.Kind);
            EXPECT_EQ(prop.IsReadOnly(), row.Access == aReadOnly);

            // Nothing stored: the default.
            switch (row.Kind) {
            case rt::pkBoolean:
            case rt::pkInteger:
                EXPECT_EQ(rt::GetOrdProp(*section, prop), row.Default);
                break;
            case rt::pkString:
                EXPECT_EQ(rt::GetStrProp(*section, prop), "");
                break;
            default:
                EXPECT_EQ(rt::GetWideStrProp(*section, prop), L"");
                break;
            }

            // Another value stored under the name.
            const bool fixed = row.Access == aFixed;
            switch (row.Kind) {
            case rt::pkBoolean:
                storage.WriteBool(row.Name, row.Default == 0);
                EXPECT_EQ(rt::GetOrdProp(*section, prop), fixed ? row.Default : !row.Default);
                break;
            case rt::pkInteger:
                storage.WriteInteger(row.Name, static_cast<int32_t>(row.Default) + 7);
                EXPECT_EQ(rt::GetOrdProp(*section, prop), row.Default + (fixed ? 0 : 7));
                break;
            case rt::pkString:
                storage.WriteString(row.Name, "stored");
                EXPECT_EQ(rt::GetStrProp(*section, prop), "stored");
                break;
            default:
                storage.WriteWideString(row.Name, L"stored \u00e9");
                EXPECT_EQ(rt::GetWideStrProp(*section, prop), L"stored \u00e9");
                break;
            }
        }
    }
}

// ---- the configuration on the registry ---------------------------------------------------------

const std::string highLevelPart = "Software\\NexoraTests";

void SetDword(HKEY root, const std::string& key, const char* name, DWORD value)
{
    HKEY handle = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

// The value as text ("dword:<n>", "sz:<text>"), or "absent".
std::string RegistryValue(HKEY root, const std::string& key, const char* name)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return "absent";
    BYTE data[512] = {};
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(handle, name, nullptr, &type, data, &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS)
        return "absent";
    if (type == REG_DWORD)
        return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
    if (type == REG_SZ)
        return "sz:" + std::string(reinterpret_cast<char*>(data));
    return "type " + std::to_string(type);
}

// A branding whose key parts lead to scratch keys of this test, removed afterwards with the
// application-data folder that the storages create for large binaries.
class AppConfigRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        brandingPart_ =
            "AppConfig" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        oldToolbarKey_ = highLevelPart + "\\" + brandingPart_ + "_OldToolbar";
        policyKey_ = highLevelPart + "\\" + brandingPart_ + "_Policies";
        branding_ = std::make_unique<TApplicationCoreConfig>(
            std::make_unique<TMemoryConfigStorageEx>(), "48");
        branding_->SetHighLevelRegistryKeyPart(highLevelPart);
        branding_->SetBrandingRegistryKeyPart(brandingPart_);
        branding_->SetGlobalNexoraConfigKeyLocation("Global");
        branding_->SetGlobalNexoraSystemConfigKeyLocation("System");
        branding_->SetUserNexoraConfigKey("User");
        branding_->SetUserToolbarConfigKeyLocation(Key("Toolbar")); // a path of its own
        branding_->SetUserSearchHistoryLocation("Search\\History");
        branding_->SetUserWebCategoriesConfigLocation("WebCategories");
        branding_->SetUserOldToolbarConfigKeyLocation(oldToolbarKey_);
        branding_->SetGPOGlobalNexoraConfigKeyLocation(policyKey_ + "\\Global");
        branding_->SetGPOUserNexoraConfigKeyLocation(policyKey_ + "\\User");
        branding_->SetGPOUserNexoraToolbarConfigKeyLocation(policyKey_ + "\\Toolbar");
        branding_->SetGPOUserNexoraOldToolbarConfigKeyLocation(policyKey_ + "\\OldToolbar");
    }

    void TearDown() override
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            for (const std::string& key : {Key(""), oldToolbarKey_, policyKey_})
                RegDeleteTreeA(root, key.c_str());
            RegDeleteKeyA(root, highLevelPart.c_str()); // only when no other test uses it
        }
        wchar_t appData[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
            RemoveTree(rt::WideToAnsi(appData) + "\\" + brandingPart_);
    }

    // A key below the branding's key parts.
    std::string Key(const std::string& location) const
    {
        return highLevelPart + "\\" + brandingPart_ + (location.empty() ? "" : "\\" + location);
    }

    std::string brandingPart_;
    std::string oldToolbarKey_;
    std::string policyKey_;
    std::unique_ptr<TApplicationCoreConfig> branding_;
};

// A machine policy wins over the user's policy and the stored value while the branding lets
// policy apply; with GPODisable the twin reads the plain key and knows no policy.
TEST_F(AppConfigRegistry, PolicyTwinsFollowGPODisable)
{
    SetDword(HKEY_CURRENT_USER, Key("User"), "FileMonitoringEnabled", 1);
    SetDword(HKEY_CURRENT_USER, Key("User"), "SchedulerSetting", 5);
    SetDword(HKEY_CURRENT_USER, policyKey_ + "\\User", "FileMonitoringEnabled", 1);
    SetDword(HKEY_CURRENT_USER, policyKey_ + "\\User", "SchedulerSetting", 6);
    SetDword(HKEY_LOCAL_MACHINE, policyKey_ + "\\User", "FileMonitoringEnabled", 0);
    SetDword(HKEY_LOCAL_MACHINE, policyKey_ + "\\User\\Deskband", "DeskbandItemsPerGroup", 7);
    SetDword(HKEY_CURRENT_USER, Key("User\\Deskband"), "DeskbandItemsPerGroup", 9);

    const struct {
        bool gpoDisable;
        bool fileMonitoring;
        int32_t schedulerSetting;
        int32_t deskbandItems;
    } cases[] = {
        {false, false, 6, 7},
        {true, true, 5, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gpoDisable ? "GPODisable" : "policy applies");
        branding_->SetGPODisable(c.gpoDisable);
        TAppConfig config(branding_.get());
        TGPOApplicationUserConfigSection& user = config.GPOEnabledUserConfig();
        EXPECT_EQ(user.FileMonitoringEnabled(), c.fileMonitoring);
        EXPECT_EQ(user.SchedulerSetting(), c.schedulerSetting);
        EXPECT_EQ(config.GPOEnabledDeskbandConfig().DeskbandItemsPerGroup(), c.deskbandItems);
        EXPECT_EQ(user.IsPolicyValueDefined("FileMonitoringEnabled"), !c.gpoDisable);
        EXPECT_EQ(config.GPOEnabledDeskbandConfig().IsPolicyValueDefined("DeskbandItemsPerGroup"),
                  !c.gpoDisable);
        EXPECT_FALSE(user.IsPolicyValueDefined("RememberSearchTerms"));
        EXPECT_EQ(config.UserPolicyStorage() == nullptr, c.gpoDisable);
        EXPECT_EQ(config.ToolbarPolicyStorage() == nullptr, c.gpoDisable);

        // A write goes to the user's key either way; policy keeps answering over it.
        user.SetSchedulerSetting(3);
        EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "SchedulerSetting"), "dword:3");
        EXPECT_EQ(user.SchedulerSetting(), c.gpoDisable ? 3 : 6);
        user.SetSchedulerSetting(5);
    }
}

// Fixed read accessors ignore what is stored but still store what is written; a write of the
// default removes the value.
TEST_F(AppConfigRegistry, FixedReadAccessorsAndDefaults)
{
    branding_->SetGPODisable(false);
    TAppConfig config(branding_.get());
    config.UserConfig().SetPreviewPanelPosition(2);
    config.GPOEnabledUserConfig().SetSelectFirstResult(true);
    config.GPOEnabledUserConfig().SetSearchAsYouTypeEnabled(true);
    EXPECT_EQ(config.UserConfig().PreviewPanelPosition(), 1);
    EXPECT_FALSE(config.GPOEnabledUserConfig().SelectFirstResult());
    EXPECT_FALSE(config.GPOEnabledUserConfig().SearchAsYouTypeEnabled());
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "PreviewPanelPosition"), "dword:2");
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "SelectFirstResult"), "dword:1");
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "SearchAsYouTypeEnabled"), "dword:1");

    config.UserConfig().SetUserTypingRate(300);
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "UserTypingRate"), "dword:300");
    config.UserConfig().SetUserTypingRate(250);
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("User"), "UserTypingRate"), "absent");
}

// The key the protected-mode hook hands out: a scratch key of the running test.
std::string g_protectedKey;

HRESULT WINAPI ScratchWriteableHKCU(HKEY* key)
{
    return RegCreateKeyA(HKEY_CURRENT_USER, g_protectedKey.c_str(), key) == ERROR_SUCCESS ? S_OK
                                                                                          : E_FAIL;
}

HRESULT WINAPI FailingWriteableHKCU(HKEY* key)
{
    *key = nullptr;
    return E_ACCESSDENIED;
}

// When the browser gives its protected-mode key, the toolbar sections live below it.
TEST_F(AppConfigRegistry, ToolbarSectionsUseTheProtectedModeKey)
{
    g_protectedKey = UniqueTestKey() + "\\Protected";
    {
        const auto protectedMode = rt::ScopedSeam(SetIEGetWriteableHKCUHook, &ScratchWriteableHKCU);
        TAppConfig config(branding_.get());
        EXPECT_NE(config.ToolbarRootKey(), HKEY_CURRENT_USER);
        config.GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(false);
    }
    {
        const auto failing = rt::ScopedSeam(SetIEGetWriteableHKCUHook, &FailingWriteableHKCU);
        TAppConfig config(branding_.get());
        EXPECT_EQ(config.ToolbarRootKey(), HKEY_CURRENT_USER);
    }
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, g_protectedKey + "\\" + Key("Toolbar"),
                            "BrowserTessaroEnabled"),
              "dword:0");
    EXPECT_EQ(RegistryValue(HKEY_CURRENT_USER, Key("Toolbar"), "BrowserTessaroEnabled"), "absent");
    RegDeleteTreeA(HKEY_CURRENT_USER, UniqueTestKey().c_str());
}

// Each section lands in its own key, and a configuration built again reads what the first one
// stored. Under this platform the browser gives no protected-mode key, so the toolbar sections
// use HKEY_CURRENT_USER.
TEST_F(AppConfigRegistry, SectionsKeepTheirKeysAcrossRebuilds)
{
    branding_->SetGPODisable(false);
    {
        TAppConfig config(branding_.get());
        EXPECT_EQ(config.ToolbarRootKey(), HKEY_CURRENT_USER);
        config.GlobalConfig().SetCampaign("spring");
        config.GPOEnabledGlobalConfig().SetBlockStandardInstall(true);
        config.Display().SetPicturePreviewBestFit(false);
        config.GPOEnabledDisplay().SetDisableResultListTooltip(true);
        config.DeskbandConfig().SetKeepResultsDelay(5000);
        config.GPOEnabledDeskbandConfig().SetGPODeskbandWinkeyShortcut("W");
        config.OldToolbarConfig().SetBrowserSearchProviderWarnMeEnabled(false);
        config.GPOEnabledOldToolbarConfig().SetBrowserSearchProviderIsDefault(true);
        config.GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(false);
        config.UserConfig().SetUserID("user-7");
        config.GPOEnabledUserConfig().SetHomePageURL("http://127.0.0.1/home");
        config.SearchHistoryConfig().Storage().WriteString("Query1", "invoice");
        config.WebCategoriesConfig().SetDefaultWebCategory("News");
        config.SystemConfig().SetInstalledBy(L"Admin \u00e9");
        config.LegacySystemConfig().SetBuildNumber(2300);
    }

    const struct {
        HKEY root;
        std::string key;
        const char* name;
        const char* stored;
    } places[] = {
        {HKEY_LOCAL_MACHINE, Key("Global"), "Campaign", "sz:spring"},
        {HKEY_LOCAL_MACHINE, Key("Global"), "BlockStandardInstall", "dword:1"},
        {HKEY_CURRENT_USER, Key("User\\Display"), "PicturePreviewBestFit", "dword:0"},
        {HKEY_CURRENT_USER, Key("User\\Display"), "DisableResultListTooltip", "dword:1"},
        {HKEY_CURRENT_USER, Key("User\\Deskband"), "KeepResultsDelay", "dword:5000"},
        {HKEY_CURRENT_USER, Key("User\\Deskband"), "GPODeskbandWinkeyShortcut", "sz:W"},
        {HKEY_CURRENT_USER, oldToolbarKey_, "BrowserSearchProviderWarnMeEnabled", "dword:0"},
        {HKEY_CURRENT_USER, oldToolbarKey_, "BrowserSearchProviderIsDefault", "dword:1"},
        {HKEY_CURRENT_USER, Key("Toolbar"), "BrowserTessaroEnabled", "dword:0"},
        {HKEY_CURRENT_USER, Key("User"), "UserID", "sz:user-7"},
        {HKEY_CURRENT_USER, Key("User"), "HomePageURL", "sz:http://127.0.0.1/home"},
        {HKEY_CURRENT_USER, Key("Search\\History"), "Query1", "sz:invoice"},
        {HKEY_CURRENT_USER, Key("WebCategories"), "DefaultWebCategory", "sz:News"},
        {HKEY_LOCAL_MACHINE, Key("System"), "InstalledBy", "sz:Admin \xc3\xa9"},
        {HKEY_LOCAL_MACHINE, Key("Global\\Legacy\\System"), "BuildNumber", "dword:2300"},
    };
    for (const auto& place : places)
        EXPECT_EQ(RegistryValue(place.root, place.key, place.name), place.stored)
            << place.key << " " << place.name;

    TAppConfig again(branding_.get());
    EXPECT_EQ(again.GlobalConfig().Campaign(), "spring");
    EXPECT_TRUE(again.GPOEnabledGlobalConfig().BlockStandardInstall());
    EXPECT_FALSE(again.Display().PicturePreviewBestFit());
    EXPECT_TRUE(again.GPOEnabledDisplay().DisableResultListTooltip());
    EXPECT_EQ(again.DeskbandConfig().KeepResultsDelay(), 5000);
    EXPECT_EQ(again.GPOEnabledDeskbandConfig().GPODeskbandWinkeyShortcut(), "W");
    EXPECT_FALSE(again.OldToolbarConfig().BrowserSearchProviderWarnMeEnabled());
    EXPECT_TRUE(again.GPOEnabledOldToolbarConfig().BrowserSearchProviderIsDefault());
    EXPECT_FALSE(again.GPOEnabledToolbarConfig().BrowserTessaroEnabled());
    EXPECT_EQ(again.UserConfig().UserID(), "user-7");
    EXPECT_EQ(again.GPOEnabledUserConfig().HomePageURL(), "http://127.0.0.1/home");
    EXPECT_EQ(again.SearchHistoryConfig().ReadWideStringValue("Query1", L"?"), L"invoice");
    EXPECT_EQ(again.WebCategoriesConfig().DefaultWebCategory(), "News");
    EXPECT_EQ(again.SystemConfig().InstalledBy(), L"Admin \u00e9");
    EXPECT_EQ(again.LegacySystemConfig().BuildNumber(), 2300);
}

// This program has no branding beside it, so its process-wide configuration has empty key parts
// and makes its large-binary folders straight under the application-data folder. They are
// removed at the end when still empty.
class TUnbrandedFolders : public ::testing::Environment {
public:
    void TearDown() override
    {
        FreeAppConfig();
        wchar_t appData[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
            return;
        for (const wchar_t* folder :
             {L"\\Display", L"\\Deskband", L"\\Legacy\\System", L"\\Legacy"})
            RemoveDirectoryW((std::wstring(appData) + folder).c_str());
    }
};

[[maybe_unused]] ::testing::Environment* const unbrandedFolders =
    ::testing::AddGlobalTestEnvironment(new TUnbrandedFolders);

// "%approotfolder%" in any letter case becomes the stored root folder without its backslash.
TEST(AppConfigExpand, AppRootFolder)
{
    TAppConfig* config = GetAppConfig();
    ASSERT_NE(config, nullptr);
    const std::string stored = config->GlobalConfig().RootFolder();
    const std::string root =
        stored.empty() || stored.back() != '\\' ? stored : stored.substr(0, stored.size() - 1);
    EXPECT_EQ(ExpandAppRootFolder("%AppRootFolder%\\Data;%approotfolder%"),
              root + "\\Data;" + root);
    EXPECT_EQ(ExpandAppRootFolder("no folder"), "no folder");
}

// Threads that ask for the configuration at the same moment all get the one object.
TEST(AppConfigInstance, ConcurrentFirstUse)
{
    FreeAppConfig();
    std::atomic<bool> go{false};
    std::vector<TAppConfig*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = GetAppConfig();
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (TAppConfig* config : seen)
        EXPECT_EQ(config, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(GetAppConfig(), seen[0]);
}

} // namespace

}  // namespace appconfig_test
