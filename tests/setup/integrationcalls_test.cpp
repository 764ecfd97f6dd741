#include "setup/integration/integrationcalls.h"

#include "foundation/system/pages.h"
#include "foundation/system/sysinfo.h"
#include "foundation/system/versioninfo.h"
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "tests/setup/setupfixture.h"
#include "tests/testpaths.h"

#include <chrono>
#include <thread>
#include <vector>

namespace integrationcalls_test {

using namespace setup;

namespace {

struct TWindowTraits : rt::TNullHandleTraits<HWND> {
    static void Close(HWND window) { ::DestroyWindow(window); }
};
using TWindow = rt::TUniqueHandle<TWindowTraits>;

const char userKey[] = "Software\\Vendor\\Nexora\\User";
const char bandGuid[] = "{6A1C0DE4-7B2E-4F1A-9C3D-2B5E8F0A1D42}";

struct TSiteMessage {
    WPARAM band;
    LPARAM remove;
};
std::vector<TSiteMessage> siteMessages;

LRESULT CALLBACK SiteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESKBAND_CLOSE) {
        siteMessages.push_back({wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterSiteClass()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = SiteProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "NexoraTestBandSite";
    RegisterClassA(&windowClass);
}

class TRecordingRegistrar : public IIEBandRegistrar {
public:
    void UnregisterIEBand(const std::string& classID) override { removed.push_back(classID); }
    std::vector<std::string> removed;
};

} // namespace

class IntegrationCalls : public TSetupFixture {
protected:
    void SetUp() override
    {
        TSetupFixture::SetUp();
        const std::string standin = NexoraTestPath("NEXORA_STANDINS_BIN") + "\\IntegrationLib.dll";
        ASSERT_TRUE(CopyFileA(standin.c_str(), (folder_ + "\\Tessaro.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(standin.c_str(), (folder_ + "\\Corvane.dll").c_str(), FALSE));
        log_ = folder_ + "\\calls.log";
        SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", log_.c_str());
        settings_.BrandingLoaded = true;
        settings_.TessaroLibDllName = "Tessaro.dll";
        settings_.CorvaneLibDllName = "Corvane.dll";
        settings_.DeskBandGUID = bandGuid;
        settings_.UserConfigKey = userKey;
        settings_.NexoraUICOMServerAppID = "{11111111-2222-3333-4444-555555555555}";
        settings_.ApplicationExeName = "Nexora.exe";
        integrationSettings_.emplace(SetIntegrationSettingsOverride, settings_);
        registrar_ = std::make_shared<TRecordingRegistrar>();
        SetIEBandRegistrar(registrar_);
        RegisterSiteClass();
        siteMessages.clear();
    }
    void TearDown() override
    {
        integrationSettings_.reset();
        SetIEBandRegistrar(nullptr);
        SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", nullptr);
        band_.Reset();
        site_.Reset();
        TSetupFixture::TearDown();
    }
    // The calls recorded by the stand-in since the last look.
    std::string TakeCalls()
    {
        const std::string calls = ReadAll(log_);
        DeleteFileA(log_.c_str());
        return calls;
    }
    void InstallFirefox(const char* version)
    {
        SetShellFolder("AppData", Folder("AppData"));
        File("AppData\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
        const std::string exe = File("Firefox\\firefox.exe", "MZ");
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox\\bin", "PathToExe", exe);
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mozilla\\Mozilla Firefox", "CurrentVersion",
                version);
    }
    // A band window inside its site window, recorded where the band records it.
    HWND LoadBand()
    {
        site_.Reset(CreateWindowExA(0, "NexoraTestBandSite", "", WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr));
        band_.Reset(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, site_.Get(), nullptr,
                                    GetModuleHandleA(nullptr), nullptr));
        SetDword(HKEY_CURRENT_USER, userKey, "UserLoadedDeskband",
                 static_cast<DWORD>(reinterpret_cast<LONG_PTR>(band_.Get())));
        return band_.Get();
    }

    TIntegrationSettings settings_;
    std::shared_ptr<TRecordingRegistrar> registrar_;
    std::string log_;
    TWindow site_;
    TWindow band_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<std::optional<TIntegrationSettings>>> integrationSettings_;
};

TEST_F(IntegrationCalls, ToolbarExportFollowsTheBrowserVersions)
{
    struct {
        const char* ieVersion;
        const char* firefoxVersion; // nil: not installed
        bool doNotInstall;
        bool enable;
        std::string expected;
    } cases[] = {
        {"6.0.2900.2180", "2.0.0.4 (en-US)", false, true,
         "Tessaro.dll|ShowIEToolbar||0\nTessaro.dll|InstallFirefoxToolbar||0\n"},
        {"6.0.2900.2179", "1.5.0.12", false, true,
         "Tessaro.dll|HideIEToolbar||0\nTessaro.dll|UninstallFirefoxToolbar||0\n"},
        {"7.0.5730.13", "3.0", false, false,
         "Tessaro.dll|HideIEToolbar||0\nTessaro.dll|UninstallFirefoxToolbar||0\n"},
        {"8.0", "3.0", true, true, "Tessaro.dll|ShowIEToolbar||0\n"},
        {"8.0", nullptr, false, true, "Tessaro.dll|ShowIEToolbar||0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ieVersion);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE");
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                c.ieVersion);
        if (c.firefoxVersion)
            InstallFirefox(c.firefoxVersion);
        settings_.DoNotInstallToolbarDuringInstall = c.doNotInstall;
        integrationSettings_.emplace(SetIntegrationSettingsOverride, settings_);
        EXPECT_TRUE(RunIEToolbarExport(c.enable, folder_));
        EXPECT_EQ(RunFirefoxToolbarExport(c.enable, folder_ + "\\"),
                  c.firefoxVersion && !c.doNotInstall);
        EXPECT_EQ(TakeCalls(), c.expected);
        EXPECT_EQ(IsFirefoxToolbarAvailable(),
                  c.firefoxVersion && std::string(c.firefoxVersion) >= "2");
    }
}

// The engine's version comes from the system folder's file, not from a file of its name that
// comes first on the search path (here the current folder's, which has no version at all).
TEST_F(IntegrationCalls, BrowserEngineVersionIsTheSystemFoldersFile)
{
    const uint32_t system = GetFileMajorMinorVersion(GetSystemFolder() + "SHDOCVW.DLL");
    ASSERT_GT(system, 0x5FFFFu);
    File("SHDOCVW.DLL", "not a library");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    const auto restore = rt::ScopeExit([&current] { SetCurrentDirectoryA(current); });
    EXPECT_TRUE(IsShdocvwVersion5OrLater());
    EXPECT_TRUE(IsShdocvwVersion6OrLater());
}

TEST_F(IntegrationCalls, MissingLibraryOrExportIsFalse)
{
    EXPECT_FALSE(CallLibraryExport(folder_ + "\\Nowhere.dll", "ShowIEToolbar"));
    EXPECT_FALSE(CallLibraryExport(folder_ + "\\Tessaro.dll", "NoSuchExport"));
    EXPECT_TRUE(CallLibraryExport(folder_ + "\\Tessaro.dll", "HideIEToolbar"));
    EXPECT_EQ(TakeCalls(), "Tessaro.dll|HideIEToolbar||0\n");
}

TEST_F(IntegrationCalls, ActivateDeskbarCallsTheLibraryOnlyWithoutALoadedBand)
{
    ActivateDeskbar(true, folder_, false);
    ActivateDeskbar(true, folder_, true);
    EXPECT_EQ(TakeCalls(),
              "Corvane.dll|ActivateDeskbar||0\nCorvane.dll|ActivateDeskbarSilent||0\n");

    const HWND band = LoadBand();
    EXPECT_EQ(GetLoadedDeskbandWindow(), band);
    ActivateDeskbar(true, folder_, false);
    EXPECT_EQ(TakeCalls(), "");
    ActivateDeskbar(false, folder_, false);
    ASSERT_EQ(siteMessages.size(), 1u);
    EXPECT_EQ(siteMessages[0].band, reinterpret_cast<WPARAM>(band));
    EXPECT_EQ(siteMessages[0].remove, 0);
}

// A recorded handle reused by a top-level window that no window owns (another program's main
// window) names no band, so the band is activated.
TEST_F(IntegrationCalls, ATopLevelWindowNoWindowOwnsIsNoLoadedBand)
{
    LoadBand();
    SetDword(HKEY_CURRENT_USER, userKey, "UserLoadedDeskband",
             static_cast<DWORD>(reinterpret_cast<LONG_PTR>(site_.Get())));
    ASSERT_TRUE(IsWindow(site_.Get()));
    EXPECT_EQ(GetLoadedDeskbandWindow(), nullptr);
    ActivateDeskbar(true, folder_, false);
    EXPECT_EQ(TakeCalls(), "Corvane.dll|ActivateDeskbar||0\n");
}

TEST_F(IntegrationCalls, ShutdownClosesTheBandAndRemovesItsRegistration)
{
    const HWND band = LoadBand();
    ShutdownDeskband(true);
    EXPECT_TRUE(siteMessages.empty()) << "the band is not registered";
    EXPECT_TRUE(registrar_->removed.empty());

    SetText(HKEY_LOCAL_MACHINE,
            std::string("SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\") + bandGuid,
            "BarSize", "x");
    EXPECT_TRUE(IsDeskbandRegistered());
    ShutdownDeskband(true);
    ASSERT_EQ(siteMessages.size(), 1u);
    EXPECT_EQ(siteMessages[0].band, reinterpret_cast<WPARAM>(band));
    EXPECT_EQ(siteMessages[0].remove, 1);
    EXPECT_EQ(registrar_->removed, std::vector<std::string>{bandGuid});

    // A stale record: the window is gone, the registration is still removed.
    band_.Reset();
    EXPECT_EQ(GetLoadedDeskbandWindow(), nullptr);
    ShutdownDeskband(false);
    EXPECT_EQ(siteMessages.size(), 1u);
    EXPECT_EQ(registrar_->removed.size(), 2u);

    settings_.BrandingLoaded = false;
    integrationSettings_.emplace(SetIntegrationSettingsOverride, settings_);
    LoadBand();
    EXPECT_EQ(GetLoadedDeskbandWindow(), nullptr);
    EXPECT_FALSE(IsDeskbandRegistered());
}

TEST_F(IntegrationCalls, AHungBandSiteCannotStallTheShutdown)
{
    SetText(HKEY_LOCAL_MACHINE,
            std::string("SOFTWARE\\Microsoft\\Internet Explorer\\Explorer Bars\\") + bandGuid,
            "BarSize", "x");
    rt::TKernelHandle release(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    rt::TKernelHandle created(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    HWND hungBand = nullptr;
    std::thread owner([&] {
        HWND site = CreateWindowExA(0, "NexoraTestBandSite", "", WS_OVERLAPPED, 0, 0, 10, 10,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        hungBand = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, site, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        SetEvent(created.Get());
        WaitForSingleObject(release.Get(), INFINITE); // never pumps its messages
        DestroyWindow(site);
    });
    WaitForSingleObject(created.Get(), 5000);
    SetDword(HKEY_CURRENT_USER, userKey, "UserLoadedDeskband",
             static_cast<DWORD>(reinterpret_cast<LONG_PTR>(hungBand)));
    const auto start = std::chrono::steady_clock::now();
    ShutdownDeskband(true);
    const auto waited = std::chrono::steady_clock::now() - start;
    SetEvent(release.Get());
    owner.join();
    EXPECT_LT(waited, std::chrono::seconds(8));
    EXPECT_EQ(registrar_->removed.size(), 1u);
}

TEST_F(IntegrationCalls, WelcomePagePriority)
{
    TWelcomePageSources all;
    all.MVR1xUninstalled = true;
    all.LastVersionRun = 3;
    all.UpgradeFromMVR1xPageUrl = "http://mvr1x";
    all.EditionUpgradePageUrl = "http://edition";
    all.ApplicationUpgradePageUrl = "http://branding-upgrade";
    all.ApplicationWelcomePageUrl = "http://branding-welcome";
    all.UpgradePageUrl = "http://user-upgrade";
    all.WelcomePageUrl = "http://user-welcome";
    EXPECT_EQ(ChooseWelcomePage(all, true), "http://mvr1x");
    TWelcomePageSources s = all;
    s.UpgradeFromMVR1xPageUrl.clear();
    EXPECT_EQ(ChooseWelcomePage(s, true), "http://edition");
    EXPECT_EQ(ChooseWelcomePage(s, false), "http://user-upgrade");
    s.UpgradePageUrl.clear();
    EXPECT_EQ(ChooseWelcomePage(s, false), "http://branding-upgrade");
    s.ApplicationUpgradePageUrl.clear();
    EXPECT_EQ(ChooseWelcomePage(s, false), "http://user-welcome");
    s.LastVersionRun = 0;
    s.UpgradePageUrl = "http://user-upgrade";
    s.WelcomePageUrl.clear();
    EXPECT_EQ(ChooseWelcomePage(s, false), "http://branding-welcome");

    std::vector<std::string> opened;
    const auto opener =
        rt::ScopedSeam(SetUrlOpenerHook, [&](const std::string& url) { opened.push_back(url); });
    const auto sources = rt::ScopedSeam(SetWelcomePageSourcesOverride, all);
    OpenWelcomePage(false);
    const auto noSources = rt::ScopedSeam(SetWelcomePageSourcesOverride, TWelcomePageSources{});
    OpenWelcomePage(true);
    EXPECT_EQ(opened, std::vector<std::string>{"http://mvr1x"});
}

// The welcome or upgrade page after an install and the install wizard's links (OpenSetupUrl)
// reach the page door, which opens an elevated run's pages as the desktop's user.
TEST_F(IntegrationCalls, SetupPagesGoThroughThePageDoor)
{
    std::vector<std::string> atDoor;
    const auto door = rt::ScopedSeam(SetPageOpenHook, TPageOpenHook([&](const TPageRequest& page) {
                                         atDoor.push_back(page.Url);
                                     }));
    TWelcomePageSources sources;
    sources.ApplicationWelcomePageUrl = "nexorapagetest:welcome";
    const auto welcome = rt::ScopedSeam(SetWelcomePageSourcesOverride, sources);
    OpenWelcomePage(false);
    OpenSetupUrl("nexorapagetest:privacy");
    EXPECT_EQ(atDoor,
              (std::vector<std::string>{"nexorapagetest:welcome", "nexorapagetest:privacy"}));
}

TEST_F(IntegrationCalls, BrowserExtensionsAndElevationPolicy)
{
    const char mainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
    EXPECT_TRUE(IsIEBrowserExtensionsEnabled());
    for (const auto& [value, enabled] : {std::pair{"NO", false}, std::pair{"no", false},
                                         std::pair{"yes", true}, std::pair{"", true}}) {
        SetText(HKEY_CURRENT_USER, mainKey, "Enable Browser Extensions", value);
        EXPECT_EQ(IsIEBrowserExtensionsEnabled(), enabled) << value;
    }

    WriteIEElevationPolicy();
    const std::string policy = std::string("Software\\Microsoft\\Internet Explorer\\Low Rights\\"
                                           "ElevationPolicy\\") +
                               settings_.NexoraUICOMServerAppID;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    folder.resize(folder.rfind('\\') + 1);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, policy, "AppPath"), folder);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, policy, "AppName"), "Nexora.exe");
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, policy.c_str(), "Policy", RRF_RT_REG_DWORD, nullptr,
                           &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);

    // Without an AppID nothing is written: not onto the list's own key either.
    const std::string list = "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    for (const char* appID : {"", "  ", " \\ "}) {
        settings_.NexoraUICOMServerAppID = appID;
        integrationSettings_.reset();
        integrationSettings_.emplace(SetIntegrationSettingsOverride, settings_);
        WriteIEElevationPolicy();
        for (const char* name : {"AppPath", "AppName", "Policy"})
            EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, list.c_str(), name, RRF_RT_ANY, nullptr,
                                   nullptr, nullptr),
                      ERROR_FILE_NOT_FOUND)
                << "'" << appID << "' " << name;
    }
}

TEST_F(IntegrationCalls, NamedEventsAndComServerFiles)
{
    const std::string name = "NexoraSetupTestEvent" + std::to_string(GetCurrentProcessId());
    EXPECT_FALSE(NamedEventExists(name));
    {
        rt::TKernelHandle event(CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
        EXPECT_TRUE(NamedEventExists(name));
    }
    EXPECT_FALSE(NamedEventExists(name));

    const std::string clsid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
    const std::string server = File("server.dll", "MZ");
    SetText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", folder_ + "\\gone.dll");
    SetText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "", server);
    EXPECT_FALSE(ComServerFileExists(clsid, 1));
    EXPECT_TRUE(ComServerFileExists(clsid, 2));
    EXPECT_TRUE(ComServerFileExists(clsid, 3));
    EXPECT_FALSE(ComServerFileExists("{00000000-0000-0000-0000-000000000001}", 3));
}

TEST_F(IntegrationCalls, ComServerFilesByKindAndCommandLine)
{
    const std::string server = File("Server Folder\\server.exe", "MZ");
    const std::string library = File("library.dll", "MZ");
    struct TCase {
        const char* what;
        std::string inproc; // "-": no key
        std::string local;
        int kinds;
        bool exists;
        std::string value;
    };
    const std::string missing = folder_ + "\\gone.exe";
    const TCase cases[] = {
        {"in-process first", library, server, 3, true, library},
        {"only the local kind asked", library, missing, 2, false, missing},
        {"missing key skipped", "-", server, 3, true, server},
        {"empty value", "", "", 3, false, ""},
        {"missing file", "-", missing, 3, false, missing},
        {"quoted with switches", "-", "\"" + server + "\" /automation", 2, true,
         "\"" + server + "\" /automation"},
        {"bare with a switch", "-", server + " -Embedding", 2, true, server + " -Embedding"},
        {"quoted, missing", "-", "\"" + missing + "\" /automation", 2, false,
         "\"" + missing + "\" /automation"},
        {"in-process stays a path", library + " /x", "", 1, false, library + " /x"},
    };
    int number = 0;
    for (const TCase& c : cases) {
        char id[64] = {};
        snprintf(id, sizeof id, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E%.3X}", ++number);
        const std::string clsid = id;
        if (c.inproc != "-")
            SetText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", c.inproc);
        SetText(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "", c.local);
        std::string value = "unset";
        EXPECT_EQ(ComServerFileExists(clsid, c.kinds, &value), c.exists) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

} // namespace integrationcalls_test
