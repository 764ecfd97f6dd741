#include "toolbar/engine/internetexplorer/ieintegration.h"
#include "toolbar/engine/internetexplorer/iecontrols.h"

#include "forms/drawing/bitmap.h"
#include "runtime/com/comserver.h"
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/network/repositorytest.h"
#include "tests/support.h"
#include "tests/toolbar/engine/iebrowserfake.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/browser/ieregistry.h"
#include "toolbar/lib/browser/searchhook.h"

#include <gtest/gtest.h>

#include <optional>

namespace ieintegration_test {

namespace {

using namespace toolbarengine;
using rt::ComPtr;

const char kClassID[] = "{5E3B4A10-7C2D-4E8F-9A1B-2C3D4E5F6A70}";

// ---- right click -------------------------------------------------------------------------------

TEST(IEIntegration, ContextFlags)
{
    const std::pair<const char*, int> cases[] = {
        {"Default;TextSelection", 17},
        {"default;IMAGES;controls", 7},
        {"Tables;Anchor", 0x28},
        {"Default;Unknown;", 1},
        {"Bogus", 0},
        {"", 0},
        {"Anchor;Anchor", 0x20},
    };
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(IEContextFlags(text), flags) << text;
}

TEST(IEIntegration, RightClickCommandInANavigation)
{
    const struct {
        const char* what;
        const char* url;
        const char* script;
        const char* execute;
        bool taken;
        const char* selected;
    } cases[] = {
        {"both prefixes", "res://script/run.htm?some%20text", "RES://script/", "res://script/run",
         true, "some%20text"},
        {"no query", "res://script/run.htm", "res://script/", "res://script/run", true, ""},
        {"the script prefix only", "res://script/other.htm?x", "res://script/", "res://script/run",
         false, ""},
        {"another page", "http://example.com/?q", "res://script/", "http://example.com/", false,
         ""},
        {"an empty script text never matches", "http://example.com/?q", "", "http://example.com/",
         false, ""},
        {"an empty execute URL never matches", "res://script/run?q", "res://script/", "", false,
         ""},
    };
    for (const auto& c : cases) {
        std::string selected = "stale";
        EXPECT_EQ(IsRightClickCommand(c.url, c.script, c.execute, selected), c.taken) << c.what;
        EXPECT_EQ(selected, c.selected) << c.what;
    }
}

class IEIntegrationCom : public EngineTest {};

TEST_F(IEIntegrationCom, RightClickWaitsUntilTheBrowserHasLoaded)
{
    // The page goes on loading for five questions.
    int questions = 0, executed = 0;
    int busyFor = 5;
    {
        TIERightClickRetrier retrier([&] { return ++questions <= busyFor; }, [&] { ++executed; });
        retrier.Start();
        ASSERT_TRUE(PumpUntil([&] { return executed > 0; }));
        PumpFor(50);
        EXPECT_EQ(executed, 1);
        EXPECT_EQ(questions, 6);

        // Still busy after 200 retries: the first try and 200 more, then nothing.
        questions = 0;
        busyFor = 1000;
        retrier.Start();
        ASSERT_TRUE(PumpUntil([&] { return questions >= 201; }));
        PumpFor(100);
        EXPECT_EQ(questions, 201);
        EXPECT_EQ(executed, 1);
    }
    const auto browser = rt::MakeComObject<TLoadingBrowser>();
    EXPECT_FALSE(IsBrowserBusy(browser.Get()));
    browser->BusyFor = 2;
    EXPECT_TRUE(IsBrowserBusy(browser.Get()));
    EXPECT_FALSE(IsBrowserBusy(nullptr));
}

TEST(IEIntegration, RegistrationParameters)
{
    EXPECT_EQ(TScriptedActions::Describe(
                  ContextMenuAddParameters(L"Look up", L"C:\\t\\kvo1.html", L"{G}", 17).Get()),
              "(Caption=Look up:OleStr,Context=17:Integer,GUID={G}:OleStr,"
              "HtmlFileName=C:\\t\\kvo1.html:OleStr)");
    EXPECT_EQ(TScriptedActions::Describe(ContextMenuRemoveParameters(L"Look up", L"{G}").Get()),
              "(Caption=Look up:OleStr,GUID={G}:OleStr)");
    EXPECT_EQ(
        TScriptedActions::Describe(
            SearchEngineAddParameters(L"Find", L"http://f/?q={searchTerms}", L"{G}", true, L"")
                .Get()),
        "(Caption=Find:OleStr,GUID={G}:OleStr,Image=:OleStr,"
        "SetAsDefault=True:Boolean,URL=http://f/?q={searchTerms}:OleStr)");
    EXPECT_EQ(TScriptedActions::Describe(GuidParameters(L"{G}").Get()), "(GUID={G}:OleStr)");
}

// ---- the search provider's icon and the search hook --------------------------------------------

TEST(IEIntegration, SearchIconFileNames)
{
    EXPECT_EQ(SearchIconFileName("C:\\S\\", L"{5e3b4a10-7c2d-4e8f-9a1b-2c3d4e5f6a70}"),
              std::string("C:\\S\\search_") + kClassID + ".ico");
    for (const wchar_t* bad : {L"", L"..\\..\\evil", L"{5E3B4A10-7C2D-4E8F-9A1B-2C3D4E5F6A70}\\x",
                               L"5E3B4A10-7C2D-4E8F-9A1B-2C3D4E5F6A70"})
        EXPECT_EQ(SearchIconFileName("C:\\S\\", bad), "") << rt::WideToAnsi(bad);
}

TEST_F(IEIntegrationCom, SearchIconGoesToTheServicesFolder)
{
    toolbarlib::SendTraceMessage(0,
                                 "start"); // the sink reaches the server before the registry moves
    const size_t before = Traces().size();
    TTestFolder folder;
    TRegistryRedirect redirect(UniqueTestKey(), {HKEY_CURRENT_USER});
    HKEY shellFolders = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            &shellFolders),
              0);
    const std::string local = folder.Path() + "Local";
    RegSetValueExA(shellFolders, "Local AppData", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(local.c_str()),
                   static_cast<DWORD>(local.size() + 1));
    RegCloseKey(shellFolders);

    forms::TBitmap picture;
    picture.SetSize(16, 16);
    const std::wstring saved = SaveSearchIcon(picture, L"{5e3b4a10-7c2d-4e8f-9a1b-2c3d4e5f6a70}");
    const std::string expected =
        local + "\\Microsoft\\Internet Explorer\\Services\\search_" + kClassID + ".ico";
    EXPECT_EQ(rt::WideToAnsi(saved), expected);
    EXPECT_TRUE(Exists(expected));
    EXPECT_EQ(SaveSearchIcon(picture, L"..\\..\\evil"), L"");
    EXPECT_EQ(Traces().substr(before),
              "trace 1 The search provider's GUID \"..\\..\\evil\" is not a GUID: no icon is "
              "written.\n");
}

TEST_F(IEIntegrationCom, SearchHookClassAnsweredFromTheFactoryTable)
{
    const GUID classID = rt::StringToGUID(kClassID);
    EXPECT_FALSE(RegisterSearchHookClass(L"not a guid"));
    ASSERT_TRUE(RegisterSearchHookClass(L"{5e3b4a10-7c2d-4e8f-9a1b-2c3d4e5f6a70}"));
    const ComPtr<rt::TComObjectFactory> factory = rt::ComServer().FindFactory(classID);
    ASSERT_TRUE(factory);
    EXPECT_EQ(factory->ThreadingModel(), rt::tmApartment);
    EXPECT_EQ(factory->Instancing(), rt::ciMultiInstance);
    // Another browser window's control registers the same class again: nothing changes.
    ASSERT_TRUE(RegisterSearchHookClass(rt::AnsiToWide(kClassID)));
    EXPECT_EQ(rt::ComServer().FindFactory(classID).Get(), factory.Get());

    ComPtr<IURLSearchHook> hook;
    ASSERT_EQ(factory->CreateInstance(nullptr, __uuidof(IURLSearchHook),
                                      reinterpret_cast<void**>(hook.GetAddressOf())),
              S_OK);
    toolbarlib::SetSearchHookURL("http://find.example/?q={searchTerms}");
    wchar_t buffer[256] = L"weather paris";
    EXPECT_EQ(hook->Translate(buffer, 256), S_OK);
    EXPECT_EQ(std::wstring(buffer).rfind(L"http://find.example/?q=weather", 0), 0u) << buffer;
    toolbarlib::SetSearchHookURL("");
    hook.Reset();
    rt::ComServer().UnregisterFactory(classID);
}

// ---- the explorer bar --------------------------------------------------------------------------

// A branding package of the test's own (an explorer bar class id of its own, the repository's
// folders and key, the definitions' names). The band's keys are written for real (the engine's
// start needs the real roots: MSXML's classes, the crypto provider) and removed afterwards.
class ExplorerBar : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        classID_ = rt::GUIDToString(rt::CreateGUID());
        classKey_ = "CLSID\\" + classID_;
        Brand(classID_);
        explorerBarEngines_.emplace(
            SetExplorerBarEnginesOverride,
            TExplorerBarEngines{
                [](ILiveContentEngine** engine) { return GetLiveContentEngine(engine); },
                [](const wchar_t* toolbar, const wchar_t* preferences, const wchar_t* instance,
                   ILiveContentEngine* live, IComponentEngine** engine) {
                    return GetComponentEngine(toolbar, preferences, instance, live, engine);
                }});
    }
    void TearDown() override
    {
        explorerBarEngines_.reset();
        toolbarlib::ReleaseBrandingManager();
        brandingFolder_.reset();
        toolbarlib::UnregisterIEBand(classID_);
        RegDeleteTreeA(
            HKEY_LOCAL_MACHINE,
            ("SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + classID_).c_str());
        EngineTest::TearDown();
    }

    void Brand(const std::string& classID)
    {
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(
            Package(),
            {{"ApplicationCore.ini",
              "[ApplicationCore]\r\nIEExplorerBarClassID=\"" + classID +
                  "\"\r\nFileRepositoryBaseFolder=\"" + folder_.Path() +
                  "repository\\\"\r\nFileRepositoryUpdateBaseFolder=\"" + folder_.Path() +
                  "update\\\"\r\nFileRepositoryUpdaterMutexName=\"ExplorerBarTest" +
                  std::to_string(GetCurrentProcessId()) +
                  "\"\r\nUserToolbarConfigKeyLocation=\"Software\\NexoraTests\\Bar\\User\"\r\n"
                  "BaseToolbarKeyLocation=\"Software\\NexoraTests\\Bar\\Toolbar\"\r\n"
                  "BaseToolbarGPOKeyLocation=\"Software\\NexoraTests\\Bar\\Policies\"\r\n"
                  "BarConfigFileName=\"Toolbar.xml\"\r\nPreferencesConfigFileName=\"Preferences."
                  "xml\"\r\nDisableLCEUpdate=\"-1\"\r\n"},
             {"Keys\\ContentRepository.key", TTestSigner::Shared().PublicKey()}});
        brandingFolder_.emplace(toolbarlib::SetBrandingFolderOverride, Package());
    }
    std::string Package() const { return folder_.Path() + "lib"; }

    // Version 1 of the repository with the toolbar definition and an empty preferences one.
    void Publish(const std::string& controls)
    {
        const std::string toolbar = "<CONFIG>" + controls + "</CONFIG>";
        const std::string preferences = R"(<CONFIG><VALUE NAME="Preferences" VALUE="1"/></CONFIG>)";
        const std::vector<TTestFile> files = {
            {"Toolbar.xml", "http://127.0.0.1/Toolbar.xml", 1, toolbar},
            {"Preferences.xml", "http://127.0.0.1/Preferences.xml", 1, preferences}};
        const std::string repository = folder_.Path() + "repository\\1\\";
        WriteBytes(repository + "VersionDefinition.xml",
                   TTestSigner::Shared().Sign(DefinitionXml(1, files)));
        for (const TTestFile& f : files)
            WriteBytes(repository + f.name, f.content);
    }

    static std::string String(HKEY root, const std::string& key, const char* name)
    {
        char text[512] = {};
        DWORD size = sizeof text;
        if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != 0)
            return "<none>";
        return text;
    }
    static std::string BarSize(const std::string& classID)
    {
        unsigned char data[16] = {};
        DWORD size = sizeof data;
        if (RegGetValueA(
                HKEY_LOCAL_MACHINE,
                ("SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\" + classID).c_str(),
                "BarSize", RRF_RT_REG_BINARY, nullptr, data, &size) != 0)
            return "<none>";
        std::string text;
        for (DWORD i = 0; i < size; ++i)
            text += std::to_string(data[i]) + (i + 1 < size ? "," : "");
        return text;
    }
    std::string NewTraces() const { return Traces().substr(start_); }

    TTestFolder folder_;
    std::string classID_;
    std::string classKey_;
    size_t start_ = 0;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TExplorerBarEngines>> explorerBarEngines_;
    std::optional<rt::TScopedSeam<std::string>> brandingFolder_;
};

TEST_F(ExplorerBar, ShowAndHideThroughTheBrowser)
{
    const auto browser = rt::MakeComObject<TLoadingBrowser>();
    EXPECT_EQ(ShowIEExplorerBar(browser.Get(), true), S_OK);
    EXPECT_EQ(ShowIEExplorerBar(browser.Get(), false), S_OK);
    browser->ShowAnswer = E_NOTIMPL;
    EXPECT_EQ(ShowIEExplorerBar(browser.Get(), true), E_FAIL);
    EXPECT_EQ(browser->Bars, (std::vector<std::string>{classID_ + " True 0", classID_ + " False 0",
                                                       classID_ + " True 0"}));
    EXPECT_EQ(ShowIEExplorerBar(nullptr, true), E_FAIL);
}

TEST_F(ExplorerBar, RegistrationWithAndWithoutUrl)
{
    TIEExplorerBarSettings settings{L"Side", L"", rt::AnsiToWide(classID_), 250};
    EXPECT_EQ(RegisterExplorerBar(settings), S_OK);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_, nullptr), "<none>");

    settings.Url = L"http://side.example/bar.htm";
    EXPECT_EQ(RegisterExplorerBar(settings), S_OK);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_, nullptr), "Side");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_ + "\\Instance\\InitPropertyBag", "Url"),
              "http://side.example/bar.htm");
    EXPECT_EQ(BarSize(classID_), "250,0,0,0,0,0,0,0");

    // No class id: nothing is written over the classes' key.
    const std::string classes = String(HKEY_CLASSES_ROOT, "CLSID", nullptr);
    settings.ClassID.clear();
    EXPECT_EQ(RegisterExplorerBar(settings), E_FAIL);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, "CLSID", nullptr), classes);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, "CLSID\\Instance\\InitPropertyBag", "Url"), "<none>");
}

TEST_F(ExplorerBar, InstalledFromTheToolbarDefinition)
{
    Publish(R"(<CONTROL TYPE="Button" ID="b"/>
        <CONTROL TYPE="ieexplorerbar" ID="bar"><PARAM NAME="Caption" VALUE="Side"/>
          <PARAM NAME="Url" VALUE="http://side.example/"/>
          <PARAM NAME="DefaultWidth" VALUE="300"/></CONTROL>
        <CONTROL TYPE="IEExplorerBar" ID="second"><PARAM NAME="Caption" VALUE="Other"/>
          <PARAM NAME="Url" VALUE="http://other.example/"/></CONTROL>)");
    EXPECT_EQ(InstallIEExplorerBarControl(), S_OK);
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_, nullptr), "Side");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_ + "\\Instance\\InitPropertyBag", "Url"),
              "http://side.example/");
    EXPECT_EQ(BarSize(classID_), "44,1,0,0,0,0,0,0");
    EXPECT_EQ(NewTraces(), "");

    UninstallIEExplorerBarControl();
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_, nullptr), "<none>");
}

TEST_F(ExplorerBar, NothingToInstall)
{
    // No repository.
    EXPECT_EQ(InstallIEExplorerBarControl(), S_OK);
    EXPECT_NE(NewTraces().find(
                  "trace 1 InstallIEExplorerBar: the content repository could not be opened.\n"),
              std::string::npos)
        << NewTraces();
    // A definition without an explorer bar; one without Url.
    Publish(R"(<CONTROL TYPE="Button" ID="b"/>)");
    size_t before = Traces().size();
    EXPECT_EQ(InstallIEExplorerBarControl(), S_OK);
    EXPECT_EQ(Traces().substr(before), "trace 1 InstallIEExplorerBar: the toolbar has no explorer "
                                       "bar.\n");
    Publish(R"(<CONTROL TYPE="IEExplorerBar" ID="bar"><PARAM NAME="Caption" VALUE="Side"/>
               </CONTROL>)");
    before = Traces().size();
    EXPECT_EQ(InstallIEExplorerBarControl(), S_OK);
    EXPECT_EQ(
        Traces().substr(before),
        "trace 0 The \"Url\" parameter for the \"IEExplorerBar\" control was not supplied.\n");
    EXPECT_EQ(String(HKEY_CLASSES_ROOT, classKey_, nullptr), "<none>");
}

TEST_F(ExplorerBar, AFailedRegistrationIsReported)
{
    Publish(R"(<CONTROL TYPE="IEExplorerBar" ID="bar"><PARAM NAME="Caption" VALUE="Side"/>
          <PARAM NAME="Url" VALUE="http://side.example/"/></CONTROL>)");
    // A key name longer than the registry allows cannot be made.
    Brand("{" + std::string(300, 'A') + "}");
    EXPECT_EQ(InstallIEExplorerBarControl(), E_FAIL);
    EXPECT_NE(NewTraces().find("trace 1 The explorer bar could not be registered: "),
              std::string::npos)
        << NewTraces();
    // Without a class id in the branding.
    Brand("");
    EXPECT_EQ(InstallIEExplorerBarControl(), E_FAIL);
    EXPECT_NE(NewTraces().find("trace 0 Missing value IEExplorerBarClassID in branding.\n"),
              std::string::npos);
    UninstallIEExplorerBarControl();
}

} // namespace

}  // namespace ieintegration_test
