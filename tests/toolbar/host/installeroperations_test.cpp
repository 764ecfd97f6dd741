// The installer operations in-process: the named operations, their steps and mends, the pages
// they open, the uninstall report, the campaign id of the command line, and the library's class
// factory and registration. Browsers, pages and the protected-mode key come from the seams.
#include "foundation/system/pages.h"
#include "foundation/system/writeablehkcu.h"
#include "runtime/com/comserver.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "tests/network/httpserver.h"
#include "tests/toolbar/tracefixture.h"
#include "tests/toolbar/host/installfixture.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/host/comregistration.h"
#include "toolbar/host/engineexports.h"
#include "toolbar/host/iebandinstall.h"
#include "toolbar/host/installeroperations.h"
#include "toolbar/host/librarystartup.h"
#include "toolbar/host/toolbarform.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

#include <gtest/gtest.h>
#include <olectl.h>
#include <optional>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

// The library's exports (exports.cpp, built into this program as into the library).
extern "C" {
HRESULT STDAPICALLTYPE CreatePlugin(CLSID classID, IClassFactory** factory);
HRESULT STDAPICALLTYPE CreateToolbar(TWebBrowserExplorerBandFrm** form);
void STDMETHODCALLTYPE StartedCreateComponentEngine(const wchar_t*, const wchar_t*,
                                                    ILiveContentEngine*, HRESULT*, const wchar_t*,
                                                    IComponentEngine**);
HRESULT STDMETHODCALLTYPE StartedGetComponentEngine(const wchar_t*, const wchar_t*, const wchar_t*,
                                                    ILiveContentEngine*, IComponentEngine**);
HRESULT STDMETHODCALLTYPE StartedGetLiveContentEngine(ILiveContentEngine** engine);
#define RUNDLL_DECLARATION(name) HRESULT STDAPICALLTYPE name(HWND, HINSTANCE, LPSTR, int);
RUNDLL_DECLARATION(InstallIEToolbar)
RUNDLL_DECLARATION(UninstallIEToolbar)
RUNDLL_DECLARATION(ShowIEToolbar)
RUNDLL_DECLARATION(HideIEToolbar)
RUNDLL_DECLARATION(InstallIEExplorerBar)
RUNDLL_DECLARATION(UninstallIEExplorerBar)
RUNDLL_DECLARATION(InstallFirefoxToolbar)
RUNDLL_DECLARATION(UninstallFirefoxToolbar)
RUNDLL_DECLARATION(ExtractFirefoxToolbar)
RUNDLL_DECLARATION(DeleteFirefoxToolbar)
RUNDLL_DECLARATION(ExecuteInstallerOperationWithParam)
#undef RUNDLL_DECLARATION
HRESULT STDAPICALLTYPE HandleCommandLineParameters(const char* commandLine);
HRESULT STDAPICALLTYPE ExecuteInstallerOperation(const char* name);
}

namespace installeroperations_test {

using namespace installtest;

namespace {

const char kToolbarKey[] = "Software\\BrandTest\\Toolbar";
const char kRootKey[] = "Software\\BrandTest\\Root";
const char kBandClassID[] = "{7A3E1C55-0B9D-4F61-8E2A-3C4D5E6F7A01}";

// What the protected-mode seam hands out: a key below the redirected user root.
std::string g_protectedPath;
bool g_protectedFails = false;

HRESULT WINAPI FakeWriteableHKCU(HKEY* key)
{
    if (g_protectedFails) {
        // A handle no registry call accepts: every step on it fails.
        *key = reinterpret_cast<HKEY>(static_cast<intptr_t>(0x7FFFFFF0));
        return S_OK;
    }
    return HRESULT_FROM_WIN32(RegCreateKeyExA(HKEY_CURRENT_USER, g_protectedPath.c_str(), 0,
                                              nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr));
}

// The trace server stand-in, registered for a test and copied into the redirected classes root
// so that this process finds it; Log() reads what it was sent.
class TTraceServerInRedirect {
public:
    explicit TTraceServerInRedirect(TRegistryRedirect& redirect)
    {
        toolbarlib::FinalizeTraceSink();
        if (!TraceServer::Register())
            return;
        const std::string key = "CLSID\\{3FD80551-3DA9-4AF4-BD4B-9F32F67F38B7}";
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        HKEY registered = nullptr;
        RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &registered);
        RegOverridePredefKey(HKEY_CLASSES_ROOT, redirect.Key(HKEY_CLASSES_ROOT));
        HKEY copy = nullptr;
        if (registered &&
            RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &copy, nullptr) == ERROR_SUCCESS) {
            registered_ = RegCopyTreeA(registered, nullptr, copy) == ERROR_SUCCESS;
            RegCloseKey(copy);
        }
        if (registered)
            RegCloseKey(registered);
    }
    ~TTraceServerInRedirect()
    {
        toolbarlib::FinalizeTraceSink();
        TraceServer::Unregister();
    }
    bool Registered() const { return registered_; }
    std::string Log() const { return server_.Log(); }

private:
    TraceServer server_;
    bool registered_ = false;
};

class InstallerOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The repository's signatures are checked through the providers the machine key lists.
        const char cryptography[] = "Software\\Microsoft\\Cryptography";
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        HKEY providers = nullptr;
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, cryptography, 0, KEY_READ, &providers);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, redirect_.Key(HKEY_LOCAL_MACHINE));
        ASSERT_NE(providers, nullptr);
        HKEY copy = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, cryptography, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &copy, nullptr);
        EXPECT_EQ(RegCopyTreeA(providers, nullptr, copy), ERROR_SUCCESS);
        RegCloseKey(copy);
        RegCloseKey(providers);
        // The branding expands the repository's folder macros from the user's shell folders.
        MakeKey(HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        ReleaseConfigs();
        urlOpenSeam_.emplace(
            toolbarlib::SetUrlOpenHook,
            [this](const std::string& url, toolbarlib::TUrlOpenWay) { opened_.push_back(url); });
        // No browser window is open and no new browser object can be made.
        windowsSeam_.emplace(toolbarhost::SetShellWindowsFactoryHook, [this] {
            ++browserCalls_;
            return rt::ComPtr<IShellWindows>();
        });
        applicationSeam_.emplace(toolbarhost::SetIEApplicationFactoryHook, [this] {
            ++browserCalls_;
            return rt::ComPtr<IWebBrowser2>();
        });
        g_protectedPath = "Protected";
        g_protectedFails = false;
        protectedModeSeam_.emplace(SetIEGetWriteableHKCUHook, FakeWriteableHKCU);
    }
    void TearDown() override
    {
        protectedModeSeam_.reset();
        applicationSeam_.reset();
        windowsSeam_.reset();
        urlOpenSeam_.reset();
        ReleaseConfigs();
        CoUninitialize();
    }
    static void ReleaseConfigs()
    {
        toolbarengine::ReleaseIEToolbarReportingManager();
        toolbarengine::ReleaseToolbarConfig();
    }

    // The library's folder with a band container module and the signed repository; the
    // repository's ApplicationConfig.ini holds the lines given.
    void Brand(const std::map<std::string, std::string>& extra = {},
               const std::string& applicationConfig = {})
    {
        std::map<std::string, std::string> core = repository_.Branding();
        core["RootFolderKeyLocation"] = kRootKey;
        core["TessaroClassID"] = kBandClassID;
        for (const auto& [name, value] : extra)
            core[name] = value;
        library_.Brand(core, {{"IEToolbar_SDisplayName", L"Brand Test Toolbar"}},
                       &TDefinitionRepository::PublicKey());
        WriteBytes(library_.Path() + "BandContainer.dll", "module");
        repository_.Publish(
            {{"Config\\ApplicationConfig.ini", "[ApplicationConfig]\r\n" + applicationConfig}});
        // The configuration objects read their keys from the branding.
        ReleaseConfigs();
    }
    static toolbarengine::TGlobalUsageReportConfigSection& Global()
    {
        return toolbarengine::GetToolbarConfig()->GlobalUsageReportConfig();
    }

    TRegistryRedirect redirect_{UniqueTestKey(),
                                {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}};
    TLibraryFolder library_;
    TDefinitionRepository repository_;
    std::vector<std::string> opened_;
    int browserCalls_ = 0;
    std::optional<rt::TScopedSeam<toolbarlib::TUrlOpenHook>> urlOpenSeam_;

private:
    std::optional<rt::TScopedSeam<toolbarhost::TShellWindowsFactory>> windowsSeam_;
    std::optional<rt::TScopedSeam<toolbarhost::TIEApplicationFactory>> applicationSeam_;
    std::optional<rt::TScopedSeam<TIEGetWriteableHKCUHook>> protectedModeSeam_;
};

} // namespace

TEST_F(InstallerOperations, NamesInAnyCaseEmptyAndUnknown)
{
    Brand();
    SetDword(HKEY_CURRENT_USER, "Software\\BrandTest\\User", "IsToolbarMovedByUser", 1);
    SetDword(HKEY_CURRENT_USER, "Software\\BrandTest\\User", "IsToolbarActivationEventCalled", 1);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(nullptr), S_OK);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(""), S_OK);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoSomethingElse"), E_FAIL);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(" Upgrade_DoAfterFilesExtractionOperation"),
              E_FAIL);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("upgrade_doafterfilesextractionoperation"),
              S_OK);
    toolbarengine::TUserConfigSection& user = toolbarengine::GetToolbarConfig()->UserConfig();
    EXPECT_FALSE(user.IsToolbarMovedByUser());
    EXPECT_FALSE(user.IsToolbarActivationEventCalled());
}

// Every step runs whatever an earlier one answered; a failing band step leaves the installation
// a success, since the other steps succeeded. The browser's policy goes only into its own list.
TEST_F(InstallerOperations, InstallationRunsEveryStepAndSucceedsWhenAnyStepDid)
{
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    for (const bool moduleThere : {true, false}) {
        SCOPED_TRACE(moduleThere ? "band container there" : "band container missing");
        Brand();
        if (!moduleThere) {
            ASSERT_TRUE(DeleteFileA((library_.Path() + "BandContainer.dll").c_str()));
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, policies.c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + kContainerClassID).c_str());
        if (moduleThere)
            MakeKey(HKEY_CURRENT_USER, policies);

        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("install_doinstallationoperation"), S_OK);

        EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID), moduleThere);
        // The steps after the band's: the install id and the browser's elevation policy.
        EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kToolbarKey, "InstallID").size(), 38u);
        EXPECT_EQ(TextValue(HKEY_CURRENT_USER,
                            policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}", "AppName"),
                  moduleThere ? "BrandHelper.exe" : "<none>");
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, policies), moduleThere);
    }
}

// One success is the installation's success; when every step failed, the first failure says
// why (ANDing the codes would mix their bits into a code nobody raised).
TEST(InstallationResults, AnySuccessIsSuccessElseTheFirstFailure)
{
    const HRESULT failure = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    const struct {
        std::vector<HRESULT> results;
        HRESULT expected;
    } cases[] = {
        {{S_OK, S_OK, S_OK, S_OK}, S_OK},
        {{E_FAIL, E_FAIL, E_FAIL, S_OK}, S_OK},
        {{failure, S_OK, E_INVALIDARG, E_FAIL}, S_OK},
        {{E_FAIL, S_FALSE, E_FAIL, E_FAIL}, S_OK},
        {{E_FAIL, E_FAIL, E_FAIL, E_FAIL}, E_FAIL},
        {{failure, E_INVALIDARG, E_FAIL, E_OUTOFMEMORY}, failure},
        {{}, S_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolbarhost::CombineInstallationResults(c.results), c.expected)
            << ::testing::PrintToString(c.results);
}

TEST_F(InstallerOperations, UpgradeNotesAMissingInstallId)
{
    for (const bool idThere : {false, true}) {
        SCOPED_TRACE(idThere ? "install id there" : "no install id");
        Brand();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kToolbarKey);
        if (idThere)
            SetText(HKEY_LOCAL_MACHINE, kToolbarKey, "InstallID",
                    "{11111111-2222-3333-4444-555555555555}");
        ReleaseConfigs();
        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Upgrade_Silent_DoInstallationOperation"),
                  S_OK);
        EXPECT_EQ(Global().InstallIDMissingAtUpgrade(), !idThere);
        EXPECT_FALSE(Global().InstallID().empty());
    }
}

// Pages named by the repository open only as web addresses: the shell would run a program.
TEST_F(InstallerOperations, WelcomeAndUninstallationPagesOpenOnlyWebAddresses)
{
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"http://127.0.0.1/welcome", true},        {"HTTPS://127.0.0.1/welcome", true},
                 {"file:///c:/windows/notepad.exe", false}, {"C:\\windows\\notepad.exe", false},
                 {"calc.exe http://127.0.0.1/", false},     {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        for (const char* value : {"WelcomePageURL", "UninstallationPageURL"}) {
            Brand({}, std::string(value) + "=\"" + c.url + "\"\r\n");
            opened_.clear();
            const char* operation = std::string(value) == "WelcomePageURL"
                                        ? "Install_DoInstallationCompletionOperation"
                                        : "Uninstall_DoBeforeFilesDeletionOperation";
            toolbarhost::ExecuteInstallerOperation(operation);
            EXPECT_EQ(opened_,
                      c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
                << operation;
        }
    }
}

// The pages the elevated setup's in-process operations open take the installer's door.
TEST_F(InstallerOperations, WelcomeAndUninstallationPagesGoThroughThePageDoor)
{
    urlOpenSeam_.reset();
    std::vector<std::string> atDoor;
    const auto door = rt::ScopedSeam(SetPageOpenHook, TPageOpenHook([&](const TPageRequest& page) {
                                         atDoor.push_back(page.Url);
                                     }));
    Brand({}, "WelcomePageURL=\"http://127.0.0.1/welcome\"\r\n"
              "UninstallationPageURL=\"http://127.0.0.1/bye\"\r\n");
    toolbarhost::ExecuteInstallerOperation("Install_DoInstallationCompletionOperation");
    toolbarhost::ExecuteInstallerOperation("Uninstall_DoBeforeFilesDeletionOperation");
    EXPECT_EQ(atDoor,
              (std::vector<std::string>{"http://127.0.0.1/welcome", "http://127.0.0.1/bye"}));
}

TEST_F(InstallerOperations, RemovalDeletesWhatTheToolbarKeptAndSilentOpensNothing)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "with pages");
        Brand({}, "UninstallationPageURL=\"http://127.0.0.1/bye\"\r\n");
        SetText(HKEY_CURRENT_USER, std::string(kToolbarKey) + "\\Deeper", "Kept", "1");
        SetText(HKEY_CURRENT_USER, "Protected\\" + std::string(kToolbarKey), "Kept", "1");
        MakeKey(HKEY_CURRENT_USER, "Software\\BrandTest\\Sibling");
        Global().SetInstallIDMissingAtUpgrade(true);
        opened_.clear();

        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(
                      silent ? "Uninstall_Silent_DoBeforeFilesDeletionOperation"
                             : "Uninstall_DoBeforeFilesDeletionOperation"),
                  S_OK);

        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kToolbarKey));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Protected\\" + std::string(kToolbarKey)));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\BrandTest\\Sibling"));
        // A parent left empty goes; the first level below the root stays.
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Protected\\Software\\BrandTest"));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Protected\\Software"));
        EXPECT_FALSE(Global().InstallIDMissingAtUpgrade());
        EXPECT_EQ(opened_.size(), silent ? 0u : 1u);
    }
}

// The update folder goes by the names its definitions list, whatever their signatures: an
// unsigned version above the current one goes with it. The shipped base folder stays.
TEST_F(InstallerOperations, RemovalDeletesTheUpdatedContentWhateverItsSignatures)
{
    Brand();
    repository_.PublishUpdate(2, {{"Toolbar.xml", "<Toolbar/>"}}, true);
    repository_.PublishUpdate(3, {{"Toolbar.xml", "<Toolbar/>"}, {"Pictures\\Logo.png", "png"}},
                              false);

    EXPECT_EQ(
        toolbarhost::ExecuteInstallerOperation("Uninstall_Silent_DoBeforeFilesDeletionOperation"),
        S_OK);

    EXPECT_FALSE(rt::DirectoryExists(repository_.UpdateFolder()));
    EXPECT_TRUE(rt::FileExists(repository_.BaseFolder() + "1\\Config\\ApplicationConfig.ini"));
}

// A key that names a whole root is refused and a registry error is met; the removal answers
// S_OK all the same (the uninstaller goes on), the later steps run and the trace says why.
TEST_F(InstallerOperations, RemovalRefusesARootKeyGoesOnAfterRegistryErrorsAndTracesThem)
{
    TTraceServerInRedirect trace(redirect_);
    ASSERT_TRUE(trace.Registered());
    const struct {
        const char* key;
        bool protectedFails;
        const char* traced;
    } cases[] = {
        {"", false, "names a whole registry root"},
        {"   ", false, "names a whole registry root"},
        {"\\", false, "names a whole registry root"},
        {" \\ \\\\", false, "names a whole registry root"},
        {kToolbarKey, true, "Deleting the toolbar's keys failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.key + "\"");
        Brand({{"BaseToolbarKeyLocation", c.key}});
        MakeKey(HKEY_CURRENT_USER, "Software\\Sentinel");
        MakeKey(HKEY_CURRENT_USER, "Protected\\Software\\Sentinel");
        g_protectedFails = c.protectedFails;
        Global().SetInstallIDMissingAtUpgrade(true);

        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(
                      "Uninstall_Silent_DoBeforeFilesDeletionOperation"),
                  S_OK);

        g_protectedFails = false;
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Sentinel"));
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Protected\\Software\\Sentinel"));
        EXPECT_FALSE(Global().InstallIDMissingAtUpgrade());
        const std::string log = trace.Log();
        EXPECT_NE(log.find(c.traced), std::string::npos) << log;
    }
}

// On a machine without the application: the install makes the root folder, its keys and the
// helper's entry in the browser's policy list; the removal takes back all of it and nothing more.
TEST_F(InstallerOperations, EmbeddedInstallWritesTheRootAndRegistersWithoutShowing)
{
    // A key of the application's kind: the global key below the maker's and the product's keys.
    const std::string rootKey = "Software\\BrandMaker\\BrandProduct\\Global";
    Brand({{"RootFolderKeyLocation", rootKey}});
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    const std::string policy = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    MakeKey(HKEY_CURRENT_USER, policies);
    toolbarhost::RegisterToolbarBandFactory({});
    browserCalls_ = 0;
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, rootKey, "RootFolder"), library_.Path());
    EXPECT_EQ(library_.Path().back(), '\\');
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kBandClassID, ""),
              "Dovirir IDIrodadu");
    EXPECT_EQ(browserCalls_, 0);
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), library_.Path());

    // The removal takes back what the install wrote, the library's class included once regsvr32
    // /u has run; the browser's list stays.
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_EQ(toolbarhost::UnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kBandClassID));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\BrandMaker"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, policy));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, policies));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\BrandTest"));
    rt::ComServer().UnregisterFactory(rt::StringToGUID(kBandClassID));
}

// RootFolderKeyLocation may be the application's own key and the policy entry another
// installation's: the embedded removal takes back only what its install made, and never the
// browser's list.
TEST_F(InstallerOperations, EmbeddedUninstallTakesBackOnlyWhatItsInstallMade)
{
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    const std::string policy = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    enum TBefore { Nothing, EmptyKey, ApplicationsRoot, PolicyThere, NoPolicyList };
    const struct {
        const char* name;
        TBefore before;
        bool rootAfter, keyAfter, policyAfter;
    } cases[] = {
        {"nothing there", Nothing, false, false, false},
        {"the application's empty key", EmptyKey, false, true, false},
        {"the application's root folder", ApplicationsRoot, true, true, false},
        {"another installation's policy", PolicyThere, false, false, true},
        {"no policy list", NoPolicyList, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Brand();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
        RegDeleteTreeA(HKEY_CURRENT_USER, policies.c_str());
        if (c.before != NoPolicyList)
            MakeKey(HKEY_CURRENT_USER, policies);
        if (c.before == EmptyKey)
            MakeKey(HKEY_LOCAL_MACHINE, kRootKey);
        if (c.before == ApplicationsRoot)
            SetText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", library_.Path());
        if (c.before == PolicyThere)
            SetText(HKEY_CURRENT_USER, policy, "AppPath", library_.Path());

        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);

        EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"),
                  c.rootAfter ? library_.Path() : "<none>");
        EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kRootKey), c.keyAfter);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, policy), c.policyAfter);
        EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, policies), c.before != NoPolicyList);
    }

    // A root folder the install made that names another folder by now (an application installed
    // since owns it) stays, and so does its key; and without an install nothing goes at all.
    Brand();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    SetText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", "C:\\Elsewhere\\");
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), "C:\\Elsewhere\\");
    SetText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", library_.Path());
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), library_.Path());
}

// A second install (a repair, an upgrade) keeps what the first one made while it still names
// this library's folder; a value an install overwrote is put back by the removal, whichever
// install overwrote it.
TEST_F(InstallerOperations, EmbeddedReinstallKeepsItsOwnAndPutsBackWhatItOverwrote)
{
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    const std::string policy = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    const auto install = [] {
        return toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall");
    };
    const auto uninstall = [] {
        return toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall");
    };
    Brand();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
    MakeKey(HKEY_CURRENT_USER, policies);
    ASSERT_EQ(install(), S_OK);
    ASSERT_EQ(install(), S_OK);
    EXPECT_EQ(uninstall(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\BrandTest"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, policy));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\BrandTest"));

    // The application's root folder and another installation's entry, there before the first
    // install, or written again between the two.
    for (const bool between : {false, true}) {
        SCOPED_TRACE(between ? "written between the installs" : "there before");
        Brand();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
        RegDeleteTreeA(HKEY_CURRENT_USER, policy.c_str());
        const auto applicationWrites = [&] {
            SetText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", "C:\\Application\\");
            SetText(HKEY_CURRENT_USER, policy, "AppPath", "C:\\Application\\");
            SetText(HKEY_CURRENT_USER, policy, "AppName", "Helper.exe");
        };
        if (!between)
            applicationWrites();
        ASSERT_EQ(install(), S_OK);
        if (between)
            applicationWrites();
        ASSERT_EQ(install(), S_OK);
        ASSERT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), library_.Path());
        ASSERT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), library_.Path());
        ASSERT_EQ(DwordValue(HKEY_CURRENT_USER, policy, "Policy"), 3);

        EXPECT_EQ(uninstall(), S_OK);
        EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), "C:\\Application\\");
        EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), "C:\\Application\\");
        EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppName"), "Helper.exe");
        // Between the installs the other installation kept the first install's "Policy".
        EXPECT_EQ(DwordValue(HKEY_CURRENT_USER, policy, "Policy"), between ? 3 : -1);
    }
}

// The record lies in a key the user writes, and the removal may run elevated: it acts only on
// RootFolderKeyLocation's key as the branding names it now and that key's parents, whatever the
// record names.
TEST_F(InstallerOperations, EmbeddedRemovalActsOnlyOnTheRootFolderKeyOfTheBranding)
{
    // The install makes Software\BrandTest\Root; the branding names another program's empty
    // keys by the time of the removal: neither is touched.
    const std::string otherKey = "Software\\OtherMaker\\OtherProduct\\Global";
    Brand();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
    ASSERT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    Brand({{"RootFolderKeyLocation", otherKey}});
    MakeKey(HKEY_LOCAL_MACHINE, otherKey);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, otherKey));
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), library_.Path());

    // A record written by hand that names another key, and a policy entry outside the list,
    // each naming this folder.
    Brand();
    const std::string victim = "Software\\Victim";
    SetText(HKEY_LOCAL_MACHINE, victim, "RootFolder", library_.Path());
    SetText(HKEY_CURRENT_USER, victim, "AppPath", library_.Path());
    SetText(HKEY_CURRENT_USER, kToolbarKey, "EmbeddedInstallCreatedRootFolder", victim);
    SetText(HKEY_CURRENT_USER, kToolbarKey, "EmbeddedInstallCreatedRootFolderKeys", victim);
    SetText(HKEY_CURRENT_USER, kToolbarKey, "EmbeddedInstallCreatedElevationPolicy", victim);
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, victim, "RootFolder"), library_.Path());
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, victim, "AppPath"), library_.Path());
}

// A policy entry that cannot be looked for (access denied) counts as there: the install goes on
// to register the library's classes, and the removal leaves the entry.
TEST_F(InstallerOperations, EmbeddedInstallTakesAPolicyItCannotLookForAsThere)
{
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    const std::string policy = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    Brand();
    MakeKey(HKEY_CURRENT_USER, policies);
    toolbarhost::RegisterToolbarBandFactory({});
    {
        const rt::TScopedSeam<toolbarhost::TElevationPolicyAccessHook> denied(
            toolbarhost::SetElevationPolicyAccessHook, [] { return LONG(ERROR_ACCESS_DENIED); });
        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    }
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kBandClassID, ""),
              "Dovirir IDIrodadu");
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), library_.Path());

    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), library_.Path());
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), "<none>");
    EXPECT_EQ(toolbarhost::UnregisterServer(), S_OK);
    rt::ComServer().UnregisterFactory(rt::StringToGUID(kBandClassID));
}

// A text value written and read through the wide calls; "<none>" when missing.
static void SetWideText(HKEY root, const std::string& path, const std::string& name,
                        const std::wstring& value)
{
    ASSERT_EQ(RegSetKeyValueW(root, rt::AnsiToWide(path).c_str(), rt::AnsiToWide(name).c_str(),
                              REG_SZ, value.c_str(),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

static std::wstring WideTextValue(HKEY root, const std::string& path, const std::string& name)
{
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(root, rt::AnsiToWide(path).c_str(), rt::AnsiToWide(name).c_str(),
                     RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<none>";
    return data;
}

static DWORD ValueCount(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return count;
}

// The removal runs elevated, and the user writes the toolbar's key: a record of the root folder
// forged there neither writes HKLM's root folder nor deletes HKLM keys. What the embedded install
// changed in HKLM is recorded beside the value there, and goes with the removal.
TEST_F(InstallerOperations, ARecordForgedInTheUsersKeyLeavesTheMachineAsItWas)
{
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> forged;
    } cases[] = {
        {"an overwritten value",
         {{"EmbeddedInstallReplacedRootFolder", kRootKey},
          {"EmbeddedInstallOldRootFolder", "C:\\Users\\Attacker\\Evil\\"}}},
        {"created keys",
         {{"EmbeddedInstallCreatedRootFolder", kRootKey},
          {"EmbeddedInstallCreatedRootFolderKeys", "Software"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Brand();
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
        // The application's own installer wrote the root folder; no embedded install ran.
        SetText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", library_.Path());
        for (const auto& [name, value] : c.forged)
            SetText(HKEY_CURRENT_USER, kToolbarKey, name, value);

        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);

        EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), library_.Path());
        EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kRootKey), 1u);
    }

    // An ordinary install records beside the value in HKLM, nothing of it in the user's key.
    Brand();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
    ASSERT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "EmbeddedInstallCreatedRootFolder"),
              kRootKey);
    EXPECT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "EmbeddedInstallCreatedRootFolderKeys"),
              "Software\\BrandTest");
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kToolbarKey, "EmbeddedInstallCreatedRootFolder"),
              "<none>");
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\BrandTest"));
}

// Values outside the code page (these tests run with 1252) go back byte for byte: the
// application's root folder and another installation's policy entry.
TEST_F(InstallerOperations, EmbeddedRemovalPutsBackTextsOutsideTheCodePage)
{
    const std::string policies =
        "Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
    const std::string policy = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    const std::wstring old = L"C:\\\u65E5\u672C\\App\\";
    Brand();
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\BrandTest");
    SetWideText(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder", old);
    MakeKey(HKEY_CURRENT_USER, policies);
    SetWideText(HKEY_CURRENT_USER, policy, "AppPath", old);

    ASSERT_EQ(toolbarhost::ExecuteInstallerOperation("Install_DoEmbeddedInstall"), S_OK);
    ASSERT_EQ(TextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), library_.Path());
    ASSERT_EQ(TextValue(HKEY_CURRENT_USER, policy, "AppPath"), library_.Path());
    EXPECT_EQ(toolbarhost::ExecuteInstallerOperation("Uninstall_DoEmbeddedUninstall"), S_OK);

    EXPECT_EQ(WideTextValue(HKEY_LOCAL_MACHINE, kRootKey, "RootFolder"), old);
    EXPECT_EQ(WideTextValue(HKEY_CURRENT_USER, policy, "AppPath"), old);
    EXPECT_EQ(ValueCount(HKEY_LOCAL_MACHINE, kRootKey), 1u);
}

// An operation called from a thread without COM initialises it for itself and gives it back when
// it returns: the definitions are read and the update folder goes. A thread in the
// multi-threaded apartment has COM already: the browsers are switched. A removal that leaves the
// update folder (a definition it cannot read) answers a failure.
TEST_F(InstallerOperations, OperationsInitialiseComOnTheCallersThread)
{
    Brand();
    toolbarhost::EnsureLibraryStarted();
    repository_.PublishUpdate(2, {{"Toolbar.xml", "<Toolbar/>"}}, true);
    HRESULT removal = E_UNEXPECTED;
    HRESULT afterwards = E_UNEXPECTED;
    std::thread([&] {
        removal = toolbarhost::ExecuteInstallerOperation(
            "Uninstall_Silent_DoBeforeFilesDeletionOperation");
        afterwards = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(afterwards))
            CoUninitialize();
    }).join();
    EXPECT_EQ(removal, S_OK);
    EXPECT_FALSE(rt::DirectoryExists(repository_.UpdateFolder()));
    EXPECT_EQ(afterwards, S_OK) << "COM given back";

    browserCalls_ = 0;
    HRESULT shown = E_UNEXPECTED;
    std::thread([&shown] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
            return;
        shown = toolbarhost::ShowIEToolbarOperation();
        CoUninitialize();
    }).join();
    EXPECT_EQ(shown, S_OK);
    EXPECT_GT(browserCalls_, 0);

    repository_.PublishUpdate(3, {{"Toolbar.xml", "<Toolbar/>"}}, true);
    WriteBytes(repository_.UpdateFolder() + "3\\VersionDefinition.xml", "<Version");
    EXPECT_EQ(
        toolbarhost::ExecuteInstallerOperation("Uninstall_Silent_DoBeforeFilesDeletionOperation"),
        E_FAIL);
    EXPECT_TRUE(rt::FileExists(repository_.UpdateFolder() + "3\\Toolbar.xml"));
}

// The update folder goes only while the updater's mutex is held: a running update finishes
// first.
TEST_F(InstallerOperations, RemovalWaitsForTheUpdatersMutex)
{
    Brand();
    repository_.PublishUpdate(2, {{"Toolbar.xml", "<Toolbar/>"}}, true);
    const std::wstring name =
        rt::AnsiToWide(repository_.Branding().at("FileRepositoryUpdaterMutexName"));
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool keptWhileHeld = false;
    std::thread updater([&] {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        WaitForSingleObject(mutex, INFINITE);
        SetEvent(taken);
        Sleep(1500);
        keptWhileHeld = rt::FileExists(repository_.UpdateFolder() + "2\\Toolbar.xml");
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    WaitForSingleObject(taken, 10000);
    const HRESULT removal =
        toolbarhost::ExecuteInstallerOperation("Uninstall_Silent_DoBeforeFilesDeletionOperation");
    updater.join();
    CloseHandle(taken);
    EXPECT_TRUE(keptWhileHeld);
    EXPECT_EQ(removal, S_OK);
    EXPECT_FALSE(rt::DirectoryExists(repository_.UpdateFolder()));
}

// Whatever an export meets, nothing but its answer leaves the library: the exception is traced
// with its reason, and the export answers its failure code.
TEST_F(InstallerOperations, NoExceptionLeavesAnExport)
{
    TTraceServerInRedirect trace(redirect_);
    ASSERT_TRUE(trace.Registered());
    Brand();
    const rt::TScopedSeam<toolbarhost::TExportEntryHook> failing(
        toolbarhost::SetExportEntryHook,
        [](const char* name) { throw rt::Exception(std::string("made to fail in ") + name); });
    const auto rundll = [](HRESULT(STDAPICALLTYPE * entry)(HWND, HINSTANCE, LPSTR, int)) {
        return [entry] {
            char text[] = "Install_DoInstallationOperation";
            return entry(nullptr, nullptr, text, SW_SHOWNORMAL);
        };
    };
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT answer;
    } cases[] = {
        {"DllGetClassObject",
         [] {
             void* object = reinterpret_cast<void*>(1);
             const HRESULT result =
                 DllGetClassObject(rt::StringToGUID(kBandClassID), IID_IClassFactory, &object);
             return object == nullptr ? result : S_OK;
         },
         E_FAIL},
        {"DllCanUnloadNow", [] { return DllCanUnloadNow(); }, S_FALSE},
        {"DllRegisterServer", [] { return DllRegisterServer(); }, E_FAIL},
        {"DllUnregisterServer", [] { return DllUnregisterServer(); }, E_FAIL},
        {"CreatePlugin",
         [] {
             IClassFactory* factory = reinterpret_cast<IClassFactory*>(1);
             const HRESULT result = CreatePlugin(rt::StringToGUID(kBandClassID), &factory);
             return factory == nullptr ? result : S_OK;
         },
         E_FAIL},
        {"CreateToolbar",
         [] {
             TWebBrowserExplorerBandFrm* form = nullptr;
             return CreateToolbar(&form);
         },
         E_FAIL},
        {"CreateComponentEngine",
         [] {
             HRESULT started = S_OK;
             IComponentEngine* engine = reinterpret_cast<IComponentEngine*>(1);
             StartedCreateComponentEngine(L"a.xml", L"b.xml", nullptr, &started, L"", &engine);
             return engine == nullptr ? started : S_OK;
         },
         E_FAIL},
        {"GetComponentEngine",
         [] {
             IComponentEngine* engine = nullptr;
             return StartedGetComponentEngine(L"a.xml", L"b.xml", L"", nullptr, &engine);
         },
         E_FAIL},
        {"GetLiveContentEngine",
         [] {
             ILiveContentEngine* engine = nullptr;
             return StartedGetLiveContentEngine(&engine);
         },
         E_FAIL},
        {"InstallIEToolbar", rundll(InstallIEToolbar), E_FAIL},
        {"UninstallIEToolbar", rundll(UninstallIEToolbar), E_FAIL},
        {"ShowIEToolbar", rundll(ShowIEToolbar), E_FAIL},
        {"HideIEToolbar", rundll(HideIEToolbar), E_FAIL},
        {"InstallIEExplorerBar", rundll(InstallIEExplorerBar), E_FAIL},
        // Always S_OK; the reason is traced all the same.
        {"UninstallIEExplorerBar", rundll(UninstallIEExplorerBar), S_OK},
        {"InstallFirefoxToolbar", rundll(InstallFirefoxToolbar), E_FAIL},
        {"UninstallFirefoxToolbar", rundll(UninstallFirefoxToolbar), E_FAIL},
        {"ExtractFirefoxToolbar", rundll(ExtractFirefoxToolbar), E_FAIL},
        {"DeleteFirefoxToolbar", rundll(DeleteFirefoxToolbar), E_FAIL},
        {"HandleCommandLineParameters", [] { return HandleCommandLineParameters("/cid=1"); },
         E_FAIL},
        {"ExecuteInstallerOperation",
         [] { return ExecuteInstallerOperation("Install_DoInstallationOperation"); }, E_FAIL},
        {"ExecuteInstallerOperationWithParam", rundll(ExecuteInstallerOperationWithParam), E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.answer);
        const std::string log = trace.Log();
        const std::string name = c.name;
        EXPECT_NE(log.find(name + " failed: Exception: made to fail in " + name + " (at "),
                  std::string::npos)
            << log;
    }
}

TEST_F(InstallerOperations, UninstallReportIsSentBeforeTheOperationReturns)
{
    TTestHttpServer server;
    server.Route("/report", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
        connection.Respond(200, "ok");
    });
    Brand({{"UsageReportLogUninstall", "-1"}, {"UsageReportLogUninstallValue", "Uninstalled"}},
          "SUDReportingAddress=\"" + server.Url("") +
              "\"\r\nSUDReportingPage=\"report\"\r\nSUDUsageReportingEnabled=\"-1\"\r\n");
    const std::weak_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();

    EXPECT_EQ(
        toolbarhost::ExecuteInstallerOperation("Uninstall_DoUninstallationInitializationOperation"),
        S_OK);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/report");
    EXPECT_TRUE(branding.expired()) << "the branding manager is released after the operation";
}

// Operations that use the branding release the branding manager before they return; the upgrade
// flags and the operations that do nothing leave it.
TEST_F(InstallerOperations, TheBrandingIsReleasedByTheOperationsThatUseIt)
{
    Brand();
    const struct {
        const char* operation;
        bool released;
    } cases[] = {
        {"Upgrade_DoAfterFilesExtractionOperation", false},
        {"Upgrade_Silent_DoAfterFilesExtractionOperation", false},
        {"Install_Silent_DoInstallationCompletionOperation", false},
        {"Upgrade_DoInstallationCompletionOperation", false},
        {"Upgrade_Silent_DoInstallationCompletionOperation", false},
        {"Install_Silent_DoAfterFilesExtractionOperation", true},
        {"Uninstall_Silent_DoUninstallationInitializationOperation", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto before = toolbarlib::GetBrandingManager();
        ASSERT_TRUE(before);
        EXPECT_EQ(toolbarhost::ExecuteInstallerOperation(c.operation), S_OK);
        EXPECT_EQ(toolbarlib::GetBrandingManager() != before, c.released);
    }
}

// The library's start-up (its first export call) initialises COM for a calling thread that has
// none, as a rundll32 caller's, and leaves a caller's own COM as it was.
TEST_F(InstallerOperations, TheStartUpInitialisesComForAThreadWithout)
{
    Brand();
    HRESULT without = E_UNEXPECTED;
    HRESULT with = E_UNEXPECTED;
    toolbarhost::FinalizeLibrary();
    std::thread([&without] {
        toolbarhost::EnsureLibraryStarted();
        // S_FALSE: the thread's apartment is there already.
        without = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(without))
            CoUninitialize();
    }).join();
    toolbarhost::FinalizeLibrary();
    std::thread([&with] {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
            return;
        toolbarhost::EnsureLibraryStarted();
        CoUninitialize();
        // S_OK: the caller's count was the last.
        with = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(with))
            CoUninitialize();
    }).join();
    toolbarhost::FinalizeLibrary();
    EXPECT_EQ(without, S_FALSE);
    EXPECT_EQ(with, S_OK);
}

TEST_F(InstallerOperations, CommandLineCampaignIds)
{
    Brand();
    const struct {
        const char* line;
        HRESULT result;
        const char* campaign; // after "before"
    } cases[] = {
        {nullptr, S_FALSE, "before"},    {"", S_FALSE, "before"},
        {"/cid=Spring", S_OK, "Spring"}, {"setup.exe /cid=Second /other", S_OK, "Second"},
        {"/CID=upper", S_OK, "upper"},   {"\"/cid=with blank\"", S_OK, "with blank"},
        {"/cid", S_OK, "before"},        {"/cidx=no /cid:no", S_OK, "before"},
        {"/cid=a=b", S_OK, "a"},         {"/cid=", S_OK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "<nil>");
        Global().SetCampaignID("before");
        EXPECT_EQ(toolbarhost::HandleCommandLineParameters(c.line), c.result);
        EXPECT_EQ(Global().CampaignID(), c.campaign);
    }
}

// Generated command lines (fixed seed): an answer for each, and a campaign id only ever taken
// from the line.
TEST_F(InstallerOperations, GeneratedCommandLines)
{
    Brand();
    std::mt19937 random(74);
    const std::vector<std::string> pieces{
        "/cid", "=", "\"", " ", "\t", "x", "/CID=", "é", "==", "\"\"", "/cid=v", "a b", "\\"};
    for (int round = 0; round < 300; ++round) {
        std::string line;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            line += pieces[random() % pieces.size()];
        Global().SetCampaignID("unset");
        const HRESULT result = toolbarhost::HandleCommandLineParameters(line.c_str());
        ASSERT_EQ(result, line.empty() ? S_FALSE : S_OK) << line;
        // Quotes only group: what is taken is a piece of the line without them.
        std::string unquoted = line;
        std::erase(unquoted, '"');
        const std::string campaign = Global().CampaignID();
        if (campaign != "unset") {
            ASSERT_NE(unquoted.find(campaign), std::string::npos) << line;
        }
    }
}

TEST_F(InstallerOperations, ClassFactoryAndRegistration)
{
    Brand();
    const CLSID band = toolbarhost::RegisterToolbarBandFactory({});
    ASSERT_EQ(band, rt::StringToGUID(kBandClassID));

    IClassFactory* factory = reinterpret_cast<IClassFactory*>(1);
    EXPECT_EQ(toolbarhost::CreatePluginFactory(rt::CreateGUID(), &factory),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(toolbarhost::CreatePluginFactory(band, &factory), S_OK);
    rt::ComPtr<IClassFactory> held;
    held.Attach(factory);
    rt::ComPtr<IDeskBand> deskBand;
    const LONG before = rt::ComServer().ObjectCount();
    ASSERT_EQ(held->CreateInstance(nullptr, IID_IDeskBand,
                                   reinterpret_cast<void**>(deskBand.GetAddressOf())),
              S_OK);
    EXPECT_EQ(rt::ComServer().ObjectCount(), before + 1) << "a live band keeps the library";
    deskBand.Reset();
    EXPECT_EQ(rt::ComServer().ObjectCount(), before);

    const std::string key = std::string("CLSID\\") + kBandClassID;
    MakeKey(HKEY_CLASSES_ROOT, key + "\\Implemented Categories");
    EXPECT_EQ(toolbarhost::RegisterServer(), S_OK);
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, key, ""), "Dovirir IDIrodadu");
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    EXPECT_TRUE(rt::SameText(TextValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", ""), module));
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(toolbarhost::UnregisterServer(), S_OK);
    // Only what the registration wrote goes: another party's sub-key keeps the class key.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key + "\\InprocServer32"));
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, key, ""), "<none>");
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, key + "\\Implemented Categories"));
    EXPECT_TRUE(rt::ComServer().UnregisterFactory(band));

    // No class at all (no readable branding, no class id): a failure, not a registration.
    EXPECT_EQ(toolbarhost::RegisterServer(), SELFREG_E_CLASS);
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, key, ""), "<none>");
}

} // namespace installeroperations_test
