#include "toolbar/engine/internetexplorer/ieactions.h"

#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/internetexplorer/ieband.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "toolbar/lib/properties/propertystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace ieactions_test {

namespace {

using namespace toolbarengine;

const char kHelperClassID[] = "{6A1D7E0B-8C3F-4E52-9B1A-2F4C5D6E7A81}";
const char kScope[] = "{11111111-2222-3333-4444-555555555555}";
// A one-pixel icon file.
const char kIconBase64[] = "AAABAAEAAQEAAAEAIAAwAAAAFgAAACgAAAABAAAAAgAAAAEAIAAAAAAAAAAAAAAAAAAAAAA"
                           "AAAAAAAAAAAAAAP//AAAAAA==";

void WriteRegistryValue(HKEY root, const std::string& key, const std::string& name,
                        const std::string& text)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(opened);
}

class TRecordingBandSwitch final : public IIEToolbarBandSwitch {
public:
    HRESULT ShowIEToolbarBand() override
    {
        calls.push_back("show");
        return E_FAIL;
    }
    HRESULT HideIEToolbarBand() override
    {
        calls.push_back("hide");
        return S_OK;
    }
    std::vector<std::string> calls;
};

class IEActions : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        WriteCore(kHelperClassID);
        ASSERT_TRUE(RunRegsvr32("", "ToolbarHelper.dll"));
        helperLog_ = folder_ + "\\helper.log";
        SetEnvironmentVariableA("TBHELPER_LOG", helperLog_.c_str());
        SetEnvironmentVariableA("TBHELPER_KEY", ValuesKey().c_str());
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live.Get(), engine_.Get()), S_OK);
    }
    void TearDown() override
    {
        for (const char* name : {"TBHELPER_LOG", "TBHELPER_KEY", "TBHELPER_STATUS",
                                 "TBHELPER_SUPPORTED", "TBHELPER_FAIL"})
            SetEnvironmentVariableA(name, nullptr);
        KVOTest::TearDown();
    }

    void WriteCore(const std::string& helperClassID)
    {
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(
            folder_, {{"ApplicationCore.ini",
                       "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" + ValuesKey() +
                           "\"\r\nBrandingID=\"" + brandingId_ +
                           "\"\r\nToolbarHelperIntegrationClassID=\"" + helperClassID + "\"\r\n"}});
    }

    // Runs the action with the parameters through the engine.
    HRESULT Run(const std::wstring& name,
                std::initializer_list<std::pair<const wchar_t*, rt::Variant>> parameters,
                rt::Variant& result)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [parameter, value] : parameters)
            AddProperty(list.Get(), parameter, value);
        return engine_->Actions()->ExecuteAction(name, list.Get(), result);
    }
    HRESULT Run(const std::wstring& name,
                std::initializer_list<std::pair<const wchar_t*, rt::Variant>> parameters)
    {
        rt::Variant ignored;
        return Run(name, parameters, ignored);
    }

    // What the helper recorded: "call X" and "name=value text" lines, the values decoded.
    std::vector<std::string> HelperLog()
    {
        std::vector<std::string> lines;
        if (!Exists(helperLog_))
            return lines;
        std::istringstream in(ReadAll(helperLog_));
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("value ", 0) != 0) {
                lines.push_back(line);
                continue;
            }
            const size_t blank = line.find(' ', 6);
            const std::string bytes =
                toolbarengine::TReportingManager::HexToText(line.substr(blank + 1));
            rt::TMemoryStream stream;
            stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
            stream.SetPosition(0);
            rt::TReader reader(stream);
            rt::Variant value;
            toolbarlib::ReadPropertyVariant(reader, value);
            lines.push_back(line.substr(6, blank - 6) + "=" + TScriptedActions::Text(value));
        }
        DeleteFileA(helperLog_.c_str());
        return lines;
    }
    // The helper values still persisted.
    std::vector<std::string> PersistedHelperValues()
    {
        std::vector<std::string> names;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, ValuesKey().c_str(), 0, KEY_READ, &key) != 0)
            return names;
        char name[256];
        for (DWORD i = 0;; ++i) {
            DWORD size = sizeof name;
            if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != 0)
                break;
            if (std::string(name).rfind("COMHelperValue_", 0) == 0)
                names.push_back(name);
        }
        RegCloseKey(key);
        return names;
    }

    std::string helperLog_;
};

TEST_F(IEActions, IsIEVersionPlusComparesWithTheNamedRelease)
{
    const TRegistryRedirect redirect(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                       "6.0.2900.2180");
    const struct {
        const wchar_t* version;
        bool expected;
    } cases[] = {
        {L"ie6sp2", true}, {L"IE6", true}, {L"IE4SP1", true}, {L"IE7", false}, {L"IE8", false}};
    for (const auto& c : cases) {
        rt::Variant result;
        EXPECT_EQ(
            Run(L"IsIEVersionPlus", {{L"Version", rt::Variant(std::wstring(c.version))}}, result),
            S_OK);
        EXPECT_EQ(TScriptedActions::Text(result), c.expected ? "True:Boolean" : "False:Boolean")
            << rt::WideToAnsi(c.version);
    }
    EXPECT_EQ(Traces(), "");

    rt::Variant result;
    EXPECT_EQ(Run(L"IsIEVersionPlus", {{L"Version", rt::Variant(std::wstring(L"IE9"))}}, result),
              S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "False:Boolean");
    EXPECT_EQ(Run(L"IsIEVersionPlus", {}, result), S_OK);
    EXPECT_EQ(Run(L"IsIEVersionPlus", {{L"Version", rt::Variant(6)}}, result), S_OK);
    EXPECT_EQ(Traces(), "trace 1 Bad IsIEVersionPlus IE Version \"IE9\" is unknown.\n"
                        "trace 0 Parameter Version is mandatory for action IsIEVersionPlus\n"
                        "trace 0 Invalid data type Version parameter\n");
}

TEST_F(IEActions, HomePageAndSearchScopeQuestionsReadTheBrowsersKeys)
{
    const TRegistryRedirect redirect(UniqueTestKey(), {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER});
    WriteRegistryValue(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Internet Explorer\\Main",
                       "Start Page", "http://home.example/");
    const std::string scopes = "SOFTWARE\\Microsoft\\Internet Explorer\\SearchScopes";
    WriteRegistryValue(HKEY_CURRENT_USER, scopes + "\\" + kScope, "URL", "http://s/");
    WriteRegistryValue(HKEY_CURRENT_USER, scopes + "\\{OTHER}", "URL", "http://o/");
    WriteRegistryValue(HKEY_CURRENT_USER, scopes, "DefaultScope", "{OTHER}");

    const auto ask = [&](const wchar_t* action, const wchar_t* parameter, const std::string& value,
                         HRESULT expected = S_OK) {
        rt::Variant result;
        EXPECT_EQ(Run(action, {{parameter, rt::Variant(rt::AnsiToWide(value))}}, result), expected)
            << value;
        return TScriptedActions::Text(result);
    };
    EXPECT_EQ(ask(L"IEIsCurrentHomePage", L"Url", "http://home.example/"), "True:Boolean");
    EXPECT_EQ(ask(L"IEIsCurrentHomePage", L"Url", "http://HOME.example/"), "False:Boolean");
    EXPECT_EQ(ask(L"DoesIESearchEngineExist", L"GUID", kScope), "True:Boolean");
    EXPECT_EQ(ask(L"DoesIESearchEngineExist", L"GUID", "{MISSING}"), "False:Boolean");
    EXPECT_EQ(ask(L"IsIEDefaultSearchEngine", L"GUID", kScope), "False:Boolean");
    EXPECT_EQ(ask(L"IsIEDefaultSearchEngine", L"GUID", "{OTHER}"), "True:Boolean");
    EXPECT_EQ(Traces(), "");

    rt::Variant result;
    EXPECT_EQ(Run(L"IEIsCurrentHomePage", {}, result), S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "False:Boolean");
    EXPECT_EQ(Run(L"DoesIESearchEngineExist", {{L"GUID", rt::Variant(3)}}, result), E_FAIL);
    EXPECT_EQ(Run(L"IsIEDefaultSearchEngine", {}, result), E_FAIL);
    EXPECT_EQ(TScriptedActions::Text(result), "False:Boolean");
    EXPECT_EQ(Traces(), "trace 0 Parameter Url is mandatory for action IEIsCurrentHomePage\n"
                        "trace 0 Invalid parameters type for action DoesIESearchEngineExist\n"
                        "trace 0 Invalid parameters type for action IsIEDefaultSearchEngine\n");
}

TEST_F(IEActions, HelperActionsHandTheirParametersOverAsPersistedValuesAndClearThem)
{
    const std::wstring guid = rt::AnsiToWide(kScope);
    const struct {
        const wchar_t* action;
        std::vector<std::pair<const wchar_t*, rt::Variant>> parameters;
        std::vector<std::string> seen;
    } cases[] = {
        {L"SetIEHomePage",
         {{L"Url", rt::Variant(std::wstring(L"http://h/"))}},
         {"call SetIEHomePage", "COMHelperValue_Url=http://h/:OleStr"}},
        {L"RemoveIESearchEngine",
         {{L"GUID", rt::Variant(guid)}},
         {"call RemoveIESearchEngine", std::string("COMHelperValue_GUID=") + kScope + ":OleStr"}},
        {L"AddIEContextMenuExtension",
         {{L"Caption", rt::Variant(std::wstring(L"Look up"))},
          {L"HtmlFileName", rt::Variant(std::wstring(L"menu.htm"))},
          {L"GUID", rt::Variant(guid)},
          {L"Context", rt::Variant(int32_t(2))}},
         {"call AddIEContextMenuExtension", "COMHelperValue_Caption=Look up:OleStr",
          "COMHelperValue_Context=2:ShortInt",
          std::string("COMHelperValue_GUID=") + kScope + ":OleStr",
          "COMHelperValue_HtmlFileName=menu.htm:OleStr"}},
        {L"RemoveIEContextMenuExtension",
         {{L"Caption", rt::Variant(std::wstring(L"Look up"))}, {L"GUID", rt::Variant(guid)}},
         {"call RemoveIEContextMenuExtension", "COMHelperValue_Caption=Look up:OleStr",
          std::string("COMHelperValue_GUID=") + kScope + ":OleStr"}},
        {L"AddIESearchHook",
         {{L"GUID", rt::Variant(guid)}},
         {"call AddIESearchHook", std::string("COMHelperValue_GUID=") + kScope + ":OleStr"}},
        {L"RemoveIESearchHook",
         {{L"GUID", rt::Variant(guid)}},
         {"call RemoveIESearchHook", std::string("COMHelperValue_GUID=") + kScope + ":OleStr"}},
    };
    SetEnvironmentVariableA("TBHELPER_STATUS", "7");
    for (const auto& c : cases) {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [name, value] : c.parameters)
            AddProperty(list.Get(), name, value);
        rt::Variant result;
        // The helper's status is the action's answer.
        EXPECT_EQ(engine_->Actions()->ExecuteAction(c.action, list.Get(), result), 7)
            << rt::WideToAnsi(c.action);
        std::vector<std::string> seen = HelperLog();
        std::sort(seen.begin() + (seen.empty() ? 0 : 1), seen.end());
        EXPECT_EQ(seen, c.seen) << rt::WideToAnsi(c.action);
        EXPECT_TRUE(PersistedHelperValues().empty()) << rt::WideToAnsi(c.action);
    }
    EXPECT_EQ(Traces(), "");
}

TEST_F(IEActions, RequiredParametersStopTheCallAndOptionalOnesOfAnotherTypeAreLeftOut)
{
    EXPECT_EQ(Run(L"SetIEHomePage", {{L"Url", rt::Variant(std::wstring())}}), E_FAIL);
    EXPECT_EQ(Run(L"AddIESearchHook", {}), E_FAIL);
    EXPECT_EQ(Run(L"RemoveIESearchHook", {{L"GUID", rt::Variant(5)}}), E_FAIL);
    // Nothing reached the helper and no value was set.
    EXPECT_EQ(HelperLog(), std::vector<std::string>{});
    EXPECT_TRUE(PersistedHelperValues().empty());
    EXPECT_EQ(Traces(),
              "trace 1 The \"Url\" parameter for the \"SetIEHomePage\" action was empty.\n"
              "trace 1 The \"GUID\" parameter for the \"AddIESearchHook\" action was not "
              "supplied.\n"
              "trace 1 The type expected for the \"RemoveIESearchHook\" action's \"GUID\" "
              "parameter is \"String\".\n");

    EXPECT_EQ(Run(L"AddIESearchEngine", {{L"Caption", rt::Variant(std::wstring(L"Find"))},
                                         {L"URL", rt::Variant(std::wstring(L"http://f/"))},
                                         {L"GUID", rt::Variant(rt::AnsiToWide(kScope))},
                                         {L"SetAsDefault", rt::Variant(std::wstring(L"maybe"))}}),
              S_OK);
    const std::vector<std::string> seen = HelperLog();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& line) {
                                return line.find("SetAsDefault") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(Traces(), "trace 1 The \"Url\" parameter for the \"SetIEHomePage\" action was "
                        "empty.\n"
                        "trace 1 The \"GUID\" parameter for the \"AddIESearchHook\" action was "
                        "not supplied.\n"
                        "trace 1 The type expected for the \"RemoveIESearchHook\" action's "
                        "\"GUID\" parameter is \"String\".\n"
                        "trace 0 The type expected for the \"AddIESearchEngine\" action's "
                        "\"SetAsDefault\" parameter is \"Boolean\".\n");
}

TEST_F(IEActions, WithoutAHelperTheValuesAreClearedAndTheActionFails)
{
    WriteCore("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(Run(L"SetIEHomePage", {{L"Url", rt::Variant(std::wstring(L"http://h/"))}}), E_FAIL);
    EXPECT_TRUE(PersistedHelperValues().empty());
    // A failing call is a failure too, the values cleared all the same.
    WriteCore(kHelperClassID);
    SetEnvironmentVariableA("TBHELPER_FAIL", "1");
    EXPECT_EQ(Run(L"AddIESearchHook", {{L"GUID", rt::Variant(rt::AnsiToWide(kScope))}}), E_FAIL);
    EXPECT_EQ(HelperLog().size(), 2u);
    EXPECT_TRUE(PersistedHelperValues().empty());
    // A call failing with a code of its own is E_FAIL all the same.
    SetEnvironmentVariableA("TBHELPER_FAIL", "-2147024891"); // E_ACCESSDENIED
    EXPECT_EQ(Run(L"AddIESearchHook", {{L"GUID", rt::Variant(rt::AnsiToWide(kScope))}}), E_FAIL);
    EXPECT_TRUE(PersistedHelperValues().empty());
}

TEST_F(IEActions, AddIESearchEngineSavesADataIconUnderTheGuidAndDeletesItWhenTheHelperFails)
{
    // The user's services folder of the test's Wine prefix.
    const std::string services = toolbarlib::GetIEServicesFolder();
    ASSERT_FALSE(services.empty());
    const std::string icon = services + "search_" + std::string(kScope) + ".ico";
    DeleteFileA(icon.c_str());
    const auto add = [&](const std::string& guid, const std::string& image) {
        return Run(L"AddIESearchEngine", {{L"Caption", rt::Variant(std::wstring(L"Find"))},
                                          {L"URL", rt::Variant(std::wstring(L"http://f/"))},
                                          {L"GUID", rt::Variant(rt::AnsiToWide(guid))},
                                          {L"SetAsDefault", rt::Variant(true)},
                                          {L"Image", rt::Variant(rt::AnsiToWide(image))}});
    };
    const std::string dataUri = std::string("data:image/x-icon;base64,") + kIconBase64;

    // The helper succeeds: the icon stays and the helper was told its path. A GUID in lower case
    // names the file in its formatted form.
    std::string lower = kScope;
    EXPECT_EQ(add(lower, dataUri), S_OK);
    EXPECT_TRUE(Exists(icon));
    const std::vector<std::string> seen = HelperLog();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "COMHelperValue_FaviconPath=" + icon + ":OleStr"),
              seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "COMHelperValue_SetAsDefault=True:Boolean"),
              seen.end());
    DeleteFileA(icon.c_str());

    // A failure status deletes the saved icon.
    SetEnvironmentVariableA("TBHELPER_STATUS", "-2147467259");
    EXPECT_EQ(add(kScope, dataUri), E_FAIL);
    EXPECT_FALSE(Exists(icon));
    HelperLog();

    // A plain path is handed over as it is and left alone.
    const std::string plain = folder_ + "\\mine.ico";
    WriteFileBytes(plain, "not an icon");
    EXPECT_EQ(add(kScope, plain), E_FAIL);
    EXPECT_TRUE(Exists(plain));
    const std::vector<std::string> plainSeen = HelperLog();
    EXPECT_NE(std::find(plainSeen.begin(), plainSeen.end(),
                        "COMHelperValue_FaviconPath=" + plain + ":OleStr"),
              plainSeen.end());

    // A GUID that is no GUID names no file: no icon, no favicon path.
    SetEnvironmentVariableA("TBHELPER_STATUS", "0");
    EXPECT_EQ(add("..\\..\\evil", dataUri), S_OK);
    const std::vector<std::string> evilSeen = HelperLog();
    EXPECT_EQ(std::count_if(evilSeen.begin(), evilSeen.end(),
                            [](const std::string& line) {
                                return line.find("FaviconPath") != std::string::npos;
                            }),
              0);
    EXPECT_FALSE(Exists(services + "..\\..\\evil.ico"));
    EXPECT_EQ(Traces(),
              "trace 1 AddIESearchEngine: no icon saved for the malformed GUID ..\\..\\evil\n");
}

TEST_F(IEActions, SearchEngineSupportAsksTheHelperFromIE7On)
{
    const TRegistryRedirect redirect(UniqueTestKey(), {HKEY_LOCAL_MACHINE});
    const auto supported = [&] {
        rt::Variant result;
        EXPECT_EQ(Run(L"IsIESearchEngineSupported", {}, result), S_OK);
        return TScriptedActions::Text(result);
    };
    WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                       "6.0.2900.2180");
    EXPECT_EQ(supported(), "False:Boolean");
    EXPECT_EQ(HelperLog(), std::vector<std::string>{});

    WriteRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                       "7.0.5730.11");
    EXPECT_EQ(supported(), "True:Boolean");
    EXPECT_EQ(HelperLog(), std::vector<std::string>{"call IsIESearchEngineSupported"});
    SetEnvironmentVariableA("TBHELPER_SUPPORTED", "0");
    EXPECT_EQ(supported(), "False:Boolean");
    // A failing helper call is E_FAIL, whatever its own code.
    SetEnvironmentVariableA("TBHELPER_FAIL", "-2147024891"); // E_ACCESSDENIED
    rt::Variant failed;
    EXPECT_EQ(Run(L"IsIESearchEngineSupported", {}, failed), E_FAIL);
    SetEnvironmentVariableA("TBHELPER_FAIL", nullptr);
    // Without the helper the browser's version answers.
    WriteCore("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(supported(), "True:Boolean");
}

TEST_F(IEActions, ShowAndHideGoThroughTheBandSwitchAndAlwaysSucceed)
{
    const auto bandSwitch = std::make_shared<TRecordingBandSwitch>();
    const auto scoped =
        rt::TScopedSeam<std::shared_ptr<IIEToolbarBandSwitch>>(SetIEToolbarBandSwitch, bandSwitch);
    EXPECT_EQ(Run(L"showietoolbar", {}), S_OK);
    EXPECT_EQ(Run(L"HideIEToolbar", {}), S_OK);
    EXPECT_EQ(bandSwitch->calls, (std::vector<std::string>{"show", "hide"}));
    EXPECT_EQ(GetIEToolbarBandSwitch(), bandSwitch);
    SetIEToolbarBandSwitch(nullptr);
    EXPECT_EQ(Run(L"ShowIEToolbar", {}), S_OK);
    EXPECT_EQ(Traces(), "trace 0 No IE toolbar band switch for action name: ShowIEToolbar\n");
}

} // namespace

} // namespace ieactions_test
