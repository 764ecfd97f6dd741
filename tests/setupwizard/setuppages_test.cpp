// The first-run configuration pages: the choices they write into the run record and the pages
// they switch on and off.
#include "tests/setupwizard/setuppagestest.h"

#include "installer/legacy/brandingdocumenter.h"
#include "runtime/core/seam.h"
#include "setup/integration/toolbarbridge.h"
#include "tests/testpaths.h"

#include <sstream>

namespace setuppages_test {

using namespace forms;

namespace {

// The installer program initialises COM for its main thread at its start (the mail-store thread
// list's step) and the wizard runs on that thread: every test of this program runs with COM there.
class TMainThreadCom : public ::testing::Environment {
public:
    void SetUp() override { initialized_ = SUCCEEDED(CoInitialize(nullptr)); }
    void TearDown() override
    {
        if (initialized_)
            CoUninitialize();
    }

private:
    bool initialized_ = false;
};

[[maybe_unused]] ::testing::Environment* const mainThreadCom =
    ::testing::AddGlobalTestEnvironment(new TMainThreadCom);

using SetupPagesTest = SetupPagesFixture;

// ---- install type ------------------------------------------------------------------------------

TEST_F(SetupPagesTest, TheInstallTypeSwitchesThePagesThatFollow)
{
    struct TCase {
        const char* name;
        bool custom;
        bool import; // the import choice shown and checked
        // indexing, initial operations, folders, e-mail folders, integration
        const char* flags;
        bool keep;
    };
    const TCase cases[] = {
        {"typical", false, false, "00000", false},
        {"custom", true, false, "11111", true},
        {"import", false, true, "00001", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetupFlow();
        auto page = Make<TSetupInstallTypePageFrm>();
        if (c.import) {
            page->ImportMVR1xSettingsRB->SetEnabled(true);
            page->ImportMVR1xSettingsRB->SetChecked(true);
        } else {
            (c.custom ? page->CustomInstallRB : page->FullInstallRB)->SetChecked(true);
        }
        page->UpdateChoices();
        EXPECT_EQ(Flags().substr(1, 5), c.flags);
        // The choice decides no other page.
        EXPECT_EQ(Flags().substr(6), "110");
        EXPECT_EQ(Run().Choices.KeepCurrentConfiguration, c.keep);
        EXPECT_EQ(Run().Choices.ImportMVR1ProfileAllowed, c.import);
        EXPECT_FALSE(Run().Choices.ImportOtherEdition);
    }
}

TEST_F(SetupPagesTest, TheImportChoiceShowsForAConfiguredPreviousVersion)
{
    SetupFlow();
    auto page = Make<TSetupInstallTypePageFrm>();
    EXPECT_FALSE(page->ImportMVR1xSettingsRB->Visible());
    EXPECT_FALSE(page->ImportMVR1xSettingsRB->Enabled());
    page->PreparePage();
    // The sample package names no product group to import from and no 1.x user has configured.
    EXPECT_FALSE(page->ImportMVR1xSettingsRB->Visible());
    EXPECT_FALSE(page->ImportMVR1xSettingsRB->Checked());
    EXPECT_TRUE(page->FullInstallRB->Checked());
    EXPECT_EQ(Flags().substr(1, 5), "00000");
    EXPECT_EQ(page->RecommendedLbl->Left(),
              page->FullInstallRB->Left() + page->FullInstallRB->Width() + 10);

    // A 1.x user who configured the previous version.
    TearDown();
    SetUp();
    SetupFlow();
    const std::string userKey = "Software\\Quillfen\\Legacy\\User";
    InstallerAppConfig().GlobalConfig().SetLegacyRegistryKey(userKey);
    for (const char* name : {"AppConfigured", "LastVersionRun"})
        SetDword(HKEY_CURRENT_USER, userKey, name, 1);
    page = Make<TSetupInstallTypePageFrm>();
    page->PreparePage();
    EXPECT_TRUE(page->ImportMVR1xSettingsRB->Visible());
    EXPECT_TRUE(page->ImportMVR1xSettingsRB->Checked());
    EXPECT_TRUE(page->ImportMVR1xSettingsInfoLbl->Visible());
    EXPECT_TRUE(Run().Choices.ImportMVR1ProfileAllowed);
    EXPECT_TRUE(Run().Choices.KeepCurrentConfiguration);
    EXPECT_TRUE(manager->IsPageEnabled(SetupPageClass<TSetupIntegrationSettingsPageFrm>()));
}

TEST_F(SetupPagesTest, AConfiguredEditionOfTheImportGroupIsOfferedForImport)
{
    UseBrandingWithSetting("ApplicationCore.ini", "ImportSettingsFromProductGroup", "desktop");
    const std::string global = "SOFTWARE\\Other\\Delta\\Global";
    const std::string user = "Software\\Other\\Delta\\User";
    const std::string documentation = std::string(kBrandingDocumentationKey) + "\\Delta";
    SetText(HKEY_LOCAL_MACHINE, documentation, "GlobalConfigRegKey", global);
    SetText(HKEY_LOCAL_MACHINE, documentation, "UserConfigRegKey", user);
    SetText(HKEY_LOCAL_MACHINE, global, "ProductGroup", "Desktop");
    SetText(HKEY_LOCAL_MACHINE, global, "BrandEditionName", "Delta Edition");
    SetText(HKEY_LOCAL_MACHINE, global, "RootFolder", "C:\\Delta");
    SetDword(HKEY_CURRENT_USER, user, "AppConfigured", 1);
    SetDword(HKEY_CURRENT_USER, user, "LastVersionRun", 5);
    SetupFlow();
    auto page = Make<TSetupInstallTypePageFrm>();
    page->PreparePage();
    EXPECT_TRUE(page->OtherEditionFound);
    EXPECT_EQ(page->OtherEditionID, "Delta");
    EXPECT_TRUE(page->ImportMVR1xSettingsRB->Visible());
    EXPECT_TRUE(page->ImportMVR1xSettingsRB->Checked());
    EXPECT_EQ(page->ImportMVR1xSettingsInfoLbl->Caption(),
              "Import indexing settings from Delta Edition");
    EXPECT_TRUE(Run().Choices.ImportOtherEdition);
    EXPECT_FALSE(Run().Choices.ImportMVR1ProfileAllowed);
    EXPECT_TRUE(Run().Choices.KeepCurrentConfiguration);
    EXPECT_EQ(Flags().substr(1, 5), "00001");
    // Leaving takes the edition for the import and for its removal at the end.
    EXPECT_TRUE(page->CanLeavePage(manager.get()));
    EXPECT_EQ(Run().Choices.OtherEditionId, "Delta");
    EXPECT_EQ(Run().Choices.OtherEditionName, "Delta Edition");
    EXPECT_TRUE(Run().Choices.ImportOtherEdition);
    // Choosing typical afterwards imports nothing.
    page->FullInstallRB->SetChecked(true);
    EXPECT_FALSE(Run().Choices.ImportOtherEdition);
    EXPECT_FALSE(Run().Choices.KeepCurrentConfiguration);
}

TEST_F(SetupPagesTest, LeavingTheInstallTypePage)
{
    // An edition that vanished after it was chosen: nothing is imported, the configuration is a
    // typical one and the wizard can no longer be cancelled.
    SetupFlow();
    Start();
    auto* page = dynamic_cast<TSetupInstallTypePageFrm*>(wizard->CurrentPage);
    ASSERT_NE(page, nullptr);
    page->OtherEditionFound = true;
    page->ImportMVR1xSettingsRB->SetEnabled(true);
    page->ImportMVR1xSettingsRB->SetChecked(true);
    EXPECT_TRUE(Run().Choices.ImportOtherEdition);
    EXPECT_TRUE(manager->IsPageEnabled(SetupPageClass<TSetupIntegrationSettingsPageFrm>()));
    EXPECT_TRUE(wizard->CancelBtn->Enabled());
    EXPECT_TRUE(page->CanLeavePage(manager.get()));
    EXPECT_FALSE(Run().Choices.ImportOtherEdition);
    EXPECT_FALSE(Run().Choices.KeepCurrentConfiguration);
    EXPECT_FALSE(manager->IsPageEnabled(SetupPageClass<TSetupIntegrationSettingsPageFrm>()));
    EXPECT_FALSE(wizard->CancelBtn->Enabled());

    // A custom choice keeps Cancel.
    TearDown();
    SetUp();
    SetupFlow();
    Start();
    page = dynamic_cast<TSetupInstallTypePageFrm*>(wizard->CurrentPage);
    page->CustomInstallRB->SetChecked(true);
    wizard->NextBtnClick();
    EXPECT_NE(dynamic_cast<TSetupIndexingSettingsPageFrm*>(wizard->CurrentPage), nullptr);
    EXPECT_TRUE(wizard->CancelBtn->Enabled());
    wizard->FormHide();
}

TEST_F(SetupPagesTest, InstallModeLocksBackOnTheInstallTypePageUntilItIsLeft)
{
    for (bool policy : {false, true}) {
        SCOPED_TRACE(policy);
        TearDown();
        SetUp();
        Run().SetInstallerState(isInstall);
        Run().Choices.PolicyDefaultConfig = policy;
        Add<TPage<1>>();
        SetupFlow();
        Start();
        wizard->NextBtnClick();
        auto* page = dynamic_cast<TSetupInstallTypePageFrm*>(wizard->CurrentPage);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(wizard->BackLockCount, policy ? 0 : 1);
        page->CustomInstallRB->SetChecked(true);
        wizard->NextBtnClick();
        ASSERT_NE(dynamic_cast<TSetupIndexingSettingsPageFrm*>(wizard->CurrentPage), nullptr);
        EXPECT_EQ(wizard->BackLockCount, 0);
        wizard->FormHide();
    }
}

// ---- indexing settings -------------------------------------------------------------------------

TEST_F(SetupPagesTest, TheIndexingBoxesDecideTheFolderPages)
{
    struct TCase {
        bool existing, files, mail, favorites, defaults;
        // initial operations, folders, e-mail folders
        const char* pages;
        bool defaultsEnabled;
        bool defaultsChecked;
    };
    const TCase cases[] = {
        {false, true, true, false, true, "000", true, true},
        {false, true, true, true, false, "111", true, false},
        {false, true, false, false, false, "110", true, false},
        {false, false, true, false, false, "101", true, false},
        // Nothing to index from files or mail: nothing to set up, the defaults box is off.
        {false, false, false, true, false, "000", false, false},
        {false, false, false, false, true, "000", false, true},
        // An existing user: no initial operations, the folder pages follow the boxes and the
        // defaults box is unchecked and disabled.
        {true, true, true, false, true, "011", false, false},
        {true, true, false, true, false, "010", false, false},
        {true, false, true, false, false, "001", false, false},
        {true, false, false, false, false, "000", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.existing << c.files << c.mail << c.favorites << c.defaults);
        TearDown();
        SetUp();
        SetupFlow();
        Run().Choices.ExistingUserConfig = c.existing;
        auto page = Make<TSetupIndexingSettingsPageFrm>();
        page->MyFilesChk->SetChecked(c.files);
        page->MyContactsEmailsChk->SetChecked(c.mail);
        page->MyFavoritesChk->SetChecked(c.favorites);
        page->UseDefaultSettingsChk->SetChecked(c.defaults);
        page->UpdatePages();
        EXPECT_EQ(Flags().substr(2, 3), c.pages);
        EXPECT_EQ(page->UseDefaultSettingsChk->Enabled(), c.defaultsEnabled);
        EXPECT_EQ(page->UseDefaultSettingsChk->Checked(), c.defaultsChecked);
        EXPECT_EQ(Run().Choices.IndexFiles, c.files);
        EXPECT_EQ(Run().Choices.IndexContactsAndEmails, c.mail);
        EXPECT_EQ(Run().Choices.IndexBrowserData, c.favorites);
        EXPECT_EQ(Run().Choices.IndexBrowserGroup3, c.favorites);
        EXPECT_EQ(Run().Choices.UseDefaultFolderSettings, c.defaultsChecked);
    }
}

TEST_F(SetupPagesTest, OnceTheInitialOperationsHaveRunTheirPageStaysOff)
{
    SetupFlow();
    auto page = Make<TSetupIndexingSettingsPageFrm>();
    page->UseDefaultSettingsChk->SetChecked(false);
    EXPECT_TRUE(manager->IsPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>()));
    EXPECT_TRUE(page->CanLeavePage(manager.get()));
    EXPECT_TRUE(page->InitialOperationsPassed);
    // Back on the page, any change of the boxes leaves it off; the folder pages still follow.
    page->MyFilesChk->SetChecked(false);
    page->MyFilesChk->SetChecked(true);
    page->UseDefaultSettingsChk->SetChecked(true);
    page->UseDefaultSettingsChk->SetChecked(false);
    EXPECT_FALSE(manager->IsPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>()));
    EXPECT_EQ(Flags().substr(2, 3), "011");

    // Left while the page was off: nothing has run, so a later change enables it.
    TearDown();
    SetUp();
    SetupFlow();
    page = Make<TSetupIndexingSettingsPageFrm>();
    page->UpdatePages();
    EXPECT_TRUE(page->CanLeavePage(manager.get()));
    EXPECT_FALSE(page->InitialOperationsPassed);
    page->UseDefaultSettingsChk->SetChecked(false);
    EXPECT_TRUE(manager->IsPageEnabled(SetupPageClass<TSetupInitialOperationsPageFrm>()));
}

TEST_F(SetupPagesTest, TheIndexingPageLoadsTheSetupDefaults)
{
    SetupFlow();
    auto page = Make<TSetupIndexingSettingsPageFrm>();
    page->LoadSettings();
    EXPECT_EQ(page->MyContactsEmailsChk->Enabled(), setup::IsAnyMailClientAvailable());
    EXPECT_EQ(page->MyFilesChk->Checked(), setup::IsFileGroupSelected());
    EXPECT_TRUE(page->MyFilesChk->Enabled());
    EXPECT_EQ(Run().Choices.IndexFiles, page->MyFilesChk->Checked());

    // The folder settings fixed by policy: the files box cannot be changed.
    TearDown();
    SetUp();
    SetupFlow();
    const std::string policyKey = "Software\\Policies\\Quillfen\\QuillfenSearch\\User";
    SetDword(HKEY_CURRENT_USER, policyKey, "GPOOverrideFolderSettings", 1);
    UseConfig(&InstallerBranding());
    ASSERT_TRUE(InstallerAppConfig().GPOEnabledUserConfig().IsPolicyValueDefined(
        "GPOOverrideFolderSettings"));
    page = Make<TSetupIndexingSettingsPageFrm>();
    page->LoadSettings();
    EXPECT_FALSE(page->MyFilesChk->Enabled());
}

// ---- the job pages -----------------------------------------------------------------------------

TEST_F(SetupPagesTest, TheJobPagesListsAndFailures)
{
    SetupFlow();
    auto initial = Make<TSetupInitialOperationsPageFrm>();
    EXPECT_TRUE(initial->StopAtFatalError);
    EXPECT_FALSE(initial->SaveAllPagesFirst);
    ASSERT_EQ(initial->JobList->GetCount(), 1);
    EXPECT_NE(dynamic_cast<setup::TSetupJobInitialSetupOperations*>(initial->JobList->GetJob(0)),
              nullptr);
    EXPECT_EQ(initial->DescriptionLabel->Caption(), "");

    // The application-setup page fills its list once, by the user's configuration.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        Run().Choices.ExistingUserConfig = existing;
        auto page = Make<TSetupApplicationSetupFrm>();
        EXPECT_TRUE(page->StopAtFatalError);
        EXPECT_EQ(page->JobList->GetCount(), 0);
        page->PreparePage();
        TSetupBatchJobList expected;
        if (existing)
            setup::BuildReconfigurationJobList(expected);
        else
            setup::BuildFirstTimeSetupJobList(expected);
        ASSERT_GT(expected.GetCount(), 0);
        EXPECT_EQ(page->JobList->GetCount(), expected.GetCount());
        page->PreparePage();
        EXPECT_EQ(page->JobList->GetCount(), expected.GetCount());
    }

    // A failed run: only the error page is left, with the error level and code set.
    initial->JobsFailed();
    EXPECT_EQ(Flags(), "000000001");
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(Run().ErrorCode(), kErrorBatchJobsFailed);
}

// ---- integration settings ----------------------------------------------------------------------

TEST_F(SetupPagesTest, TheToolbarBoxNeedsABrowserThatTakesIt)
{
    auto page = Make<TSetupIntegrationSettingsPageFrm>();
    page->LoadSettings();
    EXPECT_TRUE(page->SettingsLoaded);
    EXPECT_TRUE(page->InstallBrowserToolbarChk->Enabled());
    EXPECT_TRUE(page->TessaroPanel->Visible());
    page->InstallBrowserToolbarChk->SetChecked(false);
    EXPECT_FALSE(Run().Choices.ToolbarOption);
    page->InstallBrowserToolbarChk->SetChecked(true);
    EXPECT_TRUE(page->InstallBrowserToolbarChk->Checked());
    EXPECT_TRUE(Run().Choices.ToolbarOption);
    page->InstallDeskbarChk->SetChecked(false);
    EXPECT_FALSE(Run().Choices.DeskbandOption);
    page->InstallDeskbarChk->SetChecked(true);
    EXPECT_TRUE(Run().Choices.DeskbandOption);

    // Neither browser takes the toolbar: the box unchecks itself.
    Browsers(false);
    page->InstallBrowserToolbarChk->SetChecked(false);
    page->InstallBrowserToolbarChk->SetChecked(true);
    EXPECT_FALSE(page->InstallBrowserToolbarChk->Checked());
    EXPECT_FALSE(Run().Choices.ToolbarOption);
    // And it loads disabled and unchecked.
    page = Make<TSetupIntegrationSettingsPageFrm>();
    page->LoadSettings();
    EXPECT_FALSE(page->InstallBrowserToolbarChk->Enabled());
    EXPECT_FALSE(page->InstallBrowserToolbarChk->Checked());
}

TEST_F(SetupPagesTest, ABrandingThatInstallsNoToolbarHidesTheChoice)
{
    UseBrandingWithSetting("InstallerConfig.ini", "DoNotInstallToolbarDuringInstall", "1");
    ASSERT_TRUE(InstallerBranding().InstallerConfig()->DoNotInstallToolbarDuringInstall());
    auto page = Make<TSetupIntegrationSettingsPageFrm>();
    page->LoadSettings();
    EXPECT_FALSE(page->TessaroPanel->Visible());
    EXPECT_FALSE(page->InstallBrowserToolbarChk->Visible());
    EXPECT_FALSE(page->BrowserSearchProviderIntegrationPanel->Visible());
    EXPECT_FALSE(page->InstallBrowserToolbarChk->Checked());
    EXPECT_FALSE(Run().Choices.ToolbarOption);
    // Also when something checks the box again.
    page->InstallBrowserToolbarChk->SetChecked(true);
    EXPECT_FALSE(Run().Choices.ToolbarOption);
    EXPECT_TRUE(page->ToolbarsPanel->Visible());
}

TEST_F(SetupPagesTest, SavingTheIntegrationChoices)
{
    const std::string policyKey = "Software\\Policies\\Quillfen\\QuillfenSearch\\User\\Toolbar";
    for (bool policy : {false, true}) {
        SCOPED_TRACE(policy);
        TearDown();
        SetUp();
        if (policy) {
            SetDword(HKEY_CURRENT_USER, policyKey, "BrowserTessaroEnabled", 1);
            UseConfig(&InstallerBranding());
            ASSERT_TRUE(InstallerAppConfig().GPOEnabledToolbarConfig().IsPolicyValueDefined(
                "BrowserTessaroEnabled"));
        }
        TAppConfig& config = InstallerAppConfig();
        config.UserConfig().SetOutlookIntegrationEnabled(true);
        auto page = Make<TSetupIntegrationSettingsPageFrm>();
        page->LoadSettings();
        // Fixed by policy: the box cannot be changed, but a checked box still offers the toolbar.
        EXPECT_EQ(page->InstallBrowserToolbarChk->Enabled(), !policy);
        EXPECT_TRUE(page->InstallBrowserToolbarChk->Checked());
        EXPECT_TRUE(Run().Choices.ToolbarOption);
        page->InstallDeskbarChk->SetChecked(false);
        page->RunServiceAtStartupChk->SetChecked(false);
        page->InstallBrowserToolbarChk->SetChecked(false);
        page->SaveSettings();
        EXPECT_FALSE(config.UserConfig().OutlookIntegrationEnabled());
        EXPECT_FALSE(config.DeskbandConfig().DeskbandEnabled());
        EXPECT_FALSE(config.GPOEnabledUserConfig().LoadServiceAtStartup());
        // The user's own toolbar value is written only when policy does not set it.
        DWORD value = 7;
        DWORD size = sizeof value;
        const LONG read =
            RegGetValueA(HKEY_CURRENT_USER, "Software\\Quillfen\\QuillfenSearch\\User\\Toolbar",
                         "BrowserTessaroEnabled", RRF_RT_ANY, nullptr, &value, &size);
        EXPECT_EQ(read == ERROR_SUCCESS, !policy);
        if (!policy) {
            EXPECT_FALSE(config.GPOEnabledToolbarConfig().BrowserTessaroEnabled());
        }
    }
}

// The toolbar library (the engine stand-in copied in) says whether the search provider's default
// is managed; when it is, saving turns its warning off on both engines.
TEST_F(SetupPagesTest, AManagedSearchProviderDefaultTurnsItsWarningOff)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "nexora-setuppages-lib-" + std::to_string(GetCurrentProcessId());
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string library = NexoraTestPath("NEXORA_STANDINS_BIN") + "\\IntegrationLib.dll";
    ASSERT_TRUE(CopyFileA(library.c_str(), (folder + "\\Tessaro.dll").c_str(), FALSE));
    const std::string log = folder + "\\calls.log";
    SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", log.c_str());
    setup::TIntegrationSettings settings;
    settings.BrandingLoaded = true;
    settings.TessaroLibDllName = "Tessaro.dll";
    const auto integration = rt::ScopedSeam(setup::SetIntegrationSettingsOverride, settings);
    for (const char* managed : {"True", "False"}) {
        SCOPED_TRACE(managed);
        InstallerAppConfig().GlobalConfig().SetRootFolder(folder);
        SetEnvironmentVariableA("NEXORA_ENGINE_SCRIPT",
                                (std::string("IsValueManaged=") + managed).c_str());
        auto page = Make<TSetupIntegrationSettingsPageFrm>();
        page->LoadSettings();
        DeleteFileA(log.c_str());
        page->SaveSettings();
        std::vector<std::string> warnings;
        std::istringstream lines(ReadAll(log));
        for (std::string line; std::getline(lines, line);) {
            if (line.find("IsValueManaged") != std::string::npos) {
                EXPECT_NE(line.find("ValueName=BrowserSearchProviderIsDefault"), std::string::npos);
            }
            if (line.find("WarnMe") != std::string::npos)
                warnings.push_back(line.substr(line.find('|') + 1));
        }
        if (std::string(managed) == "True") {
            EXPECT_EQ(warnings,
                      (std::vector<std::string>{
                          "ExecuteAction||SetValue|BrowserSearchProviderWarnMeEnabled=False|"
                          "Persist=True|BroadcastLevel=All",
                          "ExecuteAction|Firefox|SetValue|BrowserSearchProviderWarnMeEnabled="
                          "False|Persist=True|BroadcastLevel=All"}));
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        FreeToolbarBridge();
        setup::ReleaseIEComponentEngine();
        setup::ReleaseFirefoxComponentEngine();
    }
    SetEnvironmentVariableA("NEXORA_ENGINE_SCRIPT", nullptr);
    SetEnvironmentVariableA("NEXORA_INTEGRATION_LOG", nullptr);
    RemoveTree(folder);
}

// ---- setup finished ----------------------------------------------------------------------------

TEST_F(SetupPagesTest, TheFinishedPageOffersToUninstallTheOtherEdition)
{
    struct TCase {
        bool vista, uac, admin, installed;
        bool offered;
    };
    const TCase cases[] = {
        {true, true, false, true, true},   {false, false, true, true, true},
        {true, false, true, true, true},   {true, false, false, true, false},
        {false, true, false, true, false}, {true, true, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vista << c.uac << c.admin << c.installed);
        TearDown();
        SetUp();
        version_.emplace(
            SetRunningWindowsVersionOverride,
            TRunningWindowsVersion{c.vista ? OSVersionWindowsVista : OSVersionWindowsXP, true});
        uac_.emplace(SetUACEnabledOverride, c.uac);
        administrator_.emplace(SetUserAdministratorOverride, c.admin);
        Run().Choices.OtherEditionId = "Delta";
        Run().Choices.OtherEditionName = "Delta Edition";
        if (c.installed) {
            const std::string global = "SOFTWARE\\Other\\Delta\\Global";
            SetText(HKEY_LOCAL_MACHINE, std::string(kBrandingDocumentationKey) + "\\Delta",
                    "GlobalConfigRegKey", global);
            SetText(HKEY_LOCAL_MACHINE, global, "RootFolder", "C:\\Delta");
        }
        Run().Choices.MVR1xDeactivated = true;
        ASSERT_FALSE(Run().Choices.ReportInstall);
        auto page = Make<TSetupFinishedPageFrm>();
        page->PreparePage();
        EXPECT_EQ(page->UninstallNowChk->Visible(), c.offered);
        EXPECT_EQ(page->UninstallNowChk->Checked(), c.offered);
        EXPECT_EQ(Run().Choices.RemoveOtherEditionAtEnd, c.offered);
        EXPECT_TRUE(page->RunMVRNowChk->Checked());
        EXPECT_TRUE(Run().Choices.StartApplicationAtEnd);
        EXPECT_FALSE(Run().Choices.StartServiceAtEnd);
        EXPECT_TRUE(Run().Choices.ReportInstall);
        EXPECT_TRUE(page->MVR1xDeactivatedNoteLbl->Visible());
        if (c.offered) {
            EXPECT_EQ(page->UninstallNowChk->Caption(), "&Uninstall Delta Edition now");
            EXPECT_EQ(page->RunMVRNowChk->Top(), 85);
            EXPECT_EQ(page->MVR1xDeactivatedNoteLbl->Top(), 140);
            page->UninstallNowChk->SetChecked(false);
            EXPECT_FALSE(Run().Choices.RemoveOtherEditionAtEnd);
        } else {
            // The run box takes the uninstall box's place and the note moves up as far.
            EXPECT_EQ(page->RunMVRNowChk->Top(), 55);
            EXPECT_EQ(page->MVR1xDeactivatedNoteLbl->Top(), 110);
        }
        page->RunMVRNowChk->SetChecked(false);
        EXPECT_FALSE(Run().Choices.StartApplicationAtEnd);
        EXPECT_TRUE(Run().Choices.StartServiceAtEnd);
        // A second preparation starts from the design places again.
        page->PreparePage();
        EXPECT_EQ(page->RunMVRNowChk->Top(), c.offered ? 85 : 55);
    }
}

} // namespace

}  // namespace setuppages_test
