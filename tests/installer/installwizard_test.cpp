// The install, register-files and uninstall wizards end to end, in the real modal loop with posted
// clicks: the sample application installed from its real setup package through the licence,
// folder and progress pages (before Vista on to the setup's finished page), its files registered
// again, then removed through the uninstall progress page.
#include "forms/framework/application.h"
#include "forms/framework/timers.h"
#include "foundation/system/sysinfo.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerenvironment.h"
#include "installer/tools/installertools.h"
#include "setup/wizard/installfolderpage.h"
#include "setup/wizard/installpages.h"
#include "runtime/core/seam.h"
#include "setup/wizard/setuppages.h"
#include "setup/wizard/setupwizardform.h"
#include "tests/installer/taskfixture.h"

namespace installwizard_test {

using namespace installertest;
using namespace forms;

namespace {

const char* const kCommands =
    "[RegisterFiles]\r\n"
    "[DeleteUserProfile]\r\n"
    "DELETEREGKEYCASCADE=HKCU|%HighLevelRegistryKeyPart%|%HighLevelRegistryKeyPart%\\"
    "%BrandingRegistryKeyPart%\\%UserNexoraConfigKey%\r\n";

class InstallWizard : public TaskRun {
protected:
    void TearDown() override
    {
        wizard_.reset();
        SetInstallerErrorLevel(0);
        TaskRun::TearDown();
        DoneApplication();
    }
    // Shows a fresh wizard over the manager; Step is asked every 100 ms while it shows.
    TModalResult Run(TSetupManager& manager, const std::function<void(TSetupWizardFrm&)>& Step)
    {
        wizard_ = std::make_unique<TSetupWizardFrm>(nullptr);
        wizard_->SetSetupManager(&manager);
        TTimer clicks(nullptr);
        clicks.SetInterval(100);
        clicks.SetOnTimer([&](rt::TPersistent*) {
            if (wizard_->Visible())
                Step(*wizard_);
        });
        return wizard_->ShowModal();
    }
    // The sample package as the test's branding and the run's installer.
    void UsePackage()
    {
        StartPackage(AppValues({{"ApplicationExeName", "QuillfenSearch.exe"},
                                {"NexoraServiceExeName", "QuillfenSearchService.exe"}}),
                     Texts(), {{"InstallerCommands.ini", kCommands}});
        ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
        InstallerInformation().SetInstallerPath(SamplePackage());
        InstallerInformation().SetRequiredSpace(1000);
    }
    // The install flow's pages in their order, the setup pages switched off; the licence
    // accepted and the folder given as the pages come. The pages shown, in order.
    std::vector<std::string> Install(TSetupManager& install, const std::string& folder,
                                     TModalResult& result)
    {
        for (const TSetupPageClass page :
             {SetupPageClass<TInstallWelcomePageFrm>(), SetupPageClass<TInstallLicensePageFrm>(),
              SetupPageClass<TInstallFolderPageFrm>(), SetupPageClass<TInstallProgressPageFrm>(),
              SetupPageClass<TInstallFinishedPageFrm>()})
            AddWizardPage(install, page, true);
        for (const TSetupPageClass page : FirstRunPageClasses().SetupPages())
            AddWizardPage(install, page, false);
        AddWizardPage(install, SetupPageClass<TInstallErrorPageFrm>(), false);
        AddWizardPage(install, SetupPageClass<TUninstallMVR1ErrorPageFrm>(), false);
        std::vector<std::string> shown;
        result = Run(install, [&](TSetupWizardFrm& wizard) {
            TSetupBasePageFrm* page = wizard.CurrentPage;
            const std::string name = page != nullptr ? typeid(*page).name() : "none";
            if (shown.empty() || shown.back() != name)
                shown.push_back(name);
            if (auto* licence = dynamic_cast<TInstallLicensePageFrm*>(page)) {
                licence->AcceptChk->SetChecked(true);
                ClickNext(wizard);
            } else if (auto* folderPage = dynamic_cast<TInstallFolderPageFrm*>(page)) {
                folderPage->InstallFolderEdt->SetText(folder);
                ClickNext(wizard);
            } else if (dynamic_cast<TSetupFinishedPageFrm*>(page) != nullptr) {
                ClickNext(wizard);
            }
        });
        return shown;
    }
    static void ClickNext(TSetupWizardFrm& wizard)
    {
        if (wizard.NextBtn->Enabled())
            PostMessageA(wizard.NextBtn->Handle(), BM_CLICK, 0, 0);
    }

    std::unique_ptr<TSetupWizardFrm> wizard_;
};

TEST_F(InstallWizard, InstallsThePackageThroughThePagesAndRemovesItAgain)
{
    const std::string installed = folder_ + "\\Programs Folder\\Quillfen Desktop Search\\";
    UsePackage();
    TInstallerInformation& info = InstallerInformation();
    TSetupManager install;
    TModalResult installResult = mrNone;
    const std::vector<std::string> shown = Install(install, installed, installResult);
    EXPECT_EQ(installResult, mrOk);
    // No welcome page (nothing older installed); after the run on this Windows version the
    // setup waits for a later, non-elevated start.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], typeid(TInstallLicensePageFrm).name());
    EXPECT_EQ(shown[1], typeid(TInstallFolderPageFrm).name());
    EXPECT_EQ(shown[2], typeid(TInstallProgressPageFrm).name());
    EXPECT_EQ(GetInstallerErrorLevel(), 2);
    EXPECT_EQ(info.InstallFolder(), installed);
    EXPECT_EQ(install.Errors.GetCount(), 0);
    for (const char* file : {"QuillfenSearch.exe", "QuillfenSearchService.exe", "uninst.exe"})
        EXPECT_TRUE(rt::FileExists(installed + file)) << file;

    // The register-files wizard over the installed folder.
    SetInstallerErrorLevel(0);
    TSetupManager registration;
    AddWizardPage(registration, SetupPageClass<TInstallFileRegistrationFrm>(), true);
    AddWizardPage(registration, SetupPageClass<TInstallErrorPageFrm>(), false);
    EXPECT_EQ(Run(registration, [](TSetupWizardFrm&) {}), mrOk);
    EXPECT_EQ(registration.Errors.GetCount(), 0);
    EXPECT_EQ(GetInstallerErrorLevel(), 2);

    info.DeleteUserProfile = true;
    TSetupManager uninstall;
    AddWizardPage(uninstall, SetupPageClass<TUninstallProgressPageFrm>(), true);
    AddWizardPage(uninstall, SetupPageClass<TInstallErrorPageFrm>(), false);
    const TModalResult uninstallResult = Run(uninstall, [](TSetupWizardFrm&) {});
    EXPECT_EQ(uninstallResult, mrOk);
    EXPECT_TRUE(info.UninstallCompleted());
    EXPECT_EQ(uninstall.Errors.GetCount(), 0);
    EXPECT_FALSE(rt::DirectoryExists(installed));
}

// Before Vista the install runs in the user's own session: the setup follows at once. A user
// whose configuration exists is taken from the progress page to the setup's finished page.
TEST_F(InstallWizard, BeforeVistaAnInstallEndsOnTheSetupsFinishedPage)
{
    const auto windows = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                        TRunningWindowsVersion{OSVersionWindowsXP, true});
    const std::string installed = folder_ + "\\Programs Folder\\Quillfen Desktop Search\\";
    UsePackage();
    InstallerAppConfig().UserConfig().SetAppConfigured(true);
    InstallerInformation().ShowFinishPage = true;
    TSetupManager install;
    TModalResult result = mrNone;
    const std::vector<std::string> shown = Install(install, installed, result);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(shown, (std::vector<std::string>{typeid(TInstallLicensePageFrm).name(),
                                               typeid(TInstallFolderPageFrm).name(),
                                               typeid(TInstallProgressPageFrm).name(),
                                               typeid(TSetupFinishedPageFrm).name()}));
    EXPECT_EQ(GetInstallerErrorLevel(), 0);
    EXPECT_EQ(install.Errors.GetCount(), 0);
    EXPECT_TRUE(rt::FileExists(installed + "QuillfenSearch.exe"));
    // The finished page's choice reaches the run record.
    EXPECT_TRUE(InstallerInformation().Choices.StartApplicationAtEnd);
}

} // namespace

}  // namespace installwizard_test
