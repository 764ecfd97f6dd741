// The first-time setup jobs against the stand-in application: the two lists, the steps of each
// job over the setup's choices, and whole lists run on a worker thread through the runner.
#include "tests/setup/firstrunfixture.h"

#include "config/brandingconfig.h"
#include "installer/installerevents.h"
#include "installer/setupmanager.h"
#include "setup/setupjobs.h"

#include <algorithm>
#include <mutex>
#include <thread>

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
        SetSetupIntegrationCallsOverride(&integrations_);
        SetMailClientAnswersOverride(TMailClientAnswers{});
        TBrowserAnswers browsers;
        browsers.InternetExplorerAvailable = true;
        SetBrowserAnswersOverride(browsers);
        // One fixed drive C: for the file scans.
        SetLogicalDrivesHook([] { return DWORD(1u << 2); });
        SetDriveTypeHook([](const std::string&) { return UINT(DRIVE_FIXED); });
        InstallerInformation().SetInstallFolder(Folder("Install"));
    }
    void TearDown() override
    {
        SetSetupIntegrationCallsOverride(nullptr);
        SetBrowserAnswersOverride(std::nullopt);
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
        Info().ImportMVR1ProfileAllowed = c.mvr1x;
        Info().ImportOtherEdition = c.other;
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
        Info().KeepCurrentConfiguration = true;
        Info().ImportOtherEdition = c.import;
        Info().IndexFiles = c.files;
        Info().IndexContactsAndEmails = c.mail;
        Info().UseDefaultFolderSettings = c.useDefault;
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
        Info().KeepCurrentConfiguration = c.custom;
        Info().IndexFiles = c.files;
        Info().IndexContactsAndEmails = c.mail;
        Info().UseDefaultFolderSettings = c.useDefault;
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
        SetMailClientAnswersOverride(answers);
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
    Info().ExistingUserConfig = false;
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
        Info().ExistingUserConfig = c.existing;
        Info().IndexBrowserData = c.browser;
        Info().IndexContactsAndEmails = c.mail;
        Info().ImportMVR1ProfileAllowed = c.import;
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
    const std::string running = branding_->ApplicationCore()->NexoraRunningEventName();
    const std::string service = branding_->ApplicationCore()->NexoraServiceEventName();
    rt::TKernelHandle runningEvent(CreateEventA(nullptr, TRUE, FALSE, running.c_str()));
    rt::TKernelHandle serviceEvent(CreateEventA(nullptr, TRUE, TRUE, service.c_str()));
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
}

TEST_F(SetupJobsTest, IntegrationsReportTheirProgressAndHonourTheBrandingSwitch)
{
    const std::string folder = Folder("Install") + "\\";
    for (const bool suppressed : {false, true}) {
        UseScratchBranding(std::string("[InstallerConfig]\r\nDoNotInstallToolbarDuringInstall=\"") +
                               (suppressed ? "-1" : "0") + "\"\r\n",
                           false);
        Info().IntegrationsInstalled = false;
        Info().DeskbandOption = true;
        Info().ToolbarOption = false;
        std::vector<int> progress;
        RunJob<TSetupJobIntegrations>(&progress);
        EXPECT_TRUE(Info().IntegrationsInstalled);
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
    SetIntegrationSettingsOverride(settings);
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

    Info().IntegrationsInstalled = false;
    config_->DeskbandConfig().SetDeskbandEnabled(false);
    RunJob<TSetupJobPostSetupTasks>();
    EXPECT_FALSE(config_->DeskbandConfig().DeskbandEnabled()) << "integrations not installed";
    EXPECT_TRUE(config_->UserConfig().AppConfigured());
    EXPECT_TRUE(Info().SaveBuildNumber);
    EXPECT_NE(GetText(HKEY_CURRENT_USER, runKey, TrayLauncherValueName()), "<missing>");
    const int32_t searches = GetSavedSearchManager().Searches().Count();
    EXPECT_GT(searches, 0);

    Info().IntegrationsInstalled = true;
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
    SetIntegrationSettingsOverride(std::nullopt);
}

TEST_F(SetupJobsTest, InitialOperationsScanWhatWasTicked)
{
    for (const bool files : {false, true}) {
        control_.Reset();
        ScriptPlugins();
        Info().IndexFiles = files;
        Info().IndexContactsAndEmails = false;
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
    Strings RunFirstTimeList(bool expectSuccess = true)
    {
        ScriptPlugins();
        ForgetCalls();
        TSetupBatchJobList list;
        BuildFirstTimeSetupJobList(list);
        TSetupManager manager;
        EXPECT_EQ(RunOnWorker(list, manager), expectSuccess);
        errors_.clear();
        for (int i = 0; i < manager.Errors.GetCount(); ++i) {
            const TSetupBatchJobError& error = manager.Errors.GetError(i);
            errors_.push_back(std::to_string(error.Severity()) + "|" + error.Description + "|" +
                              error.ExceptionMessage);
        }
        Strings changes = Changes();
        for (const std::string& call : integrations_.Take())
            changes.push_back(call);
        return changes;
    }
    Strings errors_;
};

TEST_F(SetupJobsRunTest, TypicalConfiguration)
{
    Info().KeepCurrentConfiguration = false;
    const Strings changes = RunFirstTimeList();
    EXPECT_EQ(errors_, Strings{});
    ASSERT_FALSE(changes.empty());
    // Prepared, scanned and saved by each job, then the browser pair and the integrations.
    EXPECT_EQ(changes.front(), "Sources.RemoveCategory(File|Document)");
    for (const char* expected :
         {"Sources.AddSource(File, C:\\, True, 1)", "Sources.AddSource(IEFavorites, , True, 1)",
          "Sources.AddSource(IEHistory, , True, 0)",
          "MonitoredSources.AddSource(File, C:\\, True, 1)"})
        EXPECT_NE(std::find(changes.begin(), changes.end(), expected), changes.end()) << expected;
    const std::string folder = Folder("Install") + "\\";
    EXPECT_EQ(Strings(changes.end() - 4, changes.end()),
              (Strings{std::string("ActivateDeskbar(") +
                           (Info().DeskbandOption ? "True" : "False") + ", " + folder + ", True)",
                       "ApplyFirefoxToolbar(False, " + folder + ")",
                       "ApplyIEToolbar(False, " + folder + ")",
                       "RegisterFirefoxConnector(" + folder + ")"}));
    EXPECT_TRUE(config_->UserConfig().AppConfigured());
    EXPECT_TRUE(Info().SaveBuildNumber);
}

TEST_F(SetupJobsRunTest, CustomConfigurationWithOwnFolders)
{
    Info().KeepCurrentConfiguration = true;
    Info().UseDefaultFolderSettings = false;
    Info().IndexBrowserData = false;
    control_.AddSource(false, L"File", L"D:\\Mine\\", true, 1);
    const Strings changes = RunFirstTimeList();
    EXPECT_EQ(errors_, Strings{});
    for (const std::string& change : changes) {
        EXPECT_EQ(change.find("RemoveCategory(File"), std::string::npos) << "own folders kept";
        EXPECT_EQ(change.find("AddSource(File, C:\\"), std::string::npos) << "no drive scan";
    }
    EXPECT_NE(std::find(changes.begin(), changes.end(), "Sources.RemoveCategory(IEFavorites)"),
              changes.end());
    EXPECT_EQ(Sources().front(), "File|D:\\Mine\\|1|1");
}

TEST_F(SetupJobsRunTest, ImportOfA1xConfiguration)
{
    config_->GlobalConfig().SetLegacyRegistryKey(kLegacyKey);
    config_->GlobalConfig().SetLegacyLastVersionInstalled(700);
    SetDword(HKEY_CURRENT_USER, kLegacyKey, "AppConfigured", 1);
    SetDword(HKEY_CURRENT_USER, kLegacyKey, "LastVersionRun", 761);
    SetText(HKEY_CURRENT_USER, kLegacyKey, "IndexLocalFolders", "C:\\Old\\008");
    SetText(HKEY_CURRENT_USER, kLegacyKey, "VideoFileExtensionList", ".vid");
    Info().KeepCurrentConfiguration = true;
    Info().ImportMVR1ProfileAllowed = true;
    const Strings changes = RunFirstTimeList();
    EXPECT_EQ(errors_, Strings{});
    for (const char* expected :
         {"Sources.AddSource(File, C:\\Old\\, True, 1)",
          "Sources.AddSource(File|Document, C:\\Old\\, True, 1)", "AddExtension(.vid, Video)"})
        EXPECT_NE(std::find_if(
                      changes.begin(), changes.end(),
                      [&](const std::string& c) { return c.find(expected) != std::string::npos; }),
                  changes.end())
            << expected;
    // The import adds the browser sources as 1.x had them (history off, flags 1), never the pair.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "Sources.AddSource(IEHistory, , True, 0)"),
              0)
        << "no browser pair after an import";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kLegacyKey)) << "the 1.x profile is cleaned";
}

TEST_F(SetupJobsRunTest, AFailingConfigurationCallIsTheJobsFatalError)
{
    Info().KeepCurrentConfiguration = false;
    ScriptPlugins();
    // Fails a call of the extension job, the second in the list.
    control_.FailCall(40, E_ACCESSDENIED);
    const Strings changes = RunFirstTimeList(false);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].substr(0, 2), "2|");
    EXPECT_TRUE(integrations_.Take().empty()) << "the run stopped at the fatal error";
}
