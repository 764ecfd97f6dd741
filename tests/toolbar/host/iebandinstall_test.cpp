// Registering the band and switching it in every browser window, through fake browsers: the
// ShellWindows collection and the new browser object come from the seams.
#include "runtime/core/seam.h"
#include "tests/toolbar/browserfakes.h"
#include "tests/toolbar/host/installfixture.h"
#include "toolbar/host/iebandinstall.h"
#include "foundation/system/writeablehkcu.h"
#include "toolbar/lib/browser/ieregistry.h"

#include <gtest/gtest.h>

#include <optional>

namespace iebandinstall_test {

using namespace installtest;
using browserfakes::TFakeBrowser;
using toolbarhost::kToolbarUnloadMessage;

namespace {

const char kIEKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";
const char kToolbarKey[] = "Software\\BrandTest\\Toolbar";
const char kUserKey[] = "Software\\BrandTest\\User";

// The open windows as the shell lists them: items may be anything dispatchable.
class TFakeShellWindows : public IShellWindows {
public:
    virtual ~TFakeShellWindows() = default;
    std::vector<rt::ComPtr<IDispatch>> Items;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IShellWindows)) {
            *out = static_cast<IShellWindows*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Count(long* count) override
    {
        *count = static_cast<long>(Items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(VARIANT index, IDispatch** item) override
    {
        *item = nullptr;
        if (index.vt != VT_I4 || index.lVal < 0 || index.lVal >= static_cast<long>(Items.size()))
            return E_INVALIDARG;
        *item = Items[index.lVal].Get();
        if (*item)
            (*item)->AddRef();
        return *item ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE _NewEnum(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Register(IDispatch*, long, int, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterPending(long, VARIANT*, VARIANT*, int, long*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Revoke(long) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnNavigate(long, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnActivated(long, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindWindowSW(VARIANT*, VARIANT*, int, long*, int,
                                           IDispatch**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnCreated(long, IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ProcessAttachDetach(VARIANT_BOOL) override { return E_NOTIMPL; }

private:
    ULONG count_ = 1;
};

rt::ComPtr<IDispatch> AsDispatch(TFakeBrowser* browser)
{
    return rt::ComPtr<IDispatch>(static_cast<IDispatch*>(static_cast<IWebBrowser2*>(browser)));
}

// A site window with a toolbar form's window in it; the site records the messages it receives.
class TToolbarWindows {
public:
    explicit TToolbarWindows(const char* toolbarClass = toolbarhost::kToolbarFormWindowClass)
    {
        Register("BandSiteTestWindow", SiteProc);
        Register(toolbarClass, DefWindowProcA);
        site_ = CreateWindowExA(0, "BandSiteTestWindow", "", WS_POPUP, 0, 0, 50, 50, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        toolbar_ = CreateWindowExA(0, toolbarClass, "", WS_CHILD, 0, 0, 10, 10, site_, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
        Received().clear();
    }
    ~TToolbarWindows() { DestroyWindow(site_); }

    HWND Toolbar() const { return toolbar_; }
    std::string HandleText() const
    {
        return std::to_string(static_cast<int32_t>(reinterpret_cast<intptr_t>(toolbar_)));
    }
    // The unload messages the site got, as the toolbar handles they carried.
    static std::vector<HWND>& Received()
    {
        static std::vector<HWND> received;
        return received;
    }
    std::vector<HWND> Pump()
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        return Received();
    }

private:
    static void Register(const char* name, WNDPROC proc)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = proc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = name;
        RegisterClassA(&windowClass);
    }
    static LRESULT CALLBACK SiteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kToolbarUnloadMessage && lParam == 0)
            Received().push_back(reinterpret_cast<HWND>(wParam));
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND site_ = nullptr;
    HWND toolbar_ = nullptr;
};

class IEBandInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        library_.Brand({}, {{"IEToolbar_SDisplayName", L"Brand Toolbar"}});
        SetIEVersion("7.0.5730.11");
        windowsSeam_.emplace(toolbarhost::SetShellWindowsFactoryHook, [this] {
            silentDuringCall_ = toolbarhost::IsIESilentFlagSet();
            ++windowWalks_;
            auto* windows = new TFakeShellWindows;
            for (auto& browser : windows_)
                windows->Items.push_back(AsDispatch(browser.Get()));
            rt::ComPtr<IShellWindows> collection;
            collection.Attach(windows);
            return collection;
        });
        applicationSeam_.emplace(toolbarhost::SetIEApplicationFactoryHook, [this] {
            applications_.push_back(rt::MakeComObject<TFakeBrowser>());
            return rt::ComPtr<IWebBrowser2>(applications_.back().Get());
        });
    }
    void TearDown() override
    {
        windowsSeam_.reset();
        applicationSeam_.reset();
        windows_.clear();
        applications_.clear();
        CoUninitialize();
    }

    void SetIEVersion(const std::string& version)
    {
        SetText(HKEY_LOCAL_MACHINE, kIEKey, "Version", version);
    }
    TFakeBrowser& AddWindow(const wchar_t* fullName)
    {
        windows_.push_back(rt::MakeComObject<TFakeBrowser>());
        windows_.back()->FullName = fullName;
        return *windows_.back().Get();
    }
    std::string Bar(bool show) const
    {
        return "ShowBrowserBar " + kContainerClassID + (show ? " True" : " False") + " -1";
    }

    TRegistryRedirect redirect_{UniqueTestKey(),
                                {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}};
    TLibraryFolder library_;
    std::vector<rt::ComPtr<TFakeBrowser>> windows_;
    std::vector<rt::ComPtr<TFakeBrowser>> applications_;
    bool silentDuringCall_ = false;
    int windowWalks_ = 0;
    std::optional<rt::TScopedSeam<toolbarhost::TShellWindowsFactory>> windowsSeam_;
    std::optional<rt::TScopedSeam<toolbarhost::TIEApplicationFactory>> applicationSeam_;
};

TEST_F(IEBandInstall, HidingReachesEveryWindowAndTellsListedToolbarsBeforeAndAfter)
{
    TToolbarWindows toolbar;
    SetText(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar", toolbar.HandleText());
    TFakeBrowser& browser = AddWindow(L"C:\\Program Files\\Internet Explorer\\iexplore.exe");
    TFakeBrowser& explorer = AddWindow(L"C:\\windows\\explorer.exe");

    EXPECT_EQ(toolbarhost::HideIEToolbarBand(), S_OK);

    const std::vector<std::string> expected{"Silent true", Bar(false)};
    EXPECT_EQ(browser.BarCalls, expected);
    EXPECT_EQ(explorer.BarCalls, expected);
    ASSERT_EQ(applications_.size(), 1u);
    EXPECT_EQ(applications_[0]->BarCalls,
              (std::vector<std::string>{"Silent true", Bar(false), "Quit"}));
    EXPECT_EQ(toolbar.Pump(), (std::vector<HWND>{toolbar.Toolbar(), toolbar.Toolbar()}));
    EXPECT_TRUE(silentDuringCall_);
    EXPECT_FALSE(toolbarhost::IsIESilentFlagSet());
    EXPECT_EQ(DwordValue(HKEY_CURRENT_USER, kToolbarKey, "IESilent"), 0);
}

TEST_F(IEBandInstall, ShowingReachesOnlyInternetExplorerWindows)
{
    TToolbarWindows toolbar;
    SetText(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar", toolbar.HandleText());
    const struct {
        const wchar_t* fullName;
        bool shown;
    } cases[] = {{L"C:\\Program Files\\Internet Explorer\\iexplore.exe", true},
                 {L"C:\\PROGRAM FILES\\INTERNET EXPLORER\\IEXPLORE.EXE", true},
                 {L"iExplore.exe", true},
                 {L"C:\\windows\\explorer.exe", false},
                 {L"C:\\tools\\iexplore.exe.bak", false},
                 {L"C:\\tools\\myiexplore.exe", false}};
    for (const auto& c : cases)
        AddWindow(c.fullName);

    EXPECT_EQ(toolbarhost::ShowIEToolbarBand(), S_OK);

    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(windows_[i]->BarCalls.size(), cases[i].shown ? 2u : 0u)
            << rt::WideToAnsi(cases[i].fullName);
    EXPECT_EQ(windows_[0]->BarCalls, (std::vector<std::string>{"Silent true", Bar(true)}));
    EXPECT_TRUE(toolbar.Pump().empty());
}

TEST_F(IEBandInstall, OnlyTheSeventhVersionQuitsTheSilentBrowser)
{
    const struct {
        const char* version;
        bool quits;
    } cases[] = {{"6.0.2900.2180", false},
                 {"7.0.5730.10", false},
                 {"7.0.5730.11", true},
                 {"8.0.6001.18702", true}};
    for (const auto& c : cases) {
        SetIEVersion(c.version);
        applications_.clear();
        EXPECT_EQ(toolbarhost::HideIEToolbarBandByCLSID(kContainerClassID), S_OK);
        ASSERT_EQ(applications_.size(), 1u);
        EXPECT_EQ(applications_[0]->BarCalls.back() == "Quit", c.quits) << c.version;
    }
}

TEST_F(IEBandInstall, TheSilentFlagIsClearedWhenTheBrowsersFail)
{
    const auto application =
        rt::ScopedSeam(toolbarhost::SetIEApplicationFactoryHook, []() -> rt::ComPtr<IWebBrowser2> {
            rt::OleCheck(E_NOTIMPL, "InternetExplorer");
            return nullptr;
        });
    AddWindow(L"iexplore.exe");
    EXPECT_EQ(toolbarhost::ShowIEToolbarBand(), S_OK);
    EXPECT_TRUE(silentDuringCall_);
    EXPECT_EQ(DwordValue(HKEY_CURRENT_USER, kToolbarKey, "IESilent"), 0);

    // A malformed class id fails before any browser is touched.
    EXPECT_EQ(toolbarhost::HideIEToolbarBandByCLSID("not a class"), E_FAIL);
    EXPECT_EQ(windowWalks_, 1);
}

HKEY protectedRoot = nullptr;

HRESULT WINAPI ProtectedModeRoot(HKEY* key)
{
    return RegOpenKeyExA(protectedRoot, "", 0, KEY_ALL_ACCESS, key) == ERROR_SUCCESS ? S_OK
                                                                                     : E_FAIL;
}

TEST_F(IEBandInstall, TheSilentFlagGoesBelowTheProtectedModeRoot)
{
    MakeKey(HKEY_CURRENT_USER, "ProtectedRoot");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ProtectedRoot", 0, KEY_ALL_ACCESS, &protectedRoot),
              ERROR_SUCCESS);
    {
        const auto seam = rt::ScopedSeam(SetIEGetWriteableHKCUHook, &ProtectedModeRoot);
        EXPECT_EQ(toolbarhost::ShowIEToolbarBand(), S_OK);
        EXPECT_TRUE(silentDuringCall_);
    }
    RegCloseKey(protectedRoot);
    EXPECT_EQ(
        DwordValue(HKEY_CURRENT_USER, std::string("ProtectedRoot\\") + kToolbarKey, "IESilent"), 0);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kToolbarKey));
}

TEST_F(IEBandInstall, InstallingRegistersTheBandAndShowsItOnlyWhenAsked)
{
    const std::string module = library_.Path() + "BandContainer.dll";
    WriteFileBytes(module, "MZ");
    AddWindow(L"iexplore.exe");

    EXPECT_EQ(toolbarhost::InstallIEToolbarBand(false), S_OK);
    const std::string classKey = "CLSID\\" + kContainerClassID;
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, classKey, ""), "Brand Toolbar");
    EXPECT_EQ(TextValue(HKEY_CLASSES_ROOT, classKey + "\\InProcServer32", ""), module);
    EXPECT_EQ(
        RawValue(HKEY_LOCAL_MACHINE, std::string(kIEKey) + "\\Toolbar", kContainerClassID).first,
        static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(windowWalks_, 0);
    EXPECT_TRUE(applications_.empty());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kToolbarKey));

    EXPECT_EQ(toolbarhost::InstallIEToolbarBand(true), S_OK);
    EXPECT_EQ(windows_[0]->BarCalls, (std::vector<std::string>{"Silent true", Bar(true)}));
}

TEST_F(IEBandInstall, AMissingContainerModuleRegistersNothing)
{
    EXPECT_EQ(toolbarhost::InstallIEToolbarBand(true), E_FAIL);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
    EXPECT_EQ(
        RawValue(HKEY_LOCAL_MACHINE, std::string(kIEKey) + "\\Toolbar", kContainerClassID).first,
        static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(windowWalks_, 0);
}

// Written only into the list the browser keeps (the browser makes it); the list's other entries
// stay.
TEST_F(IEBandInstall, ElevationPolicyIsWrittenOnlyIntoTheBrowsersList)
{
    const std::string policies = std::string(kIEKey) + "\\Low Rights\\ElevationPolicy";
    const std::string appKey = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A001}";
    const std::string otherKey = policies + "\\{0F6E3B3A-1A52-4D8F-8E7B-1D0C55E1A0FF}";
    // Only our entries go: another program of the shared prefix may keep its own in the list.
    const auto clear = [&] {
        RegDeleteKeyA(HKEY_CURRENT_USER, appKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, otherKey.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, policies.c_str());
    };
    clear();
    if (KeyExists(HKEY_CURRENT_USER, policies))
        GTEST_SKIP() << "another program's policy entry keeps the list";
    toolbarhost::WriteIEElevationPolicy();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, policies));
    EXPECT_FALSE(toolbarhost::IEElevationPolicyExists());

    SetText(HKEY_CURRENT_USER, otherKey, "AppName", "Other.exe");
    toolbarhost::WriteIEElevationPolicy();
    EXPECT_TRUE(toolbarhost::IEElevationPolicyExists());
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, appKey, "AppPath"), library_.Path());
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, appKey, "AppName"), "BrandHelper.exe");
    EXPECT_EQ(DwordValue(HKEY_CURRENT_USER, appKey, "Policy"), 3);
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, otherKey, "AppName"), "Other.exe");
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policies, "AppName"), "<none>");

    // The removal takes the entry and leaves the list.
    toolbarhost::RemoveIEElevationPolicy();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, appKey));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, otherKey));

    // Without the helper's id the values would land on the list's own key, and the removal would
    // take the list: neither happens.
    for (const char* appID : {" ", "\\", " \\\\ "}) {
        SCOPED_TRACE(std::string("\"") + appID + "\"");
        // The branding manager holds the package open until it is let go.
        toolbarlib::ReleaseBrandingManager();
        library_.Brand({{"ToolbarHelperCOMServerAppID", appID}});
        SetText(HKEY_CURRENT_USER, policies, "AppPath", library_.Path());
        toolbarhost::WriteIEElevationPolicy();
        EXPECT_EQ(TextValue(HKEY_CURRENT_USER, policies, "AppName"), "<none>");
        EXPECT_EQ(DwordValue(HKEY_CURRENT_USER, policies, "Policy"), -1);
        toolbarhost::RemoveIEElevationPolicy();
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, policies));
    }
    RegDeleteKeyValueA(HKEY_CURRENT_USER, policies.c_str(), "AppPath");
    clear();
}

TEST_F(IEBandInstall, LoadedToolbarListItems)
{
    TToolbarWindows toolbar;
    TToolbarWindows other("SomeOtherProgramWindow");
    HWND stale = nullptr;
    {
        TToolbarWindows gone;
        stale = gone.Toolbar();
    }
    const std::string me = toolbar.HandleText();
    const std::string staleText =
        std::to_string(static_cast<int32_t>(reinterpret_cast<intptr_t>(stale)));
    const struct {
        const char* what;
        std::string list;
        size_t expected;
    } cases[] = {{"one", me, 1},
                 {"twice, blanks and quotes", me + ", \"" + me + "\"", 2},
                 {"a word first", "toolbar," + me, 1},
                 {"a stale handle", staleText, 0},
                 {"another program's window", other.HandleText(), 0},
                 {"empty", "", 0}};
    for (const auto& c : cases) {
        SetText(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar", c.list);
        TToolbarWindows::Received().clear();
        toolbarhost::NotifyLoadedIEToolbars();
        EXPECT_EQ(toolbar.Pump(), std::vector<HWND>(c.expected, toolbar.Toolbar())) << c.what;
    }

    // The older integer form counts as one window and goes; any other type just goes.
    SetDword(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar",
             static_cast<DWORD>(reinterpret_cast<intptr_t>(toolbar.Toolbar())));
    TToolbarWindows::Received().clear();
    toolbarhost::NotifyLoadedIEToolbars();
    EXPECT_EQ(toolbar.Pump(), std::vector<HWND>{toolbar.Toolbar()});
    EXPECT_EQ(RawValue(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar").first,
              static_cast<DWORD>(REG_NONE));
    ASSERT_EQ(
        RegSetKeyValueA(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar", REG_BINARY, "ab", 2),
        ERROR_SUCCESS);
    toolbarhost::NotifyLoadedIEToolbars();
    EXPECT_EQ(RawValue(HKEY_CURRENT_USER, kUserKey, "UserLoadedIEToolbar").first,
              static_cast<DWORD>(REG_NONE));
}

} // namespace

namespace {

const char kScopes[] = "SOFTWARE\\Microsoft\\Internet Explorer\\SearchScopes";
const char kScope[] = "{A8C1D6E2-3B4F-4A5E-9C7D-1E2F3A4B5C6D}";

// The removal asks the component engine for the search scope the toolbar registered: the
// repository holds the toolbar's definition with its "SearchProviderGUID" value. Only the user's
// root is redirected, as the engine creates the system's XML documents.
class IEBandUninstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The branding expands the repository's folder macros from the user's shell folders.
        MakeKey(HKEY_CURRENT_USER,
                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        auto core = repository_.Branding();
        core["BarConfigFileName"] = "BrandToolbar.xml";
        core["PreferencesConfigFileName"] = "BrandPreferences.xml";
        library_.Brand(core, {{"IEToolbar_SDisplayName", L"Brand Toolbar"}},
                       &TDefinitionRepository::PublicKey());
        WriteFileBytes(library_.Path() + "BandContainer.dll", "MZ");
        windowsSeam_.emplace(toolbarhost::SetShellWindowsFactoryHook, [this] {
            auto* windows = new TFakeShellWindows;
            windows->Items.push_back(AsDispatch(browser_.Get()));
            rt::ComPtr<IShellWindows> collection;
            collection.Attach(windows);
            return collection;
        });
        applicationSeam_.emplace(toolbarhost::SetIEApplicationFactoryHook, [] {
            return rt::ComPtr<IWebBrowser2>(rt::MakeComObject<TFakeBrowser>().Get());
        });
        for (const char* scope : {kScope, "{OTHER}"})
            SetText(HKEY_CURRENT_USER, std::string(kScopes) + "\\" + scope, "DisplayName", scope);
        SetText(HKEY_CURRENT_USER, kScopes, "DefaultScope", kScope);
    }
    void TearDown() override
    {
        toolbarlib::UnregisterIEBand(kContainerClassID);
        windowsSeam_.reset();
        applicationSeam_.reset();
        CoUninitialize();
    }
    void Publish(const std::string& scope)
    {
        repository_.Publish(
            {{"BrandToolbar.xml", "<CONFIG><VALUE NAME=\"SearchProviderGUID\" VALUE=\"" + scope +
                                      "\"/><CONTROL TYPE=\"Button\" ID=\"Go\"/></CONFIG>"},
             {"BrandPreferences.xml", "<CONFIG><VALUE NAME=\"Unused\"/></CONFIG>"}});
    }

    TRegistryRedirect redirect_{UniqueTestKey(), {HKEY_CURRENT_USER}};
    TDefinitionRepository repository_;
    TLibraryFolder library_;
    rt::ComPtr<TFakeBrowser> browser_ = rt::MakeComObject<TFakeBrowser>();
    std::optional<rt::TScopedSeam<toolbarhost::TShellWindowsFactory>> windowsSeam_;
    std::optional<rt::TScopedSeam<toolbarhost::TIEApplicationFactory>> applicationSeam_;
};

TEST_F(IEBandUninstall, RemovesTheToolbarsSearchScopeAndTheBand)
{
    Publish(kScope);
    ASSERT_EQ(toolbarhost::InstallIEToolbarBand(false), S_OK);
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));

    EXPECT_EQ(toolbarhost::UninstallIEToolbarBand(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
    EXPECT_EQ(browser_->BarCalls,
              (std::vector<std::string>{"Silent true",
                                        "ShowBrowserBar " + kContainerClassID + " False -1"}));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::string(kScopes) + "\\" + kScope));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kScopes) + "\\{OTHER}"));
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kScopes, "DefaultScope"), "<none>");
}

// A "SearchProviderGUID" that is no plain key name names no scope: the removal leaves the search
// scopes key and every scope in it.
TEST_F(IEBandUninstall, AScopeThatIsNoKeyNameLeavesEveryScope)
{
    for (const std::string scope : {"\\", "\\\\"}) {
        SCOPED_TRACE(scope);
        Publish(scope);
        ASSERT_EQ(toolbarhost::InstallIEToolbarBand(false), S_OK);
        EXPECT_EQ(toolbarhost::UninstallIEToolbarBand(), S_OK);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
        for (const char* kept : {kScope, "{OTHER}"})
            EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kScopes) + "\\" + kept)) << kept;
        EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kScopes, "DefaultScope"), kScope);
    }
}

TEST_F(IEBandUninstall, AnEmptyScopeLeavesEveryScope)
{
    Publish("");
    ASSERT_EQ(toolbarhost::InstallIEToolbarBand(false), S_OK);
    EXPECT_EQ(toolbarhost::UninstallIEToolbarBand(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, std::string(kScopes) + "\\" + kScope));
    EXPECT_EQ(TextValue(HKEY_CURRENT_USER, kScopes, "DefaultScope"), kScope);

    // Without a repository the engine is not there; the band goes all the same.
    const std::string repository = repository_.Branding()["FileRepositoryBaseFolder"];
    RemoveTree(repository.substr(0, repository.size() - 1));
    ASSERT_EQ(toolbarhost::InstallIEToolbarBand(false), S_OK);
    EXPECT_EQ(toolbarhost::UninstallIEToolbarBand(), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + kContainerClassID));
}

} // namespace

} // namespace iebandinstall_test
