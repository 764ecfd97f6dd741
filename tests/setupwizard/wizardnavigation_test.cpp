// The wizard's walk over the enabled pages, driven through its handlers: the order of the page
// calls, Back and Next, refusals, finishing, the window's size, the logos and the lock counters.
#include "tests/setupwizard/wizardtest.h"

namespace wizardnavigation_test {

using namespace forms;

namespace {

class WizardNavigationTest : public WizardTest {};

TEST_F(WizardNavigationTest, WalksTheEnabledPagesWithThePageCallsInOrder)
{
    Add<TPage<1>>();
    Add<TPage<2>>(false);
    Add<TPage<3>>();
    Add<TPage<4>>();
    Start();
    // Enabled pages load last first; the first page is prepared, described and entered.
    EXPECT_EQ(script.Joined(), "P4.Load P3.Load P1.Load P1.Prepare P1.Enter");
    EXPECT_EQ(Current(), "P1");
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "P1 description");
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    EXPECT_EQ(wizard->NextBtn->Caption(), "&Next >");
    EXPECT_TRUE(wizard->CancelBtn->Enabled());
    EXPECT_EQ(wizard->CurrentPage->Parent(), wizard->MainPanel);
    EXPECT_TRUE(wizard->CurrentPage->Visible());

    script.Calls.clear();
    wizard->NextBtnClick();
    // The disabled page is skipped; the new page is prepared before the old one is left.
    EXPECT_EQ(script.Joined(), "P1.BeforeNext P1.CanLeave P3.Prepare P1.Exit P3.Enter");
    EXPECT_EQ(Current(), "P3");
    EXPECT_EQ(wizard->StepCount, 1);
    EXPECT_TRUE(wizard->BackBtn->Enabled());
    EXPECT_FALSE(Page(0)->Visible());

    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P4");
    EXPECT_EQ(wizard->NextBtn->Caption(), "Finish");
    EXPECT_FALSE(wizard->CancelBtn->Enabled()); // the last page keeps Cancel off

    script.Calls.clear();
    wizard->BackBtnClick();
    wizard->BackBtnClick();
    // Back asks no page whether it may be left.
    EXPECT_EQ(script.Joined(), "P3.Prepare P4.Exit P3.Enter P1.Prepare P3.Exit P1.Enter");
    EXPECT_EQ(Current(), "P1");
    EXPECT_EQ(wizard->StepCount, 0);
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    EXPECT_FALSE(wizard->Closing);
}

TEST_F(WizardNavigationTest, ARefusedNextKeepsThePageAndDoesNotCountAsAStep)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    script.Pages["P1"].Refusals = 1;
    script.Pages["P2"].Stay = true;
    Start();
    script.Calls.clear();
    wizard->NextBtnClick();
    // Shown again: prepared and entered again, not left.
    EXPECT_EQ(script.Joined(), "P1.BeforeNext P1.CanLeave P1.Prepare P1.Enter");
    EXPECT_EQ(Current(), "P1");
    EXPECT_EQ(wizard->StepCount, 0);
    EXPECT_FALSE(wizard->BackBtn->Enabled());

    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P2");
    EXPECT_EQ(wizard->StepCount, 1);
    EXPECT_TRUE(wizard->BackBtn->Enabled());
    // A page that asks to stay is not even asked whether it may be left.
    script.Calls.clear();
    wizard->NextBtnClick();
    EXPECT_EQ(script.Joined(), "P2.BeforeNext");
    EXPECT_EQ(wizard->ModalResult(), mrNone);
}

TEST_F(WizardNavigationTest, PassingTheLastPageSavesTheLoadedPagesAndSetsTheResult)
{
    struct TCase {
        int finishModalResult;
        bool allDisabled;
        int expected;
        const char* saves;
    };
    const TCase cases[] = {
        {-1, false, mrOk, "P3.Save P1.Save"},
        {7, false, 7, "P3.Save P1.Save"},
        // Nothing to show: no page, Back off, Next reads Finish; passing it still finishes.
        {-1, true, mrOk, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.finishModalResult);
        TearDown();
        SetUp();
        Add<TPage<1>>(!c.allDisabled);
        Add<TPage<2>>(false);
        Add<TPage<3>>(!c.allDisabled);
        wizard->FinishModalResult = c.finishModalResult;
        Start();
        if (c.allDisabled) {
            EXPECT_EQ(wizard->CurrentPage, nullptr);
            EXPECT_FALSE(wizard->BackBtn->Enabled());
            EXPECT_EQ(wizard->NextBtn->Caption(), "Finish");
        } else {
            wizard->NextBtnClick();
        }
        script.Calls.clear();
        wizard->NextBtnClick();
        std::string saves;
        for (const std::string& call : script.Calls)
            if (call.find(".Save") != std::string::npos)
                saves += (saves.empty() ? "" : " ") + call;
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(wizard->ModalResult(), c.expected);
        EXPECT_TRUE(wizard->Closing);
        EXPECT_FALSE(wizard->NextBtn->Enabled());
        EXPECT_FALSE(wizard->BackBtn->Enabled());
        EXPECT_FALSE(wizard->CancelBtn->Enabled());
    }
}

TEST_F(WizardNavigationTest, TheWindowFitsTheLargestPageButNotBelowTheLeastPageArea)
{
    struct TCase {
        int w1, h1, w2, h2;
        int width, height;
    };
    const TCase cases[] = {
        {500, 150, 350, 260, 500, 260},
        {100, 50, 120, 60, 300, 100},
    };
    for (const TCase& c : cases) {
        TearDown();
        SetUp();
        script.Pages["P1"].Width = c.w1;
        script.Pages["P1"].Height = c.h1;
        script.Pages["P2"].Width = c.w2;
        script.Pages["P2"].Height = c.h2;
        Add<TPage<1>>();
        Add<TPage<2>>(false); // disabled pages count too
        const int extraWidth = wizard->Width() - wizard->MainPanel->ClientWidth();
        const int extraHeight = wizard->Height() - wizard->MainPanel->ClientHeight();
        Start();
        EXPECT_EQ(wizard->MainPanel->ClientWidth(), c.width);
        EXPECT_EQ(wizard->MainPanel->ClientHeight(), c.height);
        EXPECT_EQ(wizard->Width(), c.width + extraWidth);
        EXPECT_EQ(wizard->Height(), c.height + extraHeight);
        // The buttons keep their place in the bottom right corner.
        EXPECT_EQ(wizard->ClientWidth() - wizard->CancelBtn->Left(), 492 - 407);
        EXPECT_EQ(wizard->ClientHeight() - wizard->CancelBtn->Top(), 382 - 350);
        // The page fills the page area.
        EXPECT_EQ(wizard->CurrentPage->Width(), c.width);
        EXPECT_EQ(wizard->CurrentPage->Height(), c.height);
    }
}

TEST_F(WizardNavigationTest, LogosAndHelpFollowThePageAndCancelMayStayOnTheLastPage)
{
    const int flags[] = {0, 1, 2, 3};
    const int help[] = {0, 21, 22, 0};
    Add<TPage<1>>();
    Add<TPage<2>>();
    Add<TPage<3>>();
    Add<TPage<4>>();
    script.Pages["P4"].CancelOnLastPage = true;
    for (int i = 0; i < 4; ++i) {
        script.Pages["P" + std::to_string(i + 1)].Logos = flags[i];
        script.Pages["P" + std::to_string(i + 1)].HelpContext = help[i];
    }
    Start();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The window's help (F1, WM_HELP) is the page's.
        EXPECT_EQ(wizard->HelpContext(), help[i]);
        EXPECT_EQ(wizard->ApplicationLogoImage->Visible(), (flags[i] & 1) != 0);
        EXPECT_EQ(wizard->QPXPanelImageLogo->Visible(), (flags[i] & 2) != 0);
        if (i < 3)
            wizard->NextBtnClick();
    }
    EXPECT_EQ(wizard->NextBtn->Caption(), "Finish");
    EXPECT_TRUE(wizard->CancelBtn->Enabled());
}

TEST_F(WizardNavigationTest, PagesLockAndUnlockTheButtonsInPairs)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    Add<TPage<3>>();
    Start();
    TSetupBasePageFrm& page = *wizard->CurrentPage;
    page.DisableNext(true);
    page.DisableNext(true);
    page.DisableNext(false);
    EXPECT_FALSE(wizard->NextBtn->Enabled());
    page.DisableNext(false);
    EXPECT_TRUE(wizard->NextBtn->Enabled());
    EXPECT_EQ(wizard->NextLockCount, 0);
    // Back stays off on the first page whatever the count.
    page.DisableBack(true);
    page.DisableBack(false);
    EXPECT_EQ(wizard->BackLockCount, 0);
    EXPECT_FALSE(wizard->BackBtn->Enabled());

    wizard->NextBtnClick();
    TSetupBasePageFrm& second = *wizard->CurrentPage;
    second.DisableBack(true);
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    second.DisableBack(false);
    EXPECT_TRUE(wizard->BackBtn->Enabled());
    second.EnableCancel(false);
    EXPECT_FALSE(wizard->CancelBtn->Enabled());
    second.EnableCancel(true);
    EXPECT_TRUE(wizard->CancelBtn->Enabled());
    // A page that disables the last page gets Finish when it asks for its caption again.
    manager->SetPageEnabled(SetupPageClass<TPage<3>>(), false);
    EXPECT_EQ(wizard->NextBtn->Caption(), "&Next >");
    second.UpdateNextCaption();
    EXPECT_EQ(wizard->NextBtn->Caption(), "Finish");
    // Moving on through the manager acts as Next.
    second.GoNext();
    EXPECT_TRUE(wizard->Closing);
    EXPECT_EQ(wizard->ModalResult(), mrOk);
}

TEST_F(WizardNavigationTest, HidingLeavesTheCurrentPageAndFreesThePages)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    Start();
    script.Calls.clear();
    wizard->FormHide();
    EXPECT_EQ(script.Joined(), "P1.Exit");
    EXPECT_EQ(wizard->PageInstances(), nullptr);
    EXPECT_EQ(wizard->CurrentPage, nullptr);
}

TEST_F(WizardNavigationTest, CaptionsTextsAndTheProcessWideWizard)
{
    // The design texts, with the product's name.
    EXPECT_EQ(wizard->Caption(), "Quillfen Search Configuration");
    EXPECT_EQ(wizard->BackBtn->Caption(), "< &Back");
    EXPECT_EQ(wizard->CancelBtn->Caption(), "&Cancel");
    EXPECT_EQ(wizard->FinishModalResult, -1);
    EXPECT_NE(wizard->CancelFormClass, nullptr);
    manager->Caption = "Manager caption";
    Add<TPage<1>>();
    Start();
    EXPECT_EQ(wizard->Caption(), "Manager caption");
    wizard->FormHide();
    wizard->SetupCaption = "Quillfen Search Setup";
    wizard->FormShow();
    EXPECT_EQ(wizard->Caption(), "Quillfen Search Setup");

    TSetupWizardFrm* first = GetSetupWizardFrm();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetSetupWizardFrm(), first);
    EXPECT_EQ(first->Owner(), &Application());
}

} // namespace

}  // namespace wizardnavigation_test
