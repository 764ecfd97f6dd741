// Every page of the install, register-files, removal and setup wizards laid out at the size the
// wizard takes for its flow's real pages, and with the wizard 20% larger: no visible control may
// be covered by a sibling, lie outside its parent, or have a caption and no size. Each page is
// reached from a tiny first page, with every other page of the flow switched off; a job page runs
// one job that waits halfway while it is looked at.
#include "setup/wizard/emailsettingspage.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/wizard/installfolderpage.h"
#include "setup/wizard/installpages.h"
#include "setup/folders/folderselection.h"
#include "setup/firstrun/setupapplication.h"
#include "tests/layoutcheck.h"
#include "tests/setupwizard/setuppagestest.h"
#include "tests/setupwizard/wizardscreens.h"

#include <string>
#include <vector>

namespace layout_test {

using namespace forms;

namespace {

class WizardLayoutTest : public TWizardScreens<SetupPagesFixture, TInstallJobPageFrm> {
protected:
    void SetUp() override
    {
        TWizardScreens::SetUp();
        // The product's own pages throughout, not the fixture's stand-ins.
        SetupPageLinks() = savedLinks_;
    }
    void TearDown() override
    {
        TWizardScreens::TearDown();
        setup::ReleaseSetupApplication();
    }

    struct TFlow {
        const char* Name;
        std::vector<TSetupPageClass> Pages;
    };
    std::vector<TFlow> Flows() const
    {
        const auto setup = savedLinks_.SetupPages();
        std::vector<TSetupPageClass> install = {
            SetupPageClass<TInstallWelcomePageFrm>(), SetupPageClass<TInstallLicensePageFrm>(),
            SetupPageClass<TInstallFolderPageFrm>(), SetupPageClass<TInstallProgressPageFrm>(),
            SetupPageClass<TInstallFinishedPageFrm>()};
        install.insert(install.end(), setup.begin(), setup.end());
        install.push_back(SetupPageClass<TInstallErrorPageFrm>());
        install.push_back(SetupPageClass<TUninstallMVR1ErrorPageFrm>());
        std::vector<TSetupPageClass> registration = {SetupPageClass<TInstallFileRegistrationFrm>()};
        registration.insert(registration.end(), setup.begin(), setup.end());
        registration.push_back(SetupPageClass<TInstallErrorPageFrm>());
        std::vector<TSetupPageClass> firstRun(setup.begin(), setup.end());
        firstRun.push_back(SetupPageClass<TInstallErrorPageFrm>());
        return {{"install", install},
                {"register files", registration},
                {"removal",
                 {SetupPageClass<TUninstallProgressPageFrm>(),
                  SetupPageClass<TInstallErrorPageFrm>()}},
                {"setup", firstRun}};
    }

    // Shows the flow's wizard on a tiny first page, every page of the flow switched off.
    void ShowFlow(const TFlow& flow)
    {
        ASSERT_NE(wizard, nullptr);
        if (wizard->Visible()) {
            ReleaseAll();
            Pump(100);
            wizard->Hide();
        }
        wizard.reset();
        manager = std::make_unique<TSetupManager>();
        script = TPageScript{};
        wizard = std::make_unique<TSetupWizardFrm>(nullptr);
        FreshRun();
        script.Pages["P1"].Width = 20;
        script.Pages["P1"].Height = 20;
        Run().SetLegacyInstallationFound(true);
        Run().SetRequiredSpace(20480);
        Run().SetErrorCode(0x0200);
        Add<TPage<1>>();
        for (const TSetupPageClass page : flow.Pages)
            AddWizardPage(*manager, page, false);
        wizard->SetSetupManager(manager.get());
        wizard->Show();
        Pump(50);
    }
    // Only the current page and the target stay on, so Next goes to the target; a job page
    // gets its waiting job first, and a job page being left is released so it moves on.
    TSetupBasePageFrm* GoTo(const TFlow& flow, size_t target)
    {
        TSetupBasePageFrm* from = wizard->CurrentPage;
        // Only the first page and job pages are left here: the product's other pages check
        // folders and programs when left.
        if (dynamic_cast<TScriptedPage*>(from) == nullptr &&
            dynamic_cast<TInstallJobPageFrm*>(from) == nullptr)
            return nullptr;
        for (size_t i = 0; i < flow.Pages.size(); ++i)
            manager->SetPageEnabled(flow.Pages[i], i == target);
        TSetupBasePageFrm* page = wizard->PageInstances()->GetPageByClass(flow.Pages[target]);
        if (page == nullptr)
            return nullptr;
        auto* jobPage = dynamic_cast<TInstallJobPageFrm*>(page);
        if (jobPage != nullptr) {
            // The product's lists are built on the first preparation: the waiting job stays.
            if (auto* progress = dynamic_cast<TInstallProgressPageFrm*>(page))
                progress->JobsBuilt = true;
            if (auto* application = dynamic_cast<TSetupApplicationSetupFrm*>(page))
                application->JobsBuilt = true;
            HalfwayJob(*jobPage);
        }
        if (auto* fromJobs = dynamic_cast<TInstallJobPageFrm*>(from)) {
            Release(*fromJobs);
            PumpUntil([&] { return wizard->CurrentPage != from; }, 15000);
        } else {
            PumpUntil([&] { return wizard->NextBtn->Enabled(); }, 5000);
            wizard->NextBtnClick();
        }
        if (jobPage != nullptr && !PumpUntilHalfway(*jobPage))
            return nullptr;
        Pump(50);
        return page;
    }
    // The faults of the shown page, the wizard as it is and 20% larger.
    void CheckShownPage()
    {
        const TLayoutBackdrops backdrops{wizard->QPXPanelImageLogo};
        const std::vector<std::string> shown = LayoutFaults(*wizard, backdrops);
        EXPECT_TRUE(shown.empty()) << JoinLayoutFaults(shown);
        const TRect size = wizard->BoundsRect();
        wizard->SetBounds(size.left, size.top, wizard->Width() * 6 / 5, wizard->Height() * 6 / 5);
        Pump(50);
        const std::vector<std::string> larger = LayoutFaults(*wizard, backdrops);
        EXPECT_TRUE(larger.empty()) << "20% larger:" << JoinLayoutFaults(larger);
        wizard->SetBoundsRect(size);
        Pump(20);
    }
};

TEST_F(WizardLayoutTest, EveryPageOfEveryFlowShowsEveryControlWhole)
{
    for (const TFlow& flow : Flows()) {
        ShowFlow(flow);
        for (size_t target = 0; target < flow.Pages.size(); ++target) {
            SCOPED_TRACE(std::string(flow.Name) + " page " + std::to_string(target));
            TSetupBasePageFrm* page = GoTo(flow, target);
            if (page == nullptr || wizard->CurrentPage != page) {
                // The target in a wizard of its own.
                ShowFlow(flow);
                page = GoTo(flow, target);
            }
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(wizard->CurrentPage, page) << LayoutName(*page);
            CheckShownPage();
        }
    }
    // A job page still waiting lets its job end.
    ReleaseAll();
    Pump(100);
    wizard->Hide();
}

// The wizard takes the size of its flow's largest real page.
TEST_F(WizardLayoutTest, TheInstallWizardFitsItsLargestPage)
{
    const TFlow install = Flows()[0];
    for (const TSetupPageClass page : install.Pages)
        AddWizardPage(*manager, page, page == install.Pages[1]);
    wizard->SetSetupManager(manager.get());
    wizard->Show();
    Pump(50);
    int width = 0;
    int height = 0;
    for (int i = 0; i < wizard->PageInstances()->GetCount(); ++i) {
        width = std::max(width, wizard->PageInstances()->GetPage(i)->Width());
        height = std::max(height, wizard->PageInstances()->GetPage(i)->Height());
    }
    EXPECT_GE(wizard->MainPanel->ClientWidth(), width);
    EXPECT_GE(wizard->MainPanel->ClientHeight(), height);
    auto* licence = dynamic_cast<TInstallLicensePageFrm*>(wizard->CurrentPage);
    ASSERT_NE(licence, nullptr);
    // The box and the links sit below the memo, the box at the page's bottom.
    const int memoBottom = licence->LicenseMemo->Top() + licence->LicenseMemo->Height();
    EXPECT_LE(memoBottom, licence->PrintLicenseLnk->Top());
    EXPECT_LE(memoBottom, licence->PrivacyStatementLnk->Top());
    EXPECT_EQ(licence->AcceptChk->Top() + licence->AcceptChk->Height(), licence->ClientHeight());
    EXPECT_EQ(licence->PrintLicenseLnk->Left() + licence->PrintLicenseLnk->Width(),
              licence->ClientWidth());
    wizard->Hide();
}

// The wizard's cancel question and the folder dialogs of the folder pages, in each mode.
TEST_F(WizardLayoutTest, TheDialogsShowEveryControlWhole)
{
    {
        TSetupWizardCancelFrm cancel(nullptr);
        cancel.Show();
        Pump(100);
        const std::vector<std::string> faults = LayoutFaults(cancel);
        EXPECT_TRUE(faults.empty()) << JoinLayoutFaults(faults);
        cancel.Hide();
    }
    {
        TQPXFolderSelectionFrm picker(nullptr);
        picker.SetOptions(1);
        picker.Show();
        Pump(100);
        const std::vector<std::string> faults = LayoutFaults(picker);
        EXPECT_TRUE(faults.empty()) << JoinLayoutFaults(faults);
        picker.Hide();
    }
    for (const bool addMode : {true, false}) {
        SCOPED_TRACE(addMode);
        TFolderSelectionFrm form(nullptr);
        form.Show();
        form.SetAddMode(addMode);
        Pump(100);
        const std::vector<std::string> faults = LayoutFaults(form);
        EXPECT_TRUE(faults.empty()) << JoinLayoutFaults(faults);
        form.Hide();
    }
}

} // namespace

}  // namespace layout_test
