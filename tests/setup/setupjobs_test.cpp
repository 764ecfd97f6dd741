// The first-time setup jobs against the stand-in application: the two lists, the steps of each
// job over the setup's choices, and whole lists run on a worker thread through the runner.
#include "tests/setup/firstrunfixture.h"

#include "config/brandingconfig.h"
#include "installer/run/installerevents.h"
#include "installer/wizard/batchjobrunner.h"
#include "installer/wizard/setupmanager.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "setup/firstrun/firsttimesetupjobs.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace setupjobs_test {

using namespace setup;

namespace {

using Strings = std::vector<std::string>;

constexpr const char* kUserKey = "Software\\Quillfen\\QuillfenSearch\\User";
constexpr const char* kLegacyKey = "Software\\Quillfen1\\User";

// Records what the integrations job asked for.
class TRecordingIntegrations : public ISetupIntegrationCalls {
public:
    void ActivateDeskbar(bool Enable, const std::string& Folder, bool Silent) override
    {
        Add(rt::Format("ActivateDeskbar(%s, %s, %s)",
                       {Enable ? "True" : "False", Folder, Silent ? "True" : "False"}));
    }
    void ApplyFirefoxToolbar(bool Enable, const std::string& Folder) override
    {
        Add(rt::Format("ApplyFirefoxToolbar(%s, %s)", {Enable ? "True" : "False", Folder}));
    }
    void ApplyIEToolbar(bool Enable, const std::string& Folder) override
    {
        Add(rt::Format("ApplyIEToolbar(%s, %s)", {Enable ? "True" : "False", Folder}));
    }
    void RegisterFirefoxConnector(const std::string& Folder) override
    {
        Add("RegisterFirefoxConnector(" + Folder + ")");
    }
    Strings Take()
    {
        std::lock_guard<std::mutex> guard(lock_);
        Strings calls;
        calls.swap(calls_);
        return calls;
    }

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
    }
    std::mutex lock_;
    Strings calls_;
};

std::string Description(TSetupBatchJob& job)
{
    std::string text;
    job.GetDescription(kDirectionForward, text);
    return text;
}

// "description/weight" of every job, in list order.
Strings Describe(TSetupBatchJobList& list)
{
    Strings items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(Description(*list.GetJob(i)) + "/" + std::to_string(list.GetWeight(i)));
    return items;
}

} // namespace

class SetupJobsTest : public TFirstRunFixture {
protected:
    void SetUp() override
    {
        TFirstRunFixture::SetUp();
        integrationCalls_.emplace(SetSetupIntegrationCallsOverride, &integrations_);
        mailClients_.emplace(SetMailClientAnswersOverride, TMailClientAnswers{});
        TBrowserAnswers browsers;
        browsers.InternetExplorerAvailable = true;
        browsers_.emplace(SetBrowserAnswersOverride, browsers);
        // One fixed drive C: for the file scans.
        logicalDrives_.emplace(SetLogicalDrivesHook, [] { return DWORD(1u << 2); });
        driveType_.emplace(SetDriveTypeHook, [](const std::string&) { return UINT(DRIVE_FIXED); });
        InstallerInformation().SetInstallFolder(Folder("Install"));
    }
    std::optional<rt::TScopedSeam<ISetupIntegrationCalls*>> integrationCalls_;
    std::optional<rt::TScopedSeam<std::optional<TBrowserAnswers>>> browsers_;
    void TearDown() override
    {
        integrationCalls_.reset();
        browsers_.reset();
        TFirstRunFixture::TearDown();
    }

    static TInstallerInformation& Info() { return InstallerInformation(); }

    void ScriptPlugins()
    {
        control_.AddPlugin(L"File", L"Files", 1, false);
        control_.AddPlugin(L"IEHistory", L"History", 2, false);
        control_.AddPlugin(L"IEFavorites", L"Favorites", 3, false);
        control_.AddPlugin(L"OutlookMail", L"Outlook", 4, false);
        control_.AddPlugin(L"WAB", L"Address book", 5, false);
    }

    template <class TJob> void RunJob(std::vector<int>* progress = nullptr)
    {
        TJob job;
        if (progress)
            job.OnProgress = [progress](TSetupBatchJob*, int position) {
                progress->push_back(position);
            };
        EXPECT_TRUE(job.Execute());
    }

    // The list run on a thread of its own that initialised COM, as the job page runs it.
    bool RunOnWorker(TSetupBatchJobList& list, TSetupManager& manager)
    {
        bool result = false;
        std::thread worker([&] {
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            {
                TSetupBatchJobRunner runner;
                runner.StopAtFatalError = true;
                result = runner.Run(list, manager);
            }
            CoUninitialize();
        });
        worker.join();
        return result;
    }

    // The calls of one kind, without their interface.
    Strings Named(const std::string& method) const
    {
        Strings found;
        for (const std::string& call : Calls())
            if (call.find("." + method + "(") != std::string::npos ||
                (call.size() >= method.size() + 1 &&
                 call.compare(call.size() - method.size() - 1, std::string::npos, "." + method) ==
                     0))
                found.push_back(call);
        return found;
    }

    TRecordingIntegrations integrations_;
};

TEST_F(SetupJobsTest, FirstTimeListFollowsTheImportChoices)
{
    const std::string prepare = "Preparing configuration.../100";
    const Strings scans = {"Registering default file extensions.../100",
                           "Searching for installed application.../100",
                           "Configuring file sources.../100", "Configuring mail sources.../100"};
    const Strings middle = {"Configuring source monitoring.../100",
                            "Configuring indexing schedules.../100", "Configuring sources.../100",
                            "Installing integration.../100"};
    const std::string clean = "Synchronizing with new configuration.../100";
    const std::string last = "Completing setup.../100";
    const std::string import1x =
        "Importing configuration from previous version... This may take a few minutes./200";
    const std::string importOther = "Importing configuration from another edition.../1";
    config_->GlobalConfig().SetLegacyRegistryKey(kLegacyKey);

    struct TCase {
        bool mvr1x, other, legacyKey;
    };
    for (const TCase c :
         {TCase{false, false, false}, TCase{true, false, true}, TCase{false, true, false},
          TCase{true, true, false}, TCase{false, false, true}}) {
        Info().Choices.ImportMVR1ProfileAllowed = c.mvr1x;
        Info().Choices.ImportOtherEdition = c.other;
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillfen1");
        if (c.legacyKey)
            SetDword(HKEY_CURRENT_USER, kLegacyKey, "LastVersionRun", 1);
        Strings expected{prepare};
        if (c.mvr1x)
            expected.push_back(import1x);
        else if (!c.other)
            expected.insert(expected.end(), scans.begin(), scans.end());
        if (c.other)
            expected.push_back(importOther);
        expected.insert(expected.end(), middle.begin(), middle.end());
        if (c.legacyKey)
            expected.push_back(clean);
        expected.push_back(last);

        TSetupBatchJobList list;
        list.Add(std::make_unique<TSetupJobPostSetupTasks>(), 0);
        BuildFirstTimeSetupJobList(list);
        EXPECT_EQ(Describe(list), expected) << c.mvr1x << c.other << c.legacyKey;
        list.Sort(); // the order keys follow the order of adding
        EXPECT_EQ(Describe(list), expected);
    }

    TSetupBatchJobList list;
    BuildReconfigurationJobList(list);
    EXPECT_EQ(
        Describe(list),
        (Strings{prepare, "Configuring file sources.../100", "Configuring mail sources.../100",
                 "Configuring sources.../100", "Installing integration.../100", last}));
    BuildInitialSetupOperationsJobList(list);
    EXPECT_EQ(Describe(list), Strings{"Preparing configuration, please wait.../100"});
    EXPECT_TRUE(list.GetJob(0)->Rollback());
}

TEST_F(SetupJobsTest, PrepareClearsWhatThePagesDidNotChoose)
{
    struct TCase {
        const char* what;
        bool import, files, mail, useDefault;
        Strings removed;
    };
    const Strings fileCategories = {"File|Document", "File|Music", "File|Picture", "File|Video",
                                    "File"};
    auto with = [&](Strings extra, bool files) {
        Strings all = files ? fileCategories : Strings{};
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    const TCase cases[] = {
        {"an import", true, false, false, false, with({"OutlookMail"}, true)},
        {"defaults taken", false, true, true, true, with({"OutlookMail", "WAB"}, true)},
        {"own folders and mail", false, true, true, false, {}},
        {"own folders, no mail", false, true, false, false, {"OutlookMail", "WAB"}},
        {"no files, own mail", false, false, true, false, with({}, true)},
    };
    for (const TCase& c : cases) {
        control_.Reset();
        ScriptPlugins();
        ForgetCalls();
        Info().Choices.KeepCurrentConfiguration = true;
        Info().Choices.ImportOtherEdition = c.import;
        Info().Choices.IndexFiles = c.files;
        Info().Choices.IndexContactsAndEmails = c.mail;
        Info().Choices.UseDefaultFolderSettings = c.useDefault;
        RunJob<TSetupJobPrepareDefaultConfiguration>();
        Strings removed;
        for (const std::string& call : Named("RemoveCategory"))
            removed.push_back(call.substr(call.find('(') + 1, call.size() - call.find('(') - 2));
        EXPECT_EQ(removed, c.removed) << c.what;
    }
}

TEST_F(SetupJobsTest, FileAndMailScansFollowTheChoices)
{
    struct TCase {
        const char* what;
        bool custom, files, mail, useDefault;
        int included; // -1: no scan; 0: exclusions only; 1: drives indexed
        bool mailScanned;
    };
    const TCase cases[] = {
        {"typical, boxes off", false, false, false, false, 1, true},
        {"custom with defaults", true, true, true, true, 1, true},
        {"custom, files off", true, false, false, true, 0, false},
        {"custom, own folders", true, true, true, false, -1, false},
    };
    for (const TCase& c : cases) {
        control_.Reset();
        ScriptPlugins();
        Info().Choices.KeepCurrentConfiguration = c.custom;
        Info().Choices.IndexFiles = c.files;
        Info().Choices.IndexContactsAndEmails = c.mail;
        Info().Choices.UseDefaultFolderSettings = c.useDefault;
        ForgetCalls();
        RunJob<TSetupJobScanFiles>();
        const Strings added = Named("AddSource");
        const bool drive = std::any_of(added.begin(), added.end(), [](const std::string& call) {
            return call.find("(File, C:\\, True") != std::string::npos;
        });
        EXPECT_EQ(drive, c.included == 1) << c.what;
        EXPECT_EQ(added.empty(), c.included == -1) << c.what;
        EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save") << c.what;

        ForgetCalls();
        RunJob<TSetupJobScanMailFolders>();
        EXPECT_EQ(Named("Save").size(), c.mailScanned ? 1u : 0u) << c.what;
    }
}

TEST_F(SetupJobsTest, MonitoringFollowsAConfiguredOutlook)
{
    for (const bool outlook : {false, true}) {
        control_.Reset();
        ScriptPlugins();
        control_.AddSource(false, L"File", L"C:\\Data\\", true, 1);
        control_.AddSource(false, L"OutlookMail", L"AA\\BB\\", true, 0);
        TMailClientAnswers answers;
        answers.OutlookConfigured = outlook;
        mailClients_.emplace(SetMailClientAnswersOverride, answers);
        RunJob<TSetupJobEnableDefaultSourceMonitoring>();
        Strings expected{"File|C:\\Data\\|1|1"};
        if (outlook)
            expected.push_back("OutlookMail|AA\\BB\\|1|0");
        EXPECT_EQ(MonitoredSources(), expected) << outlook;
    }
}

TEST_F(SetupJobsTest, FirstTimeSourcesPickTheBrowserAndJoinTheCategories)
{
    struct TCase {
        const char* what;
        TBrowserAnswers browsers;
        std::string pair;
        std::string firefoxVersion;
    };
    auto firefox = [](int major, TFirstBrowser first = fbFirefox) {
        TBrowserAnswers answers;
        answers.FirefoxInstalled = true;
        answers.FirefoxVersion = MakeVersionNumber(major, 5, 0, 0);
        answers.FirstAvailable = first;
        return answers;
    };
    TBrowserAnswers mozilla, netscape, ie, none;
    mozilla.MozillaInstalled = true;
    mozilla.FirstAvailable = fbMozilla;
    netscape.NetscapeInstalled = true;
    netscape.FirstAvailable = fbNetscape;
    ie.InternetExplorerAvailable = true;
    const TCase cases[] = {
        {"Internet Explorer", ie, "IE", ""},
        {"Firefox 2", firefox(2), "FireFox", "2.5.0"},
        {"Firefox 3", firefox(3), "Firefox3", "3.5.0"},
        {"Firefox not first", firefox(3, fbMozilla), "IE", ""},
        {"Mozilla", mozilla, "Mozilla", ""},
        {"Netscape", netscape, "Netscape", ""},
        {"none", none, "IE", ""},
    };
    Info().Choices.ExistingUserConfig = false;
    for (const TCase& c : cases) {
        control_.Reset();
        control_.AddSource(false, L"File", L"C:\\A\\", true, 1);
        control_.AddSource(false, L"file", L"C:\\B\\", true, 1);
        control_.AddSource(false, L"File|Music", L"C:\\A\\", true, 1);
        config_->UserConfig().SetLastKnownFirefoxVersion("");
        SetBrowserAnswersOverride(c.browsers);
        ForgetCalls();
        RunJob<TSetupJobFirstTimeSetup>();
        EXPECT_EQ(Named("AddSource"),
                  (Strings{"Sources.AddSource(" + c.pair + "Favorites, , True, 1)",
                           "Sources.AddSource(" + c.pair + "History, , True, 0)"}))
            << c.what;
        EXPECT_EQ(config_->UserConfig().LastKnownFirefoxVersion(), c.firefoxVersion) << c.what;
        const std::string browser = c.pair == "Firefox3" ? "Firefox3" : c.pair;
        Strings categories{"File", "File|Music", c.pair + "Favorites", c.pair + "History"};
        std::sort(categories.begin(), categories.end(),
                  [](const std::string& a, const std::string& b) {
                      return rt::AnsiCompareText(a, b) < 0;
                  });
        std::string joined;
        for (const std::string& category : categories)
            joined += (joined.empty() ? "" : ",") + category;
        EXPECT_EQ(Calls().back(), "INexora.SetIndexedCategories(" + joined + ")") << c.what;
        EXPECT_TRUE(Named("ApplyConfiguration").empty());
    }
}

TEST_F(SetupJobsTest, FirstTimeSourcesRemoveWhatIsNotWanted)
{
    const Strings browsers = {"IEFavorites",      "IEHistory",         "FireFoxFavorites",
                              "FireFoxHistory",   "Firefox3Favorites", "Firefox3History",
                              "MozillaFavorites", "MozillaHistory",    "NetscapeFavorites",
                              "NetscapeHistory"};
    const Strings contacts = {"OutlookContact", "WAB", "ThunderbirdContact"};
    struct TCase {
        const char* what;
        bool existing, browser, mail, import;
        bool removesBrowsers, removesContacts, adds;
    };
    const TCase cases[] = {
        {"existing user, nothing kept", true, false, false, false, true, true, false},
        {"existing user, all kept", true, true, true, false, false, false, false},
        {"new user, no browser", false, false, false, false, true, false, false},
        {"new user importing", false, false, false, true, false, false, false},
    };
    for (const TCase& c : cases) {
        control_.Reset();
        Info().Choices.ExistingUserConfig = c.existing;
        Info().Choices.IndexBrowserData = c.browser;
        Info().Choices.IndexContactsAndEmails = c.mail;
        Info().Choices.ImportMVR1ProfileAllowed = c.import;
        ForgetCalls();
        RunJob<TSetupJobFirstTimeSetup>();
        Strings expected;
        if (c.removesBrowsers)
            for (const std::string& category : browsers)
                expected.push_back("Sources.RemoveCategory(" + category + ")");
        if (c.removesContacts)
            for (const std::string& category : contacts)
                expected.push_back("Sources.RemoveCategory(" + category + ")");
        EXPECT_EQ(Named("RemoveCategory"), expected) << c.what;
        EXPECT_EQ(Named("AddSource").empty(), !c.adds) << c.what;
    }
}

TEST_F(SetupJobsTest, RunningApplicationTakesTheConfigurationFirst)
{
    // The stand-in's running program under the branding's running event; it gives no service
    // event, so the wait ends at once.
    const std::string running = branding_->ApplicationCore()->NexoraRunningEventName();
    SetEnvironmentVariableA("NEXORAAPP_RUNNINGEVENT", running.c_str());
    const std::string program = std::string(NEXORA_STANDINS_BIN) + "\\NexoraAppService.exe";
    std::string command = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION service{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder_.c_str(), &startup, &service));
    SetEnvironmentVariableA("NEXORAAPP_RUNNINGEVENT", nullptr);
    const DWORD start = GetTickCount();
    while (!InstallerEventExists(running) && GetTickCount() - start < 20000)
        Sleep(20);
    EXPECT_TRUE(InstallerEventExists(running));
    control_.AddSource(false, L"File", L"C:\\A\\", true, 1);
    ForgetCalls();
    RunJob<TSetupJobFirstTimeSetup>();
    Strings tail;
    for (const std::string& call : Calls())
        if (call.rfind("INexora.", 0) == 0 || call == "INexoraConfiguration.Save")
            tail.push_back(call);
    EXPECT_EQ(tail, (Strings{"INexora.GetConfiguration", "INexoraConfiguration.Save",
                             "INexora.ApplyConfiguration", "INexoraConfiguration.Save",
                             "INexora.SetIndexedCategories(File,IEFavorites,IEHistory)"}));
    TerminateProcess(service.hProcess, 0);
    WaitForSingleObject(service.hProcess, 5000);
    CloseHandle(service.hThread);
    CloseHandle(service.hProcess);
}

TEST_F(SetupJobsTest, IntegrationsReportTheirProgressAndHonourTheBrandingSwitch)
{
    const std::string folder = Folder("Install") + "\\";
    for (const bool suppressed : {false, true}) {
        UseScratchBranding(std::string("[InstallerConfig]\r\nDoNotInstallToolbarDuringInstall=\"") +
                               (suppressed ? "-1" : "0") + "\"\r\n",
                           false);
        Info().SetIntegrationsInstalled(false);
        Info().Choices.DeskbandOption = true;
        Info().Choices.ToolbarOption = false;
        std::vector<int> progress;
        RunJob<TSetupJobIntegrations>(&progress);
        EXPECT_TRUE(Info().IntegrationsInstalled());
        Strings expected{"ActivateDeskbar(True, " + folder + ", True)"};
        if (!suppressed) {
            expected.push_back("ApplyFirefoxToolbar(False, " + folder + ")");
            expected.push_back("ApplyIEToolbar(False, " + folder + ")");
        }
        expected.push_back("RegisterFirefoxConnector(" + folder + ")");
        EXPECT_EQ(integrations_.Take(), expected) << suppressed;
        EXPECT_EQ(progress,
                  suppressed ? (std::vector<int>{33, 100}) : (std::vector<int>{33, 66, 100}));
    }
}

TEST_F(SetupJobsTest, PostSetupRecordsTheBandTheSearchesAndTheStart)
{
    TIntegrationSettings settings;
    settings.BrandingLoaded = true;
    settings.UserConfigKey = kUserKey;
    const auto integrationSettings = rt::ScopedSeam(SetIntegrationSettingsOverride, settings);
    const std::string runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    WNDCLASSA siteClass = {};
    siteClass.lpfnWndProc = DefWindowProcA;
    siteClass.hInstance = GetModuleHandleA(nullptr);
    siteClass.lpszClassName = "NexoraJobsBandSite";
    RegisterClassA(&siteClass);
    HWND site = CreateWindowExA(0, "NexoraJobsBandSite", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND band = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, site, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(band, nullptr);
    SetDword(HKEY_CURRENT_USER, kUserKey, "UserLoadedDeskband",
             static_cast<DWORD>(reinterpret_cast<LONG_PTR>(band)));

    Info().SetIntegrationsInstalled(false);
    config_->DeskbandConfig().SetDeskbandEnabled(false);
    RunJob<TSetupJobPostSetupTasks>();
    EXPECT_FALSE(config_->DeskbandConfig().DeskbandEnabled()) << "integrations not installed";
    EXPECT_TRUE(config_->UserConfig().AppConfigured());
    EXPECT_TRUE(Info().SaveBuildNumber());
    EXPECT_NE(GetText(HKEY_CURRENT_USER, runKey, TrayLauncherValueName()), "<missing>");
    const int32_t searches = GetSavedSearchManager().Searches().Count();
    EXPECT_GT(searches, 0);

    Info().SetIntegrationsInstalled(true);
    ASSERT_EQ(GetLoadedDeskbandWindow(), band);
    config_->GPOEnabledUserConfig().SetLoadServiceAtStartup(false);
    RunJob<TSetupJobPostSetupTasks>();
    EXPECT_TRUE(config_->DeskbandConfig().DeskbandEnabled());
    EXPECT_EQ(GetSavedSearchManager().Searches().Count(), searches) << "added once";
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, runKey, TrayLauncherValueName()), "<missing>");

    DestroyWindow(band);
    RunJob<TSetupJobPostSetupTasks>();
    EXPECT_FALSE(config_->DeskbandConfig().DeskbandEnabled());
    DestroyWindow(site);
}

TEST_F(SetupJobsTest, InitialOperationsScanWhatWasTicked)
{
    for (const bool files : {false, true}) {
        control_.Reset();
        ScriptPlugins();
        Info().Choices.IndexFiles = files;
        Info().Choices.IndexContactsAndEmails = false;
        ForgetCalls();
        std::vector<int> progress;
        RunJob<TSetupJobInitialSetupOperations>(&progress);
        EXPECT_EQ(progress, (std::vector<int>{50, 100}));
        EXPECT_EQ(Named("AddSource").empty(), !files);
        EXPECT_EQ(Calls().back(), "INexoraConfiguration.Save");
    }
}

class SetupJobsRunTest : public SetupJobsTest {
protected:
    // The whole list on a worker; the configuration changes and the integration calls.
    Strings RunFirstTimeList(bool expectSuccess = true, bool reconfiguration = false)
    {
        ScriptPlugins();
        ForgetCalls();
        TSetupBatchJobList list;
        if (reconfiguration)
            BuildReconfigurationJobList(list);
        else
            BuildFirstTimeSetupJobList(list);
        TSetupManager manager;
        EXPECT_EQ(RunOnWorker(list, manager), expectSuccess);
        errors_.clear();
        for (int i = 0; i < manager.Errors.GetCount(); ++i) {
            const TSetupBatchJobError& error = manager.Errors.GetError(i);
            errors_.push_back(std::to_string(error.Severity()) + "|" + error.Description + "|" +
                              error.ExceptionMessage);
        }
        Strings changes;
        for (const std::string& call : Calls())
            for (const char* method : {".AddSource(", ".RemoveSource(", ".RemoveCategory(",
                                       ".Clear", ".SetSchedule(", ".AddExtension(", ".Save",
                                       ".SetIndexedCategories(", ".ApplyConfiguration", ".Reload"})
                if (call.find(method) != std::string::npos) {
                    changes.push_back(call);
                    break;
                }
        for (const std::string& call : integrations_.Take())
            changes.push_back(call);
        return changes;
    }
    // The record with the machine's folders named, and each run of extension registrations
    // counted.
    Strings Pinned(const Strings& changes)
    {
        char windows[MAX_PATH] = {}, temp[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        GetTempPathA(MAX_PATH, temp);
        const std::pair<std::string, std::string> names[] = {
            {Folder("Install") + "\\", "<install>\\"},
            {rt::IncludeTrailingBackslash(rt::AnsiLowerCase(windows)), "<windows>\\"},
            {rt::IncludeTrailingBackslash(temp), "<temp>\\"}};
        Strings pinned;
        int extensions = 0;
        for (const std::string& change : changes) {
            if (change.find("AddExtension(") != std::string::npos) {
                ++extensions;
                continue;
            }
            if (extensions > 0)
                pinned.push_back(std::to_string(extensions) + " extensions");
            extensions = 0;
            std::string text = change;
            for (const auto& [path, name] : names) {
                const size_t at = rt::AnsiLowerCase(text).find(rt::AnsiLowerCase(path));
                if (at != std::string::npos)
                    text.replace(at, path.size(), name);
            }
            pinned.push_back(text);
        }
        if (extensions > 0)
            pinned.push_back(std::to_string(extensions) + " extensions");
        return pinned;
    }
    Strings errors_;
};

namespace {

const Strings kPrepareAll = {"Sources.RemoveCategory(File|Document)",
                             "Sources.RemoveCategory(File|Music)",
                             "Sources.RemoveCategory(File|Picture)",
                             "Sources.RemoveCategory(File|Video)", "Sources.RemoveCategory(File)"};
const Strings kDriveScan = {"Sources.AddSource(File, C:\\, True, 1)",
                            "Sources.AddSource(File|Document, C:\\, True, 1)",
                            "Sources.AddSource(File|Music, C:\\, True, 1)",
                            "Sources.AddSource(File|Picture, C:\\, True, 1)",
                            "Sources.AddSource(File|Video, C:\\, True, 1)",
                            "Sources.AddSource(File, <windows>\\, False, 1)",
                            "Sources.AddSource(File, <temp>\\, False, 1)"};
const Strings kSchedules = {"MonitoredSources.RemoveCategory(OutlookMail)",
                            "MonitoredSources.RemoveCategory(OutlookContact)",
                            "IRefreshSchedules.Clear",
                            "IRefreshSchedules.SetSchedule(File, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(File|Document, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(File|Music, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(File|Picture, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(File|Video, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(IEHistory, 1, Empty)",
                            "IRefreshSchedules.SetSchedule(IEFavorites, 1, Empty)",
                            "IRefreshSchedules.SetSchedule(OutlookMail, 4, Empty)",
                            "IRefreshSchedules.SetSchedule(WAB, 1, Empty)"};
const Strings kBrowserRemovals = {
    "Sources.RemoveCategory(IEFavorites)",       "Sources.RemoveCategory(IEHistory)",
    "Sources.RemoveCategory(FireFoxFavorites)",  "Sources.RemoveCategory(FireFoxHistory)",
    "Sources.RemoveCategory(Firefox3Favorites)", "Sources.RemoveCategory(Firefox3History)",
    "Sources.RemoveCategory(MozillaFavorites)",  "Sources.RemoveCategory(MozillaHistory)",
    "Sources.RemoveCategory(NetscapeFavorites)", "Sources.RemoveCategory(NetscapeHistory)"};
// The integrations with the deskband choice, which a typical configuration takes from the
// deskband's setting (on by default).
Strings Integrations(bool deskband)
{
    return {std::string("ActivateDeskbar(") + (deskband ? "True" : "False") +
                ", <install>\\, True)",
            "ApplyFirefoxToolbar(False, <install>\\)", "ApplyIEToolbar(False, <install>\\)",
            "RegisterFirefoxConnector(<install>\\)"};
}

Strings Join(std::initializer_list<Strings> parts)
{
    Strings all;
    for (const Strings& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

// The record of each whole run: what each job changed, in order; registrations of extensions
// counted per run of them (the built-in lists), the machine's folders named.
TEST_F(SetupJobsRunTest, TypicalConfiguration)
{
    Info().Choices.KeepCurrentConfiguration = false;
    const Strings record = Pinned(RunFirstTimeList());
    EXPECT_EQ(errors_, Strings{});
    const Strings monitored = {"MonitoredSources.AddSource(File, C:\\, True, 1)",
                               "MonitoredSources.AddSource(File, <windows>\\, False, 1)",
                               "MonitoredSources.AddSource(File, <temp>\\, False, 1)",
                               "MonitoredSources.AddSource(File, C:\\, True, 1)",
                               "MonitoredSources.AddSource(File, C:\\, True, 1)",
                               "MonitoredSources.AddSource(File, C:\\, True, 1)",
                               "MonitoredSources.AddSource(File, C:\\, True, 1)"};
    EXPECT_EQ(record,
              Join({kPrepareAll,
                    {"Sources.RemoveCategory(OutlookMail)", "Sources.RemoveCategory(WAB)",
                     "68 extensions", "INexoraConfiguration.Save", "70 extensions",
                     "INexoraConfiguration.Save"},
                    kDriveScan,
                    {"INexoraConfiguration.Save", "INexoraConfiguration.Save"},
                    monitored,
                    kSchedules,
                    {"Sources.AddSource(IEFavorites, , True, 1)",
                     "Sources.AddSource(IEHistory, , True, 0)", "INexoraConfiguration.Save",
                     "INexora.SetIndexedCategories(File,File|Document,File|Music,File|Picture,"
                     "File|Video,IEFavorites,IEHistory)"},
                    Integrations(true)}));
    EXPECT_TRUE(config_->UserConfig().AppConfigured());
    EXPECT_TRUE(Info().SaveBuildNumber());
}

TEST_F(SetupJobsRunTest, CustomConfigurationWithOwnFolders)
{
    Info().Choices.KeepCurrentConfiguration = true;
    Info().Choices.UseDefaultFolderSettings = false;
    Info().Choices.IndexContactsAndEmails = false;
    Info().Choices.IndexBrowserData = false;
    control_.AddSource(false, L"File", L"D:\\Mine\\", true, 1);
    const Strings record = Pinned(RunFirstTimeList());
    EXPECT_EQ(errors_, Strings{});
    // The own folders stay, no drive scan, no mail scan, the browser sources go.
    EXPECT_EQ(record, Join({{"Sources.RemoveCategory(OutlookMail)", "Sources.RemoveCategory(WAB)",
                             "68 extensions", "INexoraConfiguration.Save", "70 extensions",
                             "INexoraConfiguration.Save", "INexoraConfiguration.Save",
                             "MonitoredSources.AddSource(File, D:\\Mine\\, True, 1)"},
                            kSchedules,
                            kBrowserRemovals,
                            {"INexoraConfiguration.Save", "INexora.SetIndexedCategories(File)"},
                            Integrations(false)}));
    EXPECT_EQ(Sources(), Strings{"File|D:\\Mine\\|1|1"});
}

TEST_F(SetupJobsRunTest, ImportOfA1xConfiguration)
{
    config_->GlobalConfig().SetLegacyRegistryKey(kLegacyKey);
    config_->GlobalConfig().SetLegacyLastVersionInstalled(700);
    SetDword(HKEY_CURRENT_USER, kLegacyKey, "AppConfigured", 1);
    SetDword(HKEY_CURRENT_USER, kLegacyKey, "LastVersionRun", 761);
    SetBytes(HKEY_CURRENT_USER, kLegacyKey, "IndexLocalFolders", "C:\\Old\\008\r\n");
    SetText(HKEY_CURRENT_USER, kLegacyKey, "VideoFileExtensionList", ".vid");
    Info().Choices.KeepCurrentConfiguration = true;
    Info().Choices.ImportMVR1ProfileAllowed = true;
    const Strings record = Pinned(RunFirstTimeList());
    EXPECT_EQ(errors_, Strings{});
    // No scans and no browser pair: the 1.x sources, then the full extension lists.
    EXPECT_EQ(
        record,
        Join({kPrepareAll,
              {"Sources.RemoveCategory(OutlookMail)", "Sources.AddSource(File, C:\\Old\\, True, 1)",
               "Sources.AddSource(File|Document, C:\\Old\\, True, 1)", "1 extensions",
               "Sources.AddSource(WAB, , True, 1)", "Sources.AddSource(IEFavorites, , True, 1)",
               "Sources.AddSource(IEHistory, , False, 1)",
               "Sources.AddSource(FireFoxFavorites, , False, 1)",
               "Sources.AddSource(FireFoxHistory, , False, 1)",
               "Sources.AddSource(MozillaFavorites, , False, 1)",
               "Sources.AddSource(MozillaHistory, , False, 1)",
               "Sources.AddSource(NetscapeFavorites, , False, 1)",
               "Sources.AddSource(NetscapeHistory, , False, 1)", "INexoraConfiguration.Save",
               "139 extensions", "INexoraConfiguration.Save",
               "MonitoredSources.AddSource(File, C:\\Old\\, True, 1)",
               "MonitoredSources.AddSource(File, C:\\Old\\, True, 1)"},
              kSchedules,
              {"INexoraConfiguration.Save",
               "INexora.SetIndexedCategories(File,File|Document,FireFoxFavorites,"
               "FireFoxHistory,IEFavorites,IEHistory,MozillaFavorites,MozillaHistory,"
               "NetscapeFavorites,NetscapeHistory,WAB)"},
              Integrations(false)}));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kLegacyKey)) << "the 1.x profile is cleaned";
}

TEST_F(SetupJobsRunTest, ReconfigurationOfAnExistingUser)
{
    Info().Choices.ExistingUserConfig = true;
    Info().Choices.KeepCurrentConfiguration = true;
    Info().Choices.IndexBrowserData = false;
    const Strings record = Pinned(RunFirstTimeList(true, true));
    EXPECT_EQ(errors_, Strings{});
    EXPECT_EQ(record, Join({kPrepareAll,
                            {"Sources.RemoveCategory(OutlookMail)", "Sources.RemoveCategory(WAB)"},
                            kDriveScan,
                            {"INexoraConfiguration.Save", "INexoraConfiguration.Save"},
                            kBrowserRemovals,
                            {"INexoraConfiguration.Save",
                             "INexora.SetIndexedCategories(File,File|Document,File|Music,"
                             "File|Picture,File|Video)"},
                            Integrations(false)}));
}

TEST_F(SetupJobsRunTest, AFailingConfigurationCallIsTheJobsFatalError)
{
    Info().Choices.KeepCurrentConfiguration = false;
    // A clean run tells which call adds the first drive; the next run makes that call fail.
    RunFirstTimeList();
    const Strings calls = Calls();
    const auto drive =
        std::find(calls.begin(), calls.end(), "Sources.AddSource(File, C:\\, True, 1)");
    ASSERT_NE(drive, calls.end());
    control_.Reset();
    FreeInstallerInformation();
    InstallerInformation().SetInstallFolder(Folder("Install"));
    Info().Choices.KeepCurrentConfiguration = false;
    config_->UserConfig().SetAppConfigured(false);
    ForgetCalls();
    control_.FailCall(static_cast<LONG>(drive - calls.begin()) + 1, E_ACCESSDENIED);
    RunFirstTimeList(false);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].substr(0, 2), "2|");
    EXPECT_NE(errors_[0].find("Current operation: Configuring file sources..."), std::string::npos)
        << errors_[0];
    const Strings after = Calls();
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.back().find("-> failed 0x80070005"), std::string::npos) << after.back();
    EXPECT_EQ(config_->UserConfig().AppConfigured(), false) << "the run stopped there";
}

}  // namespace setupjobs_test
