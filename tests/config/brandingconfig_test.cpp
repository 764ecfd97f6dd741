#include "config/brandingconfig.h"
#include "config/storages/filesystemstorage.h"
#include "config/storages/streamstorage.h"
#include "config/storages/structuredstorage.h"
#include "runtime/com/comguard.h"
#include "runtime/files/files.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace brandingconfig_test {

namespace {

// --- the value tables as documented -----------------------------------------------------------

struct TNamedIndex {
    int32_t index;
    const char* name;
};

// ApplicationCore.ini, in index order.
const TNamedIndex kCoreNames[] = {
    {0, "ConfigApplyEventName"},
    {1, "MainApplicationSingleInstanceStartupEventName"},
    {2, "MainApplicationSingleInstanceIdentifier"},
    {3, "MainApplicationSingleInstanceMaxAppStartWaitTime"},
    {4, "MaxTimeToWaitForConfigApply"},
    {5, "UserNexoraConfigKey"},
    {6, "UserNexoraServiceConfigKeyLocation"},
    {7, "UserSourcesConfigKeyLocation"},
    {8, "UserMonitoredSourcesConfigKeyLocation"},
    {9, "UserFileExtensionsKeyLocation"},
    {10, "NexoraPluginsKeyLocation"},
    {11, "NexoraIndexersLibDllName"},
    {12, "NexoraActionsLibDllName"},
    {13, "UserTempFilesKeyLocation"},
    {14, "NexoraPreviewsLibDllName"},
    {15, "NexoraServiceEventName"},
    {16, "DefaultAppStartWaitTime"},
    {17, "EventsWindowClassName"},
    {18, "EventsMessageID"},
    {19, "UserIdleMonitoringDllName"},
    {20, "LogFileExtension"},
    {21, "LogFolder"},
    {22, "IndexingLibDll"},
    {23, "DefaultNexoraUserFolder"},
    {24, "DefaultGlobalIndexFolderName"},
    {25, "DefaultIndexingQueueFolderName"},
    {26, "DefaultDelayForMonitoredSources"},
    {27, "DefaultDelayForMonitoredDocuments"},
    {28, "DefaultDelayForOfflineDocuments"},
    {29, "RefreshQueueFileName"},
    {30, "MinimumDiskSpaceRequired"},
    {31, "HelpFileName"},
    {32, "NexoraLibDllName"},
    {33, "NexoraServiceExeName"},
    {34, "ApplicationExeName"},
    {35, "PreviewsDllFileName"},
    {36, "GlobalNexoraConfigKeyLocation"},
    {37, "ServiceClassID"},
    {38, "NexoraServiceFieldsClassID"},
    {39, "ServiceTypeLibFileName"},
    {40, "ApplicationComponentsTypeLibFileName"},
    {41, "NexoraKernelClassID"},
    {42, "NexoraConfigClassID"},
    {43, "NexoraFieldsClassID"},
    {44, "NexoraQueryClassID"},
    {45, "NexoraResultClassID"},
    {46, "NexoraResultsClassID"},
    {47, "DocumentActionPluginInfoClassID"},
    {48, "NexoraDocumentActionsClassID"},
    {49, "DocumentExtractorPluginInfoClassID"},
    {50, "DocumentSourcePluginInfoClassID"},
    {51, "NexoraDocumentViewerClassID"},
    {52, "DocumentViewerPluginInfoClassID"},
    {53, "FileExtensionClassID"},
    {54, "FileExtensionsClassID"},
    {55, "PluginHelperClassID"},
    {56, "PluginInfoClassID"},
    {57, "PluginListClassID"},
    {58, "ScheduledEventClassID"},
    {59, "SourceConfigClassID"},
    {60, "SchedulesClassID"},
    {61, "SourcesConfigClassID"},
    {62, "PropertyValueCountListClassID"},
    {63, "NexoraInstallerEventName"},
    {64, "DefaultInstallerStartWaitTime"},
    {65, "NexoraInstallerExeName"},
    {66, "WindowsAddRemoveProgramID"},
    {67, "SmartSuggestionsLibDllName"},
    {68, "InstallationSubFolder"},
    {69, "StartMenuSubFolder"},
    {70, "UserDisplayConfigKeyLocation"},
    {71, "DeskBandGUID"},
    {72, "CorvaneTypeLibFileName"},
    {73, "DeskBandClassID"},
    {74, "WildCardFields"},
    {75, "CorvaneLibDllName"},
    {76, "DeskbandLibDllName"},
    {77, "ApplicationIndexingComparatorClassID"},
    {78, "SoftwareUpdaterConfigKeyLocation"},
    {79, "SoftwareUpdaterConfigKeyBase"},
    {80, "UserSearchHistoryLocation"},
    {81, "UserToolbarConfigKeyLocation"},
    {82, "NexoraInstallerUpgradeEventName"},
    {83, "NexoraRunningEventName"},
    {84, "NexoraSystem2LibDllName"},
    {85, "AcrobatReaderPreviewClassID"},
    {86, "BookmarkPreviewFrameClassID"},
    {87, "ContactPreviewFrameClassID"},
    {88, "ImagePreviewFrmClassID"},
    {89, "MediaPreviewFrmClassID"},
    {90, "WebBrowserPreviewFrameClassID"},
    {91, "MVRResultViewClassID"},
    {92, "MVRResultViewQueryClassID"},
    {93, "GlobalNexoraSystemConfigKeyLocation"},
    {94, "ProtocolClassID"},
    {95, "Nexora2MainApplicationClassID"},
    {96, "NexoraTypeLibFileName"},
    {97, "FindEmailsFromThreadClassID"},
    {98, "FindEmailsFromContactClassID"},
    {99, "OutlookPreviewFrameClassID"},
    {100, "ApplicationNexoraResultClassID"},
    {101, "FirefoxToolbarGUID"},
    {102, "BrandingManagerCOMBridgeClassID"},
    {103, "IEToolbarGUID"},
    {104, "IEToolbarContainerGUID"},
    {105, "MaxResultsPerPage"},
    {106, "DefaultExcludedProcesses"},
    {107, "BrandingID"},
    {108, "Edition"},
    {109, "NexoraSystem3LibDllName"},
    {110, "ApplicationDataBaseLocation"},
    {111, "BrandingProductGroup"},
    {112, "RSSFeedName"},
    {113, "RSSContentFolderName"},
    {114, "XSLTFileName"},
    {115, "RSSContentOutputFileName"},
    {116, "UserNexoraRRSConfigKeyLocation"},
    {117, "UserPersistentSearchFieldBaseKey"},
    {118, "ExecuteQueryParamsClassID"},
    {119, "ExecuteQueryParamsListClassID"},
    {120, "NexoraAsynchronousResultClassID"},
    {121, "VersionCheckCmdLine"},
    {122, "TessaroLibDllName"},
    {123, "TessaroTypeLibFileName"},
    {124, "GPOUserNexoraConfigKeyLocation"},
    {125, "GPOUserNexoraToolbarConfigKeyLocation"},
    {126, "GPOUserNexoraOldToolbarConfigKeyLocation"},
    {127, "GPOUserFileExtensionsConfigKeyLocation"},
    {128, "GPOSoftwareUpdaterConfigKeyLocation"},
    {129, "SUDUsageReportingEnabled"},
    {130, "SUDUserActivationReporting"},
    {131, "SUDUserSearchCountReporting"},
    {132, "SUDReportingPage"},
    {133, "SUDReportingAdress"},
    {134, "SoftwareUpdaterDelay"},
    {135, "GPOSchedulesConfigKeyLocation"},
    {136, "GPOSourcesConfigKeyLocation"},
    {137, "LegacyConfigRegistryKeyLocation"},
    {138, "PopupBlockerBaseKey"},
    {139, "GPOGlobalNexoraConfigKeyLocation"},
    {140, "OutlookIntegrationKeyLocation"},
    {141, "NexoraErrorLogFolder"},
    {142, "CurrentUserCategoriesFolder"},
    {143, "AllUsersCategoriesFolder"},
    {144, "NexoraExternalQueryClassID"},
    {145, "SilentVersionCheckCmdLine"},
    {146, "NexoraWebSearchesFolder"},
    {147, "NexoraCustomConfigCacheFolder"},
    {148, "CustomConfigCacheUpdaterMutexName"},
    {149, "FileRepositoryBaseFolder"},
    {150, "FileRepositoryUpdateBaseFolder"},
    {151, "FileRepositoryVersionDefinitionFileName"},
    {152, "FileRepositoryUpdaterMutexName"},
    {153, "FileRepositoryUpdaterDelay"},
    {154, "NexoraWebSearchesChangedEventName"},
    {155, "UserWebCategoriesConfigLocation"},
    {156, "LegacyDeskbandClassID"},
    {157, "NexoraUICOMServerAppID"},
    {158, "NexoraServiceCOMServerAppID"},
    {159, "SoftwareLowRegistryBaseLocation"},
    {160, "NexoraLowAppDataBaseLocation"},
    {161, "IESearchBarEngineID"},
    {162, "HideErrorReportMenu"},
    {163, "HideOnlineSupportMenu"},
    {164, "HideSendFeedbackMenu"},
    {165, "DisableSoftwareUpdate"},
    {166, "DisableLCEUpdate"},
    {167, "DisableHelpContents"},
    {168, "HideApplicationHomePageMenu"},
    {169, "GPODisable"},
    {170, "EnableErrorHandling"},
    {171, "MainformInitCompleteEventName"},
    {172, "ImportSettingsFromProductGroup"},
    {174, "NexoraIntegrationHandlerID"},
    {175, "NexoraIntegrationConfigKeyLocation"},
    {176, "NexoraShellExtClassID"},
    {177, "NexoraShellExtClassName"},
    {178, "GPOAdditionnalNexoraConfigKeyLocation"},
    {183, "EnableUsageTypeDetection"},
    {184, "EnableAlternateAboutForm"},
    {185, "EnableErrorFormDisplay"},
    {186, "DisplaySimpleErrorMessage"},
    {187, "SilentUninstallBrandingFromSameGroup"},
    {188, "ToolbarContainerLibDllName"},
    {189, "ToolbarHelperExeName"},
    {190, "ToolbarHelperTypeLibFileName"},
    {191, "UserOldToolbarConfigKeyLocation"},
    {192, "FirefoxConnectorGUID"},
    {193, "LotusNotesConnectorGUID"},
    {194, "FirefoxConnectorPorts"},
    {195, "LotusNotesConnectorPorts"},
    {196, "AllowSilentInstall"},
    {197, "MonitoringEndpoints"},
    {198, "MonitoringEndpointsPorts"},
    {199, "HighLevelRegistryKeyPart"},
    {200, "BrandingRegistryKeyPart"},
};

enum class TAccess { Plain, FileName, Folder };

struct TTellingRows {
    std::vector<int32_t> indices;
    rt::TPropKind kind;
    const char* defaultText;
    TAccess access;
};

// Every value not listed here is a string with plain accessors and the empty default.
const TTellingRows kCoreTellingRows[] = {
    {{3}, rt::pkInteger, "15000", TAccess::Plain},
    {{4, 16, 18, 26, 27, 28, 30, 64, 134}, rt::pkInteger, "0", TAccess::Plain},
    {{105}, rt::pkFloat, "0", TAccess::Plain},
    {{129, 130, 131}, rt::pkBoolean, "False", TAccess::Plain},
    {{162, 163, 164, 165, 166, 167, 168}, rt::pkBoolean, "False", TAccess::Plain},
    {{169}, rt::pkBoolean, "True", TAccess::Plain},
    {{170}, rt::pkBoolean, "False", TAccess::Plain},
    {{183, 184}, rt::pkBoolean, "False", TAccess::Plain},
    {{185, 186, 187}, rt::pkBoolean, "True", TAccess::Plain},
    {{196}, rt::pkBoolean, "False", TAccess::Plain},
    {{19, 72, 75, 84, 122, 123, 188, 189}, rt::pkString, "", TAccess::FileName},
    {{23, 142, 143}, rt::pkString, "", TAccess::Folder},
    {{153}, rt::pkString, "", TAccess::Plain},
    {{199, 200}, rt::pkString, "", TAccess::Plain},
};

struct TExpectedValue {
    int32_t index;
    std::string name;
    rt::TPropKind kind;
    std::string defaultText;
    TAccess access;
};

std::vector<TExpectedValue> ExpectedCoreValues()
{
    std::vector<TExpectedValue> values;
    for (const TNamedIndex& entry : kCoreNames) {
        TExpectedValue value{entry.index, entry.name, rt::pkString, "", TAccess::Plain};
        for (const TTellingRows& rows : kCoreTellingRows)
            for (int32_t index : rows.indices)
                if (index == entry.index) {
                    value.kind = rows.kind;
                    value.defaultText = rows.defaultText;
                    value.access = rows.access;
                }
        values.push_back(value);
    }
    return values;
}

// --- helpers ----------------------------------------------------------------------------------

// A stream storage over an in-memory stream holding the text.
std::unique_ptr<TStreamConfigStorage> MemoryStorage(const std::string& text,
                                                    const std::string& section)
{
    rt::ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    if (!text.empty()) {
        EXPECT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr), S_OK);
    }
    return std::make_unique<TStreamConfigStorage>(stream.Get(), section);
}

std::unique_ptr<TApplicationCoreConfig> CoreSection(const std::string& lines,
                                                    const std::string& buildNumber = "48")
{
    const std::string text = lines.empty() ? std::string() : "[ApplicationCore]\r\n" + lines;
    return std::make_unique<TApplicationCoreConfig>(MemoryStorage(text, "ApplicationCore"),
                                                    buildNumber);
}

std::string Line(const std::string& name, const std::string& value)
{
    return name + "=\"" + value + "\"\r\n";
}

std::string ValueText(const TBaseConfigSection& section, const rt::TPropInfo& prop)
{
    switch (prop.Kind) {
    case rt::pkBoolean:
        return section.GetBooleanValue(prop.Index) ? "True" : "False";
    case rt::pkInteger:
        return rt::IntToStr(section.GetIntegerValue(prop.Index));
    case rt::pkFloat:
        return rt::FloatToStr(section.GetDoubleValue(prop.Index));
    default:
        return rt::GetStrProp(section, prop);
    }
}

// Installs a folder expansion for one test and restores the default afterwards.
class TFolderExpanderScope {
public:
    explicit TFolderExpanderScope(TBrandingFolderExpander expander)
    {
        SetBrandingFolderExpander(expander);
    }
    ~TFolderExpanderScope() { SetBrandingFolderExpander(nullptr); }
    TFolderExpanderScope(const TFolderExpanderScope&) = delete;
    TFolderExpanderScope& operator=(const TFolderExpanderScope&) = delete;
};

std::string MarkExpanded(const std::string& text)
{
    return "<" + text + ">";
}

// The repository and build folders as Windows paths (they are reached through drive Z:).
std::string SourceRoot()
{
    return NEXORA_SOURCE_DIR;
}

std::string BuildRoot()
{
    return NEXORA_BUILD_DIR;
}

std::string SampleBrandingFolder()
{
    return SourceRoot() + "\\samples\\branding\\Branding";
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// --- the value tables -------------------------------------------------------------------------

TEST(BrandingValuesTest, ApplicationCoreValuesMatchTheirTable)
{
    const auto section = CoreSection("");
    const std::vector<TExpectedValue> expected = ExpectedCoreValues();
    const auto props = TApplicationCoreConfig::StaticClassInfo().Props();
    ASSERT_EQ(props.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TExpectedValue& value = expected[i];
        const rt::TPropInfo& prop = *props[i];
        SCOPED_TRACE(value.name);
        EXPECT_EQ(prop.Index, value.index);
        EXPECT_STREQ(prop.Name, value.name.c_str());
        EXPECT_EQ(prop.Kind, value.kind);
        EXPECT_EQ(ValueText(*section, prop), value.defaultText);
        EXPECT_EQ(prop.IsReadOnly(), value.access == TAccess::FileName);
    }
}

TEST(BrandingValuesTest, FileNameAndFolderValuesHaveTheirOwnReadAccessors)
{
    TFolderExpanderScope expander(&MarkExpanded);
    std::string lines;
    for (const TExpectedValue& value : ExpectedCoreValues())
        if (value.kind == rt::pkString)
            lines += Line(value.name, "v%BUILDNUMBER%");
    const auto section = CoreSection(lines, "48");

    for (const TExpectedValue& value : ExpectedCoreValues()) {
        if (value.kind != rt::pkString)
            continue;
        SCOPED_TRACE(value.name);
        const rt::TPropInfo& prop = rt::GetPropInfoByIndex(*section, value.index);
        const std::string expected = value.access == TAccess::FileName ? "v48"
                                     : value.access == TAccess::Folder ? "<v%BUILDNUMBER%>"
                                                                       : "v%BUILDNUMBER%";
        EXPECT_EQ(rt::GetStrProp(*section, prop), expected);
        // Access by index reads the stored text itself.
        EXPECT_EQ(section->GetStringValue(value.index), "v%BUILDNUMBER%");
    }
    // The typed accessors go the same way.
    EXPECT_EQ(section->TessaroLibDllName(), "v48");
    EXPECT_EQ(section->DefaultNexoraUserFolder(), "<v%BUILDNUMBER%>");
    EXPECT_EQ(section->BrandingID(), "v%BUILDNUMBER%");
}

TEST(BrandingValuesTest, SwitchSectionsAreReadOnlyBooleansDefaultingToFalse)
{
    struct TCase {
        const char* section;
        std::vector<const char*> names;
        std::unique_ptr<TBaseConfigSection> (*make)(std::unique_ptr<TBaseConfigStorageEx>);
    };
    const TCase cases[] = {
        {"Config",
         {"RSSEngine", "Ticker", "PopupBlocker", "Highlight", "KeywordsButtons"},
         [](std::unique_ptr<TBaseConfigStorageEx> s) -> std::unique_ptr<TBaseConfigSection> {
             return std::make_unique<TBrandedConfig>(std::move(s));
         }},
        {"DynamicButtons",
         {"Horoscope", "Weather"},
         [](std::unique_ptr<TBaseConfigStorageEx> s) -> std::unique_ptr<TBaseConfigSection> {
             return std::make_unique<TDynamicButtonsConfig>(std::move(s));
         }},
        {"InstallerConfig",
         {"CreateAddRemoveEntry", "CreateDesktopShortcut", "CreateStartMenuShortcut",
          "DoNotInstallToolbarDuringInstall", "UseWindowsSearchIntegration"},
         [](std::unique_ptr<TBaseConfigStorageEx> s) -> std::unique_ptr<TBaseConfigSection> {
             return std::make_unique<TBrandedInstallerConfig>(std::move(s));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.section);
        const auto empty = c.make(MemoryStorage("", c.section));
        std::string stored = std::string("[") + c.section + "]\r\n";
        for (const char* name : c.names)
            stored += Line(name, "-1");
        const auto set = c.make(MemoryStorage(stored, c.section));

        const auto props = empty->ClassInfo().Props();
        ASSERT_EQ(props.size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            const rt::TPropInfo& prop = *props[i];
            SCOPED_TRACE(c.names[i]);
            EXPECT_EQ(prop.Index, static_cast<int32_t>(i));
            EXPECT_STREQ(prop.Name, c.names[i]);
            EXPECT_EQ(prop.Kind, rt::pkBoolean);
            EXPECT_TRUE(prop.IsReadOnly());
            EXPECT_FALSE(empty->GetBooleanValue(prop.Index));
            EXPECT_TRUE(set->GetBooleanValue(prop.Index));
        }
    }
}

TEST(BrandingValuesTest, GPODisableReadsTrueUnlessTheBrandingSaysOtherwise)
{
    EXPECT_TRUE(CoreSection(Line("BrandingID", "Quillfen"))->GPODisable());
    EXPECT_FALSE(
        CoreSection(Line("BrandingID", "Quillfen") + Line("GPODisable", "0"))->GPODisable());
}

TEST(BrandingValuesTest, FolderValuesExpandFolderVariablesByDefault)
{
    wchar_t localAppData[MAX_PATH] = {};
    ASSERT_EQ(
        SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData),
        S_OK);
    const auto section =
        CoreSection(Line("DefaultNexoraUserFolder", "%LocalAppData%\\Quillfen\\UserData") +
                    Line("CurrentUserCategoriesFolder", "%approotfolder%\\Categories") +
                    Line("AllUsersCategoriesFolder", "%nosuchfolder%\\Categories"));
    EXPECT_EQ(section->DefaultNexoraUserFolder(),
              rt::WideToAnsi(localAppData) + "\\Quillfen\\UserData");
    // The application's root folder is not known at this level.
    EXPECT_EQ(section->CurrentUserCategoriesFolder(), "%approotfolder%\\Categories");
    EXPECT_EQ(section->AllUsersCategoriesFolder(), "%nosuchfolder%\\Categories");
}

// --- file names -------------------------------------------------------------------------------

// Files created beside the test program (the module whose folder file names are resolved in)
// for one test, removed afterwards.
class FileNameValueTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const std::string& path : created_)
            DeleteFileA(path.c_str());
    }

    void CreateBesideProgram(const std::string& name)
    {
        char program[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, program, MAX_PATH);
        const std::string path = rt::ExtractFilePath(program) + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        CloseHandle(file);
        created_.push_back(path);
    }

    void RemoveAll() { TearDown(), created_.clear(); }

    std::vector<std::string> created_;
};

TEST_F(FileNameValueTest, BuildNumberPlaceholdersAreSettledAgainstTheFilesPresent)
{
    struct TCase {
        const char* stored;
        std::vector<const char*> present;
        const char* expected;
    };
    const TCase cases[] = {
        // Only the file without number ships: it wins.
        {"BrandCfgA%BUILDNUMBER%.dll", {"BrandCfgA.dll"}, "BrandCfgA.dll"},
        // Neither ships: the numbered name.
        {"BrandCfgA%BUILDNUMBER%.dll", {}, "BrandCfgA48.dll"},
        // Both ship, or only the numbered one: the numbered name.
        {"BrandCfgA%BUILDNUMBER%.dll", {"BrandCfgA.dll", "BrandCfgA48.dll"}, "BrandCfgA48.dll"},
        {"BrandCfgA%BUILDNUMBER%.dll", {"BrandCfgA48.dll"}, "BrandCfgA48.dll"},
        // Only the first placeholder counts.
        {"BrandCfgB%BUILDNUMBER%-%BUILDNUMBER%.dll", {}, "BrandCfgB48-%BUILDNUMBER%.dll"},
        {"BrandCfgB%BUILDNUMBER%-%BUILDNUMBER%.dll",
         {"BrandCfgB-%BUILDNUMBER%.dll"},
         "BrandCfgB-%BUILDNUMBER%.dll"},
        // Placeholders in any letter case.
        {"BrandCfgC%buildnumber%.dll", {}, "BrandCfgC48.dll"},
        // The toolbar's number is always dropped.
        {"BrandCfgD%TOOLBARBUILDNUMBER%.dll", {}, "BrandCfgD.dll"},
        {"BrandCfgD%BUILDNUMBER%%ToolbarBuildNumber%.dll", {"BrandCfgD.dll"}, "BrandCfgD.dll"},
        {"BrandCfgE.exe", {}, "BrandCfgE.exe"},
        {"", {}, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const char* name : c.present)
            CreateBesideProgram(name);
        EXPECT_EQ(CoreSection(Line("TessaroLibDllName", c.stored), "48")->TessaroLibDllName(),
                  c.expected);
        RemoveAll();
    }
}

// --- registry key paths -----------------------------------------------------------------------

TEST(BrandingValuesTest, BuildRegistryKeyPathJoinsTheKeyParts)
{
    // shared-state: private registry:Software\Quillfen (key paths as texts only)
    struct TCase {
        const char* high;
        const char* branding;
        const char* key;
        const char* expected;
    };
    const TCase cases[] = {
        {"Software\\Quillfen", "QuillfenSearch", "User\\Display",
         "Software\\Quillfen\\QuillfenSearch\\User\\Display"},
        {"Software\\Quillfen", "QuillfenSearch", "User\\",
         "Software\\Quillfen\\QuillfenSearch\\User"},
        {"Software\\Quillfen", "QuillfenSearch", "", "Software\\Quillfen\\QuillfenSearch"},
        // Missing key parts leave their backslashes.
        {"", "", "Global", "\\\\Global"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.key);
        std::string lines;
        if (*c.high)
            lines += Line("HighLevelRegistryKeyPart", c.high);
        if (*c.branding)
            lines += Line("BrandingRegistryKeyPart", c.branding);
        EXPECT_EQ(CoreSection(lines)->BuildRegistryKeyPath(c.key), c.expected);
    }
}

// --- the sample branding package --------------------------------------------------------------

class SampleBrandingTest : public ::testing::Test {
protected:
    template <typename Section, typename... Args>
    std::unique_ptr<Section> Load(const char* stream, const char* section, Args... args)
    {
        auto root = rt::MakeComObject<TFilesystemStorage>(SampleBrandingFolder(), false);
        return std::make_unique<Section>(
            std::make_unique<TStructuredStorageConfigStorage>(static_cast<IStorage*>(root.Get()),
                                                              stream, section, true),
            args...);
    }

    rt::TComInitGuard com_;
};

TEST_F(SampleBrandingTest, ApplicationCoreHoldsEveryValueConsistently)
{
    const auto core = Load<TApplicationCoreConfig>("ApplicationCore.ini", "ApplicationCore", "48");
    for (const TExpectedValue& value : ExpectedCoreValues()) {
        std::string text;
        EXPECT_TRUE(core->Storage().ReadString(value.name, text)) << value.name;
    }
    EXPECT_EQ(core->HighLevelRegistryKeyPart(), "Software\\Quillfen");
    EXPECT_EQ(core->BrandingRegistryKeyPart(), "QuillfenSearch");
    EXPECT_EQ(core->BuildRegistryKeyPath(core->GlobalNexoraConfigKeyLocation()),
              "Software\\Quillfen\\QuillfenSearch\\Global");
    EXPECT_EQ(core->BrandingID(), "Quillfen");
    EXPECT_EQ(core->BrandingProductGroup(), "QuillfenDesktopSearch");
    EXPECT_FALSE(core->GPODisable());
    EXPECT_TRUE(core->AllowSilentInstall());
    EXPECT_EQ(core->MainApplicationSingleInstanceMaxAppStartWaitTime(), 15000);
    EXPECT_EQ(core->SoftwareUpdaterDelay(), 7);
    EXPECT_EQ(core->MaxResultsPerPage(), 50.0);
    EXPECT_EQ(core->TessaroLibDllName(), "Tessaro.dll");
    EXPECT_EQ(core->NexoraKernelClassID(), "QuillfenSearch.Kernel");
    EXPECT_EQ(core->PluginHelperClassID(), "QuillfenSearch.PluginHelper");
    EXPECT_EQ(core->SUDReportingAdress().rfind("http://127.0.0.1:", 0), 0u);

    // What the installer's start-up check demands of a branding.
    EXPECT_TRUE(rt::SameText(core->SoftwareUpdaterConfigKeyLocation(),
                             core->GlobalNexoraSystemConfigKeyLocation()));
    EXPECT_FALSE(core->NexoraInstallerEventName().empty());
    EXPECT_FALSE(core->WindowsAddRemoveProgramID().empty());

    // Every class id, application id and GUID is a braced GUID text, except the two ProgIDs.
    for (const TExpectedValue& value : ExpectedCoreValues()) {
        if (value.name == "NexoraKernelClassID" || value.name == "PluginHelperClassID")
            continue;
        if (!EndsWith(value.name, "ClassID") && !EndsWith(value.name, "GUID") &&
            !EndsWith(value.name, "AppID"))
            continue;
        IID id;
        EXPECT_EQ(IIDFromString(rt::AnsiToWide(core->GetStringValue(value.index)).c_str(), &id),
                  S_OK)
            << value.name;
    }
}

TEST_F(SampleBrandingTest, SwitchSectionsLoad)
{
    const auto config = Load<TBrandedConfig>("Config.ini", "Config");
    EXPECT_TRUE(config->PopupBlocker());
    EXPECT_FALSE(config->Ticker());
    const auto buttons = Load<TDynamicButtonsConfig>("DynamicButtons.ini", "DynamicButtons");
    EXPECT_TRUE(buttons->Weather());
    EXPECT_FALSE(buttons->Horoscope());
    const auto installer = Load<TBrandedInstallerConfig>("InstallerConfig.ini", "InstallerConfig");
    EXPECT_TRUE(installer->CreateAddRemoveEntry());
    EXPECT_FALSE(installer->DoNotInstallToolbarDuringInstall());
}

TEST_F(SampleBrandingTest, InstallerCommandsNameOnlyBrandingValues)
{
    const auto core = Load<TApplicationCoreConfig>("ApplicationCore.ini", "ApplicationCore", "48");
    rt::TStringList lines;
    lines.LoadFromFile(SampleBrandingFolder() + "\\Installer\\InstallerCommands.ini");
    std::set<std::string> sections;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = rt::Trim(lines.Strings(i));
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            sections.insert(line);
            continue;
        }
        const size_t equals = line.find('=');
        ASSERT_NE(equals, std::string::npos) << line;
        const std::string parameters = line.substr(equals + 1);
        for (size_t open = parameters.find('%'); open != std::string::npos;) {
            const size_t close = parameters.find('%', open + 1);
            ASSERT_NE(close, std::string::npos) << line;
            const std::string name = parameters.substr(open + 1, close - open - 1);
            EXPECT_FALSE(rt::VarToStr(core->GetValueAsVariant(name)).empty()) << name;
            open = parameters.find('%', close + 1);
        }
    }
    const std::set<std::string> expected = {
        "[ExtractTLBFiles]",   "[DeleteTLBFiles]",     "[RegisterFiles]",
        "[UnregisterFiles]",   "[UpgradeFiles]",       "[DeleteUserData]",
        "[DeleteUserProfile]", "[DeleteGlobalConfig]", "[RepairFileRegistration]"};
    EXPECT_EQ(sections, expected);
}

TEST_F(SampleBrandingTest, TextTablesAreUtf16Entries)
{
    for (const char* name : {"ResourceStrings.txt", "FirefoxConnectorStrings.txt"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadWholeFile(SampleBrandingFolder() + "\\" + name);
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                                (bytes.size() - 2) / 2);
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find(L"\r\n", start);
            ASSERT_NE(end, std::wstring::npos);
            const std::wstring line = text.substr(start, end - start);
            const size_t equals = line.find(L'=');
            EXPECT_TRUE(equals != std::wstring::npos && equals > 0 && line.size() >= equals + 3 &&
                        line[equals + 1] == L'"' && line.back() == L'"')
                << rt::WideToAnsi(line);
            start = end + 2;
        }
    }
}

// --- the packed package -----------------------------------------------------------------------

// Streams of a storage and of its sub-storages by path, with their bytes.
void CollectStorage(IStorage* storage, const std::string& prefix,
                    std::map<std::string, std::string>& streams)
{
    rt::ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, elements.GetAddressOf()), S_OK);
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        const std::wstring name = stat.pwcsName;
        CoTaskMemFree(stat.pwcsName);
        const std::string path = prefix + rt::WideToAnsi(name);
        if (stat.type == STGTY_STORAGE) {
            rt::ComPtr<IStorage> child;
            ASSERT_EQ(storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                           nullptr, 0, child.GetAddressOf()),
                      S_OK);
            CollectStorage(child.Get(), path + "\\", streams);
        } else {
            rt::ComPtr<IStream> stream;
            ASSERT_EQ(storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                          0, stream.GetAddressOf()),
                      S_OK);
            std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
            ULONG read = 0;
            if (!bytes.empty())
                stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
            bytes.resize(read);
            streams[path] = bytes;
        }
    }
}

void CollectFolder(const std::string& folder, const std::string& prefix,
                   std::map<std::string, std::string>& files)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << folder;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFolder(folder + "\\" + name, prefix + name + "\\", files);
        else
            files[prefix + name] = ReadWholeFile(folder + "\\" + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

TEST_F(SampleBrandingTest, PackedPackageHoldsTheFolderContent)
{
    const std::wstring packed = rt::AnsiToWide(BuildRoot() + "\\samples\\Branding.dat");
    rt::ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(packed.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                             root.GetAddressOf()),
              S_OK)
        << rt::WideToAnsi(packed);
    std::map<std::string, std::string> streams;
    CollectStorage(root.Get(), "", streams);
    std::map<std::string, std::string> files;
    CollectFolder(SampleBrandingFolder(), "", files);

    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(files.contains("Installer\\InstallerCommands.ini"));
    std::vector<std::string> streamNames, fileNames;
    for (const auto& [name, bytes] : streams)
        streamNames.push_back(name);
    for (const auto& [name, bytes] : files)
        fileNames.push_back(name);
    ASSERT_EQ(streamNames, fileNames);
    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(streams[name] == bytes) << name;
}

} // namespace

}  // namespace brandingconfig_test
