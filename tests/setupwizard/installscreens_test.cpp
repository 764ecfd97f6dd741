// The install and uninstall pages in the skinned wizard, one screenshot per page
// (build/screenshots/wizard_<page>.png), with the skin around the page and the page's own
// controls drawn over it; the progress pages are shown halfway through a scripted job. One
// error-only wizard runs through the real modal loop.
#include "tests/setupwizard/installpagestest.h"
#include "tests/setupwizard/wizardscreens.h"

#include "forms/framework/timers.h"
#include "setup/wizard/emailsettingspage.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/wizard/setuppages.h"

#include <algorithm>

namespace installscreens_test {

using namespace forms;

namespace {

class InstallScreensTest : public TWizardScreens<InstallPagesTest, TInstallJobPageFrm> {
protected:
    // The scripted setup pages take the size of the largest real one, so that the wizard is as
    // large as the product's install flow makes it.
    void RealSetupPageSize()
    {
        int width = 0;
        int height = 0;
        for (const TSetupPageClass page :
             {SetupPageClass<TSetupInstallTypePageFrm>(),
              SetupPageClass<TSetupIndexingSettingsPageFrm>(),
              SetupPageClass<TSetupInitialOperationsPageFrm>(),
              SetupPageClass<TSetupFoldersSettingsPageFrm>(),
              SetupPageClass<TSetupEmailsSettingsPageFrm>(),
              SetupPageClass<TSetupIntegrationSettingsPageFrm>(),
              SetupPageClass<TSetupApplicationSetupFrm>(), SetupPageClass<TSetupFinishedPageFrm>()}) {
            std::unique_ptr<TSetupBasePageFrm> real(page->Create(nullptr, manager.get()));
            width = std::max(width, real->Width());
            height = std::max(height, real->Height());
        }
        for (int n = 11; n <= 18; ++n) {
            script.Pages["P" + std::to_string(n)].Width = width;
            script.Pages["P" + std::to_string(n)].Height = height;
        }
    }
};

TEST_F(InstallScreensTest, TheInstallFlowsPagesInTheSkinnedWizard)
{
    PreVista();
    InstallerInformation().SetLegacyInstallationFound(true);
    InstallerInformation().SetRequiredSpace(20480);
    InstallerAppConfig().UserConfig().SetAppConfigured(true);
    InstallerInformation().ShowFinishPage = false;
    RealSetupPageSize();
    InstallFlow();
    wizard->SetSetupManager(manager.get());
    wizard->SetupCaption = "Quillfen Desktop Search Setup";
    wizard->Show();

    ASSERT_TRUE(Showing<TInstallWelcomePageFrm>());
    auto shot = Shoot("welcome");
    EXPECT_TRUE(DrawnOver(*shot, *PageOf<TInstallWelcomePageFrm>()->MessageLbl));

    wizard->NextBtnClick();
    TInstallLicensePageFrm& licence = *PageOf<TInstallLicensePageFrm>();
    shot = Shoot("license");
    EXPECT_TRUE(Near(PixelAt(*shot, kPageLeft + 200, kPageTop + 150), clWhite, 2)); // the memo
    EXPECT_TRUE(DrawnOver(*shot, *licence.AcceptChk));
    licence.AcceptChk->SetChecked(true);

    wizard->NextBtnClick();
    TInstallFolderPageFrm& folder = *PageOf<TInstallFolderPageFrm>();
    folder.InstallFolderEdt->SetText(TempFolder() + "Quillfen\\Desktop Search");
    shot = Shoot("installfolder");
    EXPECT_TRUE(DrawnOver(*shot, *folder.BrowseFolderLnk));
    EXPECT_TRUE(DrawnOver(*shot, *folder.RequiredSpaceLbl));

    TInstallProgressPageFrm& progress = *PageOf<TInstallProgressPageFrm>();
    progress.JobsBuilt = true;
    TSetupBatchJobList realJobs;
    BuildInstallJobs(realJobs, MakeInstallPlan(InstallerInformation()), {}, {}, {}, {});
    HalfwayJob(progress, FirstJobText(realJobs));
    // The scripted job stands for the install and reports it done, as the post-install job does.
    dynamic_cast<TScriptedJob*>(progress.Jobs.GetJob(0))->Before = [&] {
        progress.OnRestartNeeded();
    };
    wizard->NextBtnClick();
    ShootJobPage(progress, "installprogress");
    EXPECT_EQ(GetInstallerErrorLevel(), 3);

    TInstallFinishedPageFrm& finished = *PageOf<TInstallFinishedPageFrm>();
    ASSERT_EQ(wizard->CurrentPage, &finished);
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    shot = Shoot("installfinished");
    EXPECT_TRUE(DrawnOver(*shot, *finished.RebootNowRB));
    finished.RebootLaterRB->SetChecked(true);
    wizard->NextBtnClick();
    EXPECT_FALSE(InstallerInformation().Choices.RestartRequested);
    EXPECT_EQ(wizard->ModalResult(), mrOk);
    wizard->Hide();
}

TEST_F(InstallScreensTest, TheErrorPagesInTheSkinnedWizard)
{
    for (const bool legacyPage : {false, true}) {
        SCOPED_TRACE(legacyPage);
        TearDown();
        SetUp();
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallerState(isInstall);
        run.SetErrorCode(0xFFFF);
        run.SetLegacyUninstallerErrorCode(1);
        TMVR1xBrandingInformation legacy;
        legacy.BrandEditionName = "Quillfen Search 1.6";
        run.SetLegacyBrandingInformation(legacy);
        if (legacyPage)
            Add<TUninstallMVR1ErrorPageFrm>();
        else
            Add<TInstallErrorPageFrm>();
        wizard->SetSetupManager(manager.get());
        wizard->Show();
        auto& page = dynamic_cast<TInstallErrorPageFrm&>(*wizard->CurrentPage);
        auto shot = Shoot(legacyPage ? "mvr1xerror" : "installerror");
        EXPECT_TRUE(DrawnOver(*shot, *page.MessageLbl));
        EXPECT_TRUE(page.OnlineSupportHL->Visible());
        EXPECT_TRUE(DrawnOver(*shot, *page.OnlineSupportHL));
        wizard->Hide();
    }
}

TEST_F(InstallScreensTest, TheRegistrationAndRemovalPagesInTheSkinnedWizard)
{
    PreVista();
    InstallerAppConfig().UserConfig().SetAppConfigured(true);
    Add<TPage<1>>();
    Add<TInstallFileRegistrationFrm>();
    Add<TUninstallProgressPageFrm>();
    Add<TPage<2>>();
    wizard->SetSetupManager(manager.get());
    wizard->Show();
    auto& registration = *PageOf<TInstallFileRegistrationFrm>();
    auto& removal = *PageOf<TUninstallProgressPageFrm>();
    HalfwayJob(registration);
    HalfwayJob(removal);
    wizard->NextBtnClick();
    ShootJobPage(registration, "fileregistration");
    ShootJobPage(removal, "uninstallprogress");
    EXPECT_EQ(Current(), "P2");
    EXPECT_FALSE(wizard->CancelBlocked);
    wizard->Hide();
}

// The error-only wizard of a failed run, in the real modal loop: Finish closes it.
TEST_F(InstallScreensTest, TheErrorOnlyWizardFinishesOnItsOnlyPage)
{
    InstallerInformation().SetInstallerState(isUninstall);
    InstallerInformation().SetErrorCode(0x0200);
    Add<TInstallErrorPageFrm>();
    wizard->SetSetupManager(manager.get());
    wizard->CancelWithoutConfirmation = true;
    std::string shownText;
    TTimer clicks(nullptr);
    clicks.SetInterval(100);
    clicks.SetOnTimer([&](rt::TPersistent*) {
        if (!wizard->Visible() || !wizard->NextBtn->Enabled())
            return;
        shownText = PageOf<TInstallErrorPageFrm>()->MessageLbl->Caption();
        PostMessageA(wizard->NextBtn->Handle(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(wizard->ShowModal(), mrOk);
    EXPECT_EQ(shownText, "An error occurred while removing Quillfen Search. Please contact our "
                         "technical support. (Error code: 0x0200)");
}

} // namespace

}  // namespace installscreens_test
