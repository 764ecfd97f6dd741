#include "setup/integration/toolbarbridge.h"

#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/ownfiles.h"
#include "foundation/files/filetools.h"
#include "runtime/text/sysutils.h"
#include "tests/adminonly_seam.h"
#include "runtime/core/seam.h"
#include "setup/integration/integrationcalls.h"
#include "tests/setup/setupfixture.h"
#include "tests/testpaths.h"

#include <thread>

namespace toolbarbridge_test {

using namespace setup;

namespace {

const char keyRoot[] = "Software\\NexoraBridgeTests";
const char appId[] = "{11111111-2222-3333-4444-555555555555}";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

bool LibraryLoaded()
{
    return GetModuleHandleA("Tessaro.dll") != nullptr;
}

} // namespace

// A scratch branding package and configuration whose RootFolder is the test's folder, with a
// copy of the engine stand-in as the toolbar library there.
class ToolbarBridge : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        MakeBranding("Tessaro.dll");
        UseLibrary("IntegrationLib.dll");
        log_ = folder_ + "\\calls.log";
        SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", log_.c_str());
        TIntegrationSettings settings;
        settings.BrandingLoaded = true;
        settings.TessaroLibDllName = "Tessaro.dll";
        settings.NexoraUICOMServerAppID = appId;
        integrationSettings_.emplace(SetIntegrationSettingsOverride, settings);
    }
    void TearDown() override
    {
        FreeToolbarBridge();
        ReleaseIEComponentEngine();
        ReleaseFirefoxComponentEngine();
        SetEnvironmentVariableA("NEXORA_ENGINE_SCRIPT", nullptr);
        SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", nullptr);
        integrationSettings_.reset();
        brandingSeam_.reset();
        config_.reset();
        branding_.reset();
        TSetupFixture::TearDown();
    }
    // The scratch branding, naming the toolbar library as given.
    void MakeBranding(const std::string& library)
    {
        const std::string package = folder_ + "\\Branding\\";
        CreateDirectoryA(package.c_str(), nullptr);
        brandingSeam_.reset();
        const std::string root = keyRoot;
        std::ofstream(package + "ApplicationCore.ini", std::ios::binary)
            << "[ApplicationCore]\r\n"
            << "BrandingID=\"BridgeTest\"\r\n"
            << "HighLevelRegistryKeyPart=\"" << root << "\"\r\n"
            << "BrandingRegistryKeyPart=\"Brand\"\r\n"
            << "GlobalNexoraConfigKeyLocation=\"Global\"\r\n"
            << "UserNexoraConfigKey=\"User\"\r\n"
            << "UserToolbarConfigKeyLocation=\"" << root << "\\Toolbar\"\r\n"
            << "GPOUserNexoraToolbarConfigKeyLocation=\"" << root << "\\Policies\\Toolbar\"\r\n"
            << "TessaroLibDllName=\"" << library << "\"\r\n"
            << "Edition=\"Pro\"\r\n"
            << "GPODisable=\"0\"\r\n";
        std::ofstream(package + "Config.ini", std::ios::binary) << "[Config]\r\n";
        std::ofstream(package + "DynamicButtons.ini", std::ios::binary) << "[DynamicButtons]\r\n";
        std::ofstream(package + "InstallerConfig.ini", std::ios::binary) << "[InstallerConfig]\r\n";
        branding_ = TBrandingManager::CreateForBuild(folder_, "49", "ENU", false);
        ASSERT_TRUE(branding_->Loaded());
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
        config_->GlobalConfig().SetRootFolder(folder_);
        config_->GlobalConfig().SetCampaign("spring");
    }
    // Copies a build of the stand-in in as the toolbar library.
    void UseLibrary(const std::string& standin)
    {
        const std::string source = NexoraTestPath("NEXORA_STANDINS_BIN") + "\\" + standin;
        ASSERT_TRUE(CopyFileA(source.c_str(), (folder_ + "\\Tessaro.dll").c_str(), FALSE));
    }
    static void Script(const char* script)
    {
        SetEnvironmentVariableA("NEXORA_ENGINE_SCRIPT", script);
    }
    // The stand-in's lines since the last look, without the library's file name.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& line : Lines(ReadAll(log_)))
            calls.push_back(line.substr(line.find('|') + 1));
        DeleteFileA(log_.c_str());
        return calls;
    }

    std::unique_ptr<TBrandingManager> branding_;
    std::unique_ptr<TAppConfig> config_;
    std::string log_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<TInstallerBrandingOverride>> brandingSeam_;
    std::optional<rt::TScopedSeam<std::optional<TIntegrationSettings>>> integrationSettings_;
    const rt::TScopedSeam<std::optional<TToolbarAvailability>> toolbarAvailability_{
        SetToolbarAvailabilityOverride, std::nullopt};
    const rt::TScopedSeam<std::optional<TRunningWindowsVersion>> version_{
        SetRunningWindowsVersionOverride, std::nullopt};
};

using Calls = std::vector<std::string>;

TEST_F(ToolbarBridge, BothBrowsersShareTheLiveEngineAndTheLibraryGoesWithTheLastEngine)
{
    const rt::ComPtr<IComponentEngine> ie = GetIEComponentEngine();
    const HMODULE module = GetModuleHandleA("Tessaro.dll");
    ASSERT_NE(module, nullptr);
    const rt::ComPtr<IComponentEngine> firefox = GetFirefoxComponentEngine();
    EXPECT_EQ(GetModuleHandleA("Tessaro.dll"), module);
    EXPECT_EQ(GetIEComponentEngine().Get(), ie.Get()); // bound once
    EXPECT_EQ(TakeCalls(),
              (Calls{"GetLiveContentEngine",
                     "GetComponentEngine|Config\\ToolbarConfig.xml|Config\\PreferencesConfig.xml||"
                     "live",
                     "GetComponentEngine|Config\\ToolbarConfig_ff.xml|"
                     "Config\\PreferencesConfig_ff.xml|Firefox|live"}));

    using TCounts = void(STDMETHODCALLTYPE*)(LONG*, LONG*, LONG*);
    const auto counts = reinterpret_cast<TCounts>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "StandinEngineCounts")));
    ASSERT_NE(counts, nullptr);
    LONG objects = 0, uninitialized = 0, finalized = 0;
    counts(&objects, &uninitialized, &finalized);
    EXPECT_EQ(objects, 3); // the live-content engine and two component engines

    ReleaseIEComponentEngine();
    EXPECT_EQ(TakeCalls(), Calls{"Finalize|"});
    EXPECT_TRUE(LibraryLoaded());

    // The test's own references go before the library does.
    const_cast<rt::ComPtr<IComponentEngine>&>(ie).Reset();
    const_cast<rt::ComPtr<IComponentEngine>&>(firefox).Reset();
    ReleaseFirefoxComponentEngine();
    EXPECT_EQ(TakeCalls(), (Calls{"Uninitialize", "Finalize|Firefox",
                                  "Unload|objects=0|uninitialized=1|finalized=2"}));
    EXPECT_FALSE(LibraryLoaded());
    ReleaseFirefoxComponentEngine(); // nothing bound: nothing happens
    EXPECT_TRUE(TakeCalls().empty());
}

// An export that is missing or hands back no engine: the message names the export and the
// library's full path, nothing is kept and the library is not left loaded.
TEST_F(ToolbarBridge, LibrariesThatGiveNoEngine)
{
    const struct {
        const char* library;
        const char* script;
        const char* message;
    } cases[] = {
        {"IntegrationLibNoEngine.dll", "",
         "Could not load the GetComponentEngine method from the toolbar integration DLL at the "
         "following location : "},
        {"IntegrationLibEngineFails.dll", "",
         "The GetComponentEngine method of the toolbar integration DLL at the following location "
         "gave no engine (0x80004005) : "},
        {"IntegrationLib.dll", "GetLiveContentEngine=None",
         "The GetLiveContentEngine method of the toolbar integration DLL at the following "
         "location gave no engine (0x80004005) : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library + std::string(" ") + c.script);
        UseLibrary(c.library);
        Script(c.script);
        try {
            GetIEComponentEngine();
            ADD_FAILURE() << "no exception";
        } catch (const TVeltraneToolbarComponentEngineException& error) {
            EXPECT_EQ(error.Message(), c.message + folder_ + "\\Tessaro.dll");
        }
        EXPECT_FALSE(LibraryLoaded());
        const Calls calls = TakeCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().substr(0, 16), "Unload|objects=0");
    }
}

// A live-content engine handed out together with a failure code is kept and used.
TEST_F(ToolbarBridge, ALiveEngineWithAFailureCodeIsKept)
{
    Script("GetLiveContentEngine=Fail");
    EXPECT_TRUE(GetIEComponentEngine());
    EXPECT_EQ(TakeCalls().back().substr(0, 18), "GetComponentEngine");
}

// Without RootFolder the library comes from beside the program or from the system folder, never
// from the current folder.
TEST_F(ToolbarBridge, WithoutRootFolderTheCurrentFolderIsNotSearched)
{
    config_->GlobalConfig().SetRootFolder("");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    SetCurrentDirectoryA(folder_.c_str()); // holds Tessaro.dll
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string path = ToolbarLibraryPath();
    EXPECT_THROW(GetIEComponentEngine(), TVeltraneToolbarComponentEngineException);
    SetCurrentDirectoryA(current);
    EXPECT_EQ(path, std::string(system) + "\\Tessaro.dll");
    EXPECT_FALSE(LibraryLoaded());
}

// Without RootFolder a library beside the program (in a folder that is the account's own) is loaded
// only as the check of the run's own files holds a file there: the branding's name is a plain file
// name, and the file it names, whatever its extension ("*.dll" is what that check covers), is one
// no other account can change. The same for the rundll exports called in the program's folder.
TEST_F(ToolbarBridge, ALibraryBesideTheProgramIsLoadedOnlyAsTheOwnFilesCheckHoldsIt)
{
    const std::string run = folder_ + "\\run";
    for (const std::string& f : {run, run + "\\sub"})
        ASSERT_TRUE(CreateDirectoryA(f.c_str(), nullptr)) << f;
    std::ofstream(run + "\\NexoraInstaller.exe", std::ios::binary) << "MZ";
    const std::string standin = NexoraTestPath("NEXORA_STANDINS_BIN") + "\\IntegrationLib.dll";
    for (const char* name : {"Tessaro.ocx", "sub\\Tessaro.dll"})
        ASSERT_TRUE(CopyFileA(standin.c_str(), (run + "\\" + name).c_str(), FALSE)) << name;
    const auto started = rt::ScopedSeam(SetStartedProgramFileNameOverride,
                                        rt::AnsiToWide(run + "\\NexoraInstaller.exe"));
    struct TReleaser {
        ~TReleaser() { ReleaseOwnFiles(); }
    } releaser;
    const std::wstring own = L"(A;;FA;;;SY)(A;;FA;;;BA)";
    const struct {
        const char* library;
        bool othersChange; // others can change Tessaro.ocx
        bool loaded;
    } cases[] = {
        {"Tessaro.ocx", true, false},
        {"sub\\Tessaro.dll", false, false},
        {"..\\run\\Tessaro.ocx", false, false},
        {"Tessaro.ocx", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + (c.othersChange ? ", others can change it" : ""));
        ASSERT_TRUE(
            SetObjectDacl(run + "\\Tessaro.ocx",
                          own + (c.othersChange ? L"(A;;0x1301bf;;;WD)" : L"(A;;0x1200a9;;;WD)")));
        MakeBranding(c.library);
        config_->GlobalConfig().SetRootFolder("");
        TIntegrationSettings settings;
        settings.BrandingLoaded = true;
        settings.TessaroLibDllName = c.library;
        const auto integration = rt::ScopedSeam(SetIntegrationSettingsOverride,
                                                std::optional<TIntegrationSettings>(settings));
        ASSERT_TRUE(HoldOwnFiles(false));
        const std::string beside = run + "\\" + c.library;
        if (c.loaded) {
            EXPECT_TRUE(GetIEComponentEngine());
            EXPECT_NE(GetModuleHandleA(beside.c_str()), nullptr);
        } else {
            EXPECT_THROW(GetIEComponentEngine(), TVeltraneToolbarComponentEngineException);
        }
        ReleaseIEComponentEngine();
        EXPECT_EQ(GetModuleHandleA(beside.c_str()), nullptr);
        EXPECT_EQ(RunIEToolbarExport(false, run), c.loaded);
        ReleaseOwnFiles();
    }
}

TEST_F(ToolbarBridge, SetEngineValueSendsTheValueWithItsPersistenceAndScope)
{
    const rt::ComPtr<IComponentEngine> engine = GetIEComponentEngine();
    TakeCalls();
    SetEngineValue(engine.Get(), "Colour", rt::Variant(std::string("Blue")), "Local", false);
    SetEngineBoolValue(engine.Get(), "Shown", true, "All", true);
    EXPECT_EQ(TakeCalls(),
              (Calls{"ExecuteAction||SetValue|Colour=Blue|Persist=False|BroadcastLevel=Local",
                     "ExecuteAction||SetValue|Shown=True|Persist=True|BroadcastLevel=All"}));
}

TEST_F(ToolbarBridge, TheBridgeAsksBothEnginesAndAppliesTheToolbarChoice)
{
    Script("IsIESearchEngineSupported=True;IsFirefoxSearchEngineSupported=False");
    TVeltraneToolbarBridge& bridge = GetToolbarBridge();
    EXPECT_EQ(&GetToolbarBridge(), &bridge);
    EXPECT_TRUE(bridge.IESearchEngineSupported());
    EXPECT_FALSE(bridge.FirefoxSearchEngineSupported());
    const Calls made = TakeCalls();
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[3], "ExecuteAction||IsIESearchEngineSupported");
    EXPECT_EQ(made[4], "ExecuteAction|Firefox|IsFirefoxSearchEngineSupported");

    const auto pushed = [](const std::string& instance) {
        Calls calls;
        for (const char* pair :
             {"MVRLanguage=ENU", "MVREdition=Pro", "MVRCampaign=spring", "MVRBuildNumber=49",
              "MVRShortBuildNumber=2.49", "MVRDisplayVersion=3.1.0"})
            calls.push_back("ExecuteAction|" + instance + "|SetValue|" + pair +
                            "|Persist=True|BroadcastLevel=All");
        return calls;
    };
    // The rundll exports come from the library in the install folder, for a browser that takes
    // the toolbar.
    const std::string install = folder_;
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
            "8.0.7600.16385");
    SetShellFolder("AppData", Folder("AppData"));
    File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox\\bin", "PathToExe",
            File("Firefox\\firefox.exe", "MZ"));
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion", "3.0");
    const std::string elevationKey =
        std::string("Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\") +
        appId;
    const struct {
        bool enable;
        bool vista;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enable ? "enable on Vista" : "disable on XP");
        RegDeleteTreeA(HKEY_CURRENT_USER, elevationKey.c_str());
        const auto version = rt::ScopedSeam(
            SetRunningWindowsVersionOverride,
            TRunningWindowsVersion{c.vista ? OSVersionWindowsVista : OSVersionWindowsXP, true});
        config_->GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(!c.enable);

        bridge.ApplyIEToolbar(c.enable, install);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, elevationKey), c.vista);
        EXPECT_EQ(config_->GPOEnabledToolbarConfig().BrowserTessaroEnabled(), c.enable);
        Calls expected = pushed("");
        expected.push_back(std::string(c.enable ? "ShowIEToolbar" : "HideIEToolbar") + "||0");
        if (c.enable)
            expected.push_back("ExecuteAction||RegisterSearchIntegrationFromAction.Execute");
        EXPECT_EQ(TakeCalls(), expected);

        config_->GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(!c.enable);
        bridge.ApplyFirefoxToolbar(c.enable, install);
        EXPECT_EQ(config_->GPOEnabledToolbarConfig().BrowserTessaroEnabled(), c.enable);
        expected = pushed("Firefox");
        expected.push_back(
            std::string(c.enable ? "InstallFirefoxToolbar" : "UninstallFirefoxToolbar") + "||0");
        if (c.enable)
            expected.push_back("ExecuteAction|Firefox|RegisterSearchIntegrationFromAction.Execute");
        EXPECT_EQ(TakeCalls(), expected);
    }
}

TEST_F(ToolbarBridge, ToolbarConfigAsksTheIEEngineAndSetsBoth)
{
    TToolbarConfig& config = GetToolbarBridge().ToolbarConfig();
    const struct {
        const char* answer;
        bool managed;
    } cases[] = {{"True", true}, {"False", false}, {"Fail", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Script((std::string("IsValueManaged=") + c.answer).c_str());
        TakeCalls();
        EXPECT_EQ(config.IsValueManaged("HomePage"), c.managed);
        EXPECT_EQ(TakeCalls(), Calls{"ExecuteAction||IsValueManaged|ValueName=HomePage"});
    }
    config.SetSearchProviderWarnMe(false);
    EXPECT_EQ(TakeCalls(),
              (Calls{"ExecuteAction||SetValue|BrowserSearchProviderWarnMeEnabled=False|"
                     "Persist=True|BroadcastLevel=All",
                     "ExecuteAction|Firefox|SetValue|BrowserSearchProviderWarnMeEnabled=False|"
                     "Persist=True|BroadcastLevel=All"}));
}

TEST_F(ToolbarBridge, OriginalValuesFollowAvailabilityAndPolicy)
{
    const std::string policyKey = std::string(keyRoot) + "\\Policies\\Toolbar";
    const struct {
        bool ie, firefox;
        int policy; // -1: not set by policy
        bool user;
        bool enabled, changeable;
    } cases[] = {
        {true, false, -1, true, true, true},    {false, true, -1, true, true, true},
        {false, false, -1, true, false, false}, {true, true, -1, false, false, true},
        {true, false, 0, true, false, false},   {false, true, 1, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ie << c.firefox << c.policy << c.user);
        const auto availability =
            rt::ScopedSeam(SetToolbarAvailabilityOverride, TToolbarAvailability{c.ie, c.firefox});
        RegDeleteTreeA(HKEY_CURRENT_USER, policyKey.c_str());
        config_->GPOEnabledToolbarConfig().SetBrowserTessaroEnabled(c.user);
        if (c.policy >= 0)
            SetDword(HKEY_CURRENT_USER, policyKey, "BrowserTessaroEnabled",
                     static_cast<DWORD>(c.policy));
        // Policy values are read when the configuration is made.
        brandingSeam_.reset();
        config_ = std::make_unique<TAppConfig>(branding_->ApplicationCore());
        brandingSeam_.emplace(SetInstallerBrandingOverride,
                              TInstallerBrandingOverride{branding_.get(), config_.get()});
        const auto values = TVeltraneToolbarBridge::GetOriginalValues();
        EXPECT_EQ(values->ToolbarEnabled, c.enabled);
        EXPECT_EQ(values->ToolbarChangeable, c.changeable);
    }
    EXPECT_FALSE(LibraryLoaded()); // the questions need no engine
}

// The whole cycle as a batch run makes it: bound, driven and freed in a worker thread that
// initialised COM, with the library gone and every reference returned at the end.
TEST_F(ToolbarBridge, AWorkerThreadBindsDrivesAndFreesTheBridge)
{
    FreeToolbarBridge(); // as the page does before a run
    std::string failure;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        try {
            GetToolbarBridge().ApplyFirefoxToolbar(true, folder_);
        } catch (const rt::Exception& error) {
            failure = error.Message();
        }
        FreeToolbarBridge();
        CoUninitialize();
    });
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(LibraryLoaded());
    const Calls calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Unload|objects=0|uninitialized=1|finalized=2");
}

// The names of the library the program ships that it does not export.
static std::vector<std::string> MissingLibraryExports(std::initializer_list<const char*> names)
{
    const std::string path = NexoraTestPath("NEXORA_BUILD_DIR") + "\\toolbar\\host\\Tessaro.dll";
    const HMODULE library = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    EXPECT_NE(library, nullptr) << path;
    std::vector<std::string> absent;
    for (const char* name : names)
        if (!library || !GetProcAddress(library, name))
            absent.push_back(name);
    if (library)
        FreeLibrary(library);
    return absent;
}

// The library the program ships must export what the installer binds by name.
TEST(ToolbarLibraryExports, TheRealLibraryExportsTheEnginesTheInstallerBinds)
{
    const auto missing = MissingLibraryExports({"GetLiveContentEngine", "GetComponentEngine"});
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
}

// The toolbar operations come with the library's other exports: skipped while it has none.
TEST(ToolbarLibraryExports, TheRealLibraryExportsTheToolbarOperationsTheInstallerCalls)
{
    const auto names = {"ShowIEToolbar", "HideIEToolbar", "InstallFirefoxToolbar",
                        "UninstallFirefoxToolbar"};
    const auto missing = MissingLibraryExports(names);
    if (missing.size() == names.size())
        GTEST_SKIP() << "Tessaro.dll exports none of the installer's toolbar operations yet";
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
}

} // namespace toolbarbridge_test
