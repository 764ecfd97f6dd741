// The install, register-files and uninstall wizards end to end, in the real modal loop with posted
// clicks: the sample application installed from its real setup package through the licence,
// folder and progress pages, its files registered again, then removed through the uninstall
// progress page.
#include "forms/application.h"
#include "forms/timers.h"
#include "installer/installerinformation.h"
#include "installer/installertools.h"
#include "setup/installfolderpage.h"
#include "setup/installpages.h"
#include "setup/setupwizardform.h"
#include "tests/installer/taskfixture.h"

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
    StartPackage(AppValues({{"ApplicationExeName", "QuillfenSearch.exe"},
                            {"NexoraServiceExeName", "QuillfenSearchService.exe"}}),
                 Texts(), {{"InstallerCommands.ini", kCommands}});
    ASSERT_TRUE(InstallerInformation().LoadInstallerCommands());
    TInstallerInformation& info = InstallerInformation();
    info.SetInstallerPath(SamplePackage());
    info.SetRequiredSpace(1000);

    TSetupManager install;
    for (const TSetupPageClass page :
         {SetupPageClass<TInstallWelcomePageFrm>(), SetupPageClass<TInstallLicensePageFrm>(),
          SetupPageClass<TInstallFolderPageFrm>(), SetupPageClass<TInstallProgressPageFrm>(),
          SetupPageClass<TInstallFinishedPageFrm>()})
        AddWizardPage(install, page, true);
    AddWizardPage(install, SetupPageClass<TInstallErrorPageFrm>(), false);
    AddWizardPage(install, SetupPageClass<TUninstallMVR1ErrorPageFrm>(), false);
    std::vector<std::string> shown;
    const TModalResult installResult = Run(install, [&](TSetupWizardFrm& wizard) {
        TSetupBasePageFrm* page = wizard.CurrentPage;
        const std::string name = page != nullptr ? typeid(*page).name() : "none";
        if (shown.empty() || shown.back() != name)
            shown.push_back(name);
        if (auto* licence = dynamic_cast<TInstallLicensePageFrm*>(page)) {
            licence->AcceptChk->SetChecked(true);
            ClickNext(wizard);
        } else if (auto* folder = dynamic_cast<TInstallFolderPageFrm*>(page)) {
            folder->InstallFolderEdt->SetText(installed);
            ClickNext(wizard);
        }
    });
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

} // namespace
