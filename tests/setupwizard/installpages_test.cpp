// The install and uninstall pages: which of them the wizard shows, the licence's lock on Next,
// what the progress pages' job callbacks decide, the error texts and the pages' links.
#include "tests/setupwizard/installpagestest.h"

#include "installer/jobs/applicationstopper.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/streams/streams.h"
#include "tests/forms/formscript.h"
#include "tests/support.h"

#include <memory>
#include <string>

namespace installpages_test {

using namespace forms;

namespace {

TEST_F(InstallPagesTest, TheWelcomePageShowsOnlyForABetaBuildOrA1xInstallation)
{
    struct TCase {
        int installedBuild;
        bool legacyFound;
        bool shown;
        const char* begins;
    };
    const TCase cases[] = {
        {0, false, false, "[PLACEHOLDER]"},
        {2377, false, true,
         "Please note that installing this version of Quillfen Search will "
         "reset the Beta version index."},
        {1, false, true, "Please note"},
        {2378, false, false, "[PLACEHOLDER]"},
        {2378, true, true, "Quillfen Search needs to remove a previous version"},
        {2000, true, true, "Quillfen Search needs to remove a previous version"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.installedBuild);
        TearDown();
        SetUp();
        InstallerInformation().Installed.InstalledBuildNumber = c.installedBuild;
        InstallerInformation().SetLegacyInstallationFound(c.legacyFound);
        Add<TInstallWelcomePageFrm>();
        Add<TInstallLicensePageFrm>();
        Start();
        EXPECT_EQ(Showing<TInstallWelcomePageFrm>(), c.shown);
        EXPECT_EQ(Showing<TInstallLicensePageFrm>(), !c.shown);
        const std::string text = PageOf<TInstallWelcomePageFrm>()->MessageLbl->Caption();
        EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
        if (c.shown) {
            std::string heading;
            wizard->CurrentPage->GetDescription(heading);
            EXPECT_EQ(heading, "Welcome to Quillfen Search.");
        }
    }
}

TEST_F(InstallPagesTest, TheLicenceHoldsOneLockOnNextUntilItIsAccepted)
{
    Add<TPage<1>>();
    Add<TInstallLicensePageFrm>();
    Add<TPage<2>>();
    Start();
    wizard->NextBtnClick();
    ASSERT_TRUE(Showing<TInstallLicensePageFrm>());
    TInstallLicensePageFrm& page = *PageOf<TInstallLicensePageFrm>();
    // The branding's licence text is shown.
    EXPECT_NE(page.LicenseMemo->Lines().Text().find("QUILLFEN DESKTOP SEARCH"), std::string::npos);
    EXPECT_TRUE(page.PrivacyStatementLnk->Visible());
    EXPECT_EQ(wizard->NextLockCount, 1);
    EXPECT_FALSE(wizard->NextBtn->Enabled());

    page.AcceptChk->SetChecked(true);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_TRUE(wizard->NextBtn->Enabled());
    page.AcceptChk->SetChecked(false);
    page.AcceptChk->SetChecked(false);
    EXPECT_EQ(wizard->NextLockCount, 1);
    // Back gives the lock back; coming again unchecked takes it again.
    wizard->BackBtnClick();
    EXPECT_EQ(wizard->NextLockCount, 0);
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->NextLockCount, 1);
    page.AcceptChk->SetChecked(true);
    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P2");
    EXPECT_EQ(wizard->NextLockCount, 0);
    // Accepted: going back does not lock Next again.
    wizard->BackBtnClick();
    EXPECT_EQ(wizard->NextLockCount, 0);
}

// A running Firefox, as the setup layer's probes would report it.
class TFirefoxProbe : public IApplicationStopperProbes {
public:
    bool IsFirefoxRunning() override { return Running; }
    bool ComServerFileExists(const std::string&, int) override { return false; }
    bool Running = true;
};

TEST_F(InstallPagesTest, NextAsksToCloseFirefoxAndStaysOnTheLicenceWhileItRuns)
{
    TFirefoxProbe firefox;
    const auto probes = rt::ScopedSeam(SetApplicationStopperProbes, &firefox);
    Add<TInstallLicensePageFrm>();
    Add<TPage<2>>();
    Start();
    PageOf<TInstallLicensePageFrm>()->AcceptChk->SetChecked(true);
    {
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TCloseProcessesFrm>() != nullptr; },
                    [] {
                        TCloseProcessesFrm* form = TFormScript::FindForm<TCloseProcessesFrm>();
                        EXPECT_EQ(form->ProcessesList->Items().Strings(0), "Firefox");
                        TFormScript::Click(form->CancelBtn);
                    });
        wizard->NextBtnClick();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_TRUE(Showing<TInstallLicensePageFrm>());
    EXPECT_EQ(script.Count("P2.Enter"), 0);
    {
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TCloseProcessesFrm>() != nullptr; },
                    [&firefox] {
                        firefox.Running = false;
                        TFormScript::Click(
                            TFormScript::FindForm<TCloseProcessesFrm>()->TryAgainBtn);
                    });
        wizard->NextBtnClick();
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(Current(), "P2");
    // Nothing running: no dialog at all.
    wizard->BackBtnClick();
    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P2");
}

TEST_F(InstallPagesTest, AnUpgradeSkipsTheFolderPageWhenTheInstalledFolderPassesItsChecks)
{
    static uint64_t freeKB = 0;
    for (const uint64_t space : {uint64_t(5000), uint64_t(10)}) {
        SCOPED_TRACE(space);
        TearDown();
        SetUp();
        freeKB = space;
        const auto diskSpace =
            rt::ScopedSeam(SetDiskFreeSpaceHook, [](const std::string&, uint64_t& freeBytes) {
                freeBytes = freeKB * 1024;
                return true;
            });
        TInstallerInformation& run = InstallerInformation();
        run.SetUpgradeFromOlderVersion(true);
        // A folder of its own: the check searches the whole folder for links, and the shared
        // temporary folder gets those of tests running beside this one.
        const std::string installed =
            TempFolder() + "UpgradeSkips_" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(installed.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
        const std::shared_ptr<void> removeInstalled(nullptr,
                                                    [&installed](void*) { RemoveTree(installed); });
        run.SetInstallFolder(rt::IncludeTrailingBackslash(installed));
        run.SetRequiredSpace(100);
        Add<TInstallLicensePageFrm>();
        Add<TInstallFolderPageFrm>();
        Add<TPage<2>>();
        Start();
        PageOf<TInstallLicensePageFrm>()->AcceptChk->SetChecked(true);
        TDialogSeam dialogs;
        if (space == 10)
            dialogs.Answer(mrOk); // the space warning, shown once on entry
        wizard->NextBtnClick();
        EXPECT_FALSE(Enabled<TInstallLicensePageFrm>());
        if (space == 5000) {
            EXPECT_EQ(Current(), "P2");
            EXPECT_FALSE(Enabled<TInstallFolderPageFrm>());
        } else {
            EXPECT_TRUE(Showing<TInstallFolderPageFrm>());
            ASSERT_EQ(dialogs.Asked.size(), 1u);
            EXPECT_EQ(dialogs.Asked[0].Text, "There is insufficient disk space to install "
                                             "Quillfen Search. Please free up some space.");
        }
    }
}

// The progress pages' callbacks, each on a fresh install flow whose pages start all on.
TEST_F(InstallPagesTest, TheJobCallbacksDecideThePagesAndTheErrorLevel)
{
    struct TCase {
        const char* name;
        bool vista;
        bool appConfigured;
        int lastVersionRun;
        bool showFinishPage;
        std::function<void(TInstallProgressPageFrm&)> call;
        int level;
        bool finished, error, legacyError, folder;
        const char* setupPages;
    };
    const auto restart = [](TInstallProgressPageFrm& p) { p.OnRestartNeeded(); };
    const auto installed = [](TInstallProgressPageFrm& p) { p.OnInstalled(); };
    const auto failed = [](TInstallProgressPageFrm& p) { p.OnInstallFailed(); };
    const auto legacyFailed = [](TInstallProgressPageFrm& p) { p.OnMVR1xRemovalFailed(); };
    const TCase cases[] = {
        {"restart needed", false, false, 0, true, restart, 3, true, false, false, true, "00000000"},
        {"installed on Vista", true, false, 0, true, installed, 2, false, false, false, true,
         "00000000"},
        {"installed, new user", false, false, 0, true, installed, 0, false, false, false, true,
         "11111111"},
        {"installed, existing user", false, false, 7, false, installed, 0, false, false, false,
         true, "01011110"},
        {"installed, configured", false, true, 7, true, installed, 0, false, false, false, true,
         "00000001"},
        {"install failed", false, false, 0, true, failed, 1, false, true, false, false, "00000000"},
        {"1.x removal failed", false, false, 0, true, legacyFailed, 1, false, false, true, false,
         "00000000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.vista)
            PreVista();
        InstallerAppConfig().UserConfig().SetAppConfigured(c.appConfigured);
        InstallerAppConfig().UserConfig().SetLastVersionRun(c.lastVersionRun);
        InstallerInformation().ShowFinishPage = c.showFinishPage;
        ASSERT_EQ(InstallerAppConfig().UserConfig().AppConfigured(), c.appConfigured);
        ASSERT_EQ(InstallerAppConfig().UserConfig().LastVersionRun(), c.lastVersionRun);
        InstallFlow();
        // Failures and the restart start from every page on; an install from the setup pages off.
        const bool allOn = c.level != 0 && c.level != 2;
        manager->EnableAllPages(allOn);
        manager->SetPageEnabled(SetupPageClass<TInstallErrorPageFrm>(), false);
        manager->SetPageEnabled(SetupPageClass<TUninstallMVR1ErrorPageFrm>(), false);
        manager->SetPageEnabled(SetupPageClass<TInstallFinishedPageFrm>(), true);
        TInstallProgressPageFrm page(nullptr, manager.get());
        c.call(page);
        EXPECT_EQ(GetInstallerErrorLevel(), c.level);
        EXPECT_EQ(Enabled<TInstallFinishedPageFrm>(), c.finished);
        EXPECT_EQ(Enabled<TInstallErrorPageFrm>(), c.error);
        EXPECT_EQ(Enabled<TUninstallMVR1ErrorPageFrm>(), c.legacyError);
        EXPECT_EQ(Enabled<TInstallFolderPageFrm>(), c.folder && allOn);
        EXPECT_EQ(SetupPageFlags(), c.setupPages);
    }
}

TEST_F(InstallPagesTest, TheOtherJobPagesFailToTheErrorPageAndRecordTheRunsErrors)
{
    PreVista();
    Add<TInstallFileRegistrationFrm>();
    for (const TSetupPageClass page : SetupPages())
        AddWizardPage(*manager, page, false);
    Add<TInstallErrorPageFrm>(false);
    Add<TUninstallProgressPageFrm>(false);
    manager->Direction = kDirectionBackward;
    {
        TInstallFileRegistrationFrm registration(nullptr, manager.get());
        ASSERT_EQ(registration.Jobs.GetCount(), 1);
        EXPECT_NE(dynamic_cast<TInstallRegisterFilesTasks*>(registration.Jobs.GetJob(0)), nullptr);
        registration.OnFilesRegistered();
        EXPECT_EQ(SetupPageFlags(), "11111111");

        TSetupBatchJobError& error = manager->Errors.AddError();
        error.ExceptionClassName = "EInstallerError";
        error.ExceptionMessage = "registration broke";
        registration.JobsFailed();
        EXPECT_EQ(InstallerInformation().ErrorCode(), 0xFFFF);
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_EQ(SetupPageFlags(), "00000000");
        EXPECT_TRUE(Enabled<TInstallErrorPageFrm>());
        bool logged = false;
        for (const std::string& line : InstallerInformation().PendingLogLines())
            logged |= line.find("Exception message: registration broke") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    TUninstallProgressPageFrm uninstall(nullptr, manager.get());
    EXPECT_EQ(manager->Direction, kDirectionForward);
    EXPECT_GT(uninstall.Jobs.GetCount(), 0);
    manager->EnableAllPages(true);
    uninstall.OnUninstallCompleted();
    EXPECT_TRUE(InstallerInformation().UninstallCompleted());
    uninstall.OnUninstallFailed();
    EXPECT_EQ(SetupPageFlags(), "00000000");
    EXPECT_TRUE(Enabled<TInstallErrorPageFrm>());
    EXPECT_FALSE(Enabled<TUninstallProgressPageFrm>());
}

TEST_F(InstallPagesTest, ErrorTextsByModeAndByTheLegacyUninstallersCode)
{
    const struct {
        int mode, code;
        const char* heading;
        const char* message;
    } modes[] = {
        {isInstall, 0, "Quillfen Search installation failed...",
         "An error occurred while installing Quillfen Search. Please try to install the "
         "application again. If the problem persists, contact our technical support."},
        {isUninstall, 0x201, "Quillfen Search removal failed...",
         "An error occurred while removing Quillfen Search. Please contact our technical "
         "support. (Error code: 0x0201)"},
        {isRegister, 0xFFFF, "Quillfen Search installation failed...",
         "An error occurred while completing the Quillfen Search installation. Please try to "
         "install the application again. If the problem persists, contact our technical "
         "support. (Error code: 0xFFFF)"},
        {isSetup, 0, "Quillfen Search setup failed...",
         "An error occurred during Quillfen Search setup. Please try to install the application "
         "again. If the problem persists, contact our technical support."},
        {isRepair, 0, "Quillfen Search", ""},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(InstallErrorDescription(m.mode), m.heading);
        EXPECT_EQ(InstallErrorMessage(m.mode, m.code), m.message);
    }
    const struct {
        int code;
        bool support;
        const char* text;
    } legacy[] = {
        {1, true,
         "Cannot remove Old Search. Please try to uninstall it manually before upgrading. If the "
         "problem persists, contact our technical support team. (Error code: 0x0001)"},
        {2, false, "Old Search is already running. Please close the program and try again."},
        {3, false, "Old Search setup is already running. Please close the program and try again."},
        {0x1234, true,
         "An error occurred while uninstalling the previous version of Old Search. Please try to "
         "uninstall the program manually before upgrading. If the problem persists, contact our "
         "technical support team. (Error code: 0x1234)"},
    };
    for (const auto& l : legacy) {
        SCOPED_TRACE(l.code);
        bool support = !l.support;
        EXPECT_EQ(LegacyRemovalErrorText(l.code, "Old Search", support), l.text);
        EXPECT_EQ(support, l.support);
    }
}

TEST_F(InstallPagesTest, TheErrorPagesShowTheRunsErrorAndKeepTheWizardThere)
{
    TInstallerInformation& run = InstallerInformation();
    run.SetInstallerState(isInstall);
    run.SetErrorCode(0x0300);
    run.SetLegacyUninstallerErrorCode(2);
    TMVR1xBrandingInformation legacy;
    legacy.BrandEditionName = "Old Search";
    run.SetLegacyBrandingInformation(legacy);
    Add<TPage<1>>();
    Add<TInstallErrorPageFrm>();
    Add<TUninstallMVR1ErrorPageFrm>();
    Start();
    wizard->NextBtnClick();
    TInstallErrorPageFrm& error = *PageOf<TInstallErrorPageFrm>();
    EXPECT_EQ(error.MessageLbl->Caption(),
              "An error occurred while installing Quillfen Search. Please try to install the "
              "application again. If the problem persists, contact our technical support. (Error "
              "code: 0x0300)");
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Quillfen Search installation failed...");
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    EXPECT_FALSE(wizard->CancelBtn->Enabled());
    EXPECT_EQ(error.OnlineSupportHL->Top(),
              error.MessageLbl->Top() + error.MessageLbl->Height() + 20);
    error.OnlineSupportHLClick();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0].rfind("http://127.0.0.1:8080/support/?build=", 0), 0u);

    wizard->NextBtnClick();
    TUninstallMVR1ErrorPageFrm& legacyPage = *PageOf<TUninstallMVR1ErrorPageFrm>();
    EXPECT_EQ(legacyPage.MessageLbl->Caption(),
              "Old Search is already running. Please close the program and try again.");
    EXPECT_FALSE(legacyPage.OnlineSupportHL->Visible());
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Quillfen Search removal failed...");
    EXPECT_EQ(wizard->BackLockCount, 2);
}

TEST_F(InstallPagesTest, ThePrivacyLinkOpensItsUrlAndPrintingGoesThroughATemporaryCopy)
{
    static std::vector<std::string> shell;
    shell.clear();
    const auto shellExecute =
        rt::ScopedSeam(SetShellExecuteHook, [](const std::string& verb, const std::string& file,
                                               const std::string& parameters, int show) {
            shell.push_back(verb + "|" + file + "|" + parameters + "|" + std::to_string(show));
        });
    Add<TInstallLicensePageFrm>();
    Start();
    TInstallLicensePageFrm& page = *PageOf<TInstallLicensePageFrm>();
    page.PrivacyStatementLnkClick();
    EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:8080/privacy/"}));

    page.PrintLicenseLnkClick();
    ASSERT_EQ(shell.size(), 1u);
    const std::string file = shell[0].substr(6, shell[0].find('|', 6) - 6);
    EXPECT_EQ(shell[0], "print|" + file + "||" + std::to_string(SW_HIDE));
    EXPECT_EQ(rt::ExtractFileExt(file), ".txt");
    EXPECT_NE(rt::ExtractFileName(file).find("License"), std::string::npos);
    rt::TStringList printed;
    printed.LoadFromFile(file);
    EXPECT_EQ(printed.Text(), page.LicenseMemo->Lines().Text());
}

} // namespace

} // namespace installpages_test
