// Cancelling and closing the wizard: the cancel dialog's answers, cancelling without asking,
// closing a finished last page, the block the job pages set, and Escape. The keyboard cases run
// the real modal loop and need the focus: they run alone as test_setupwizard_keys.
#include "tests/screenshot.h"
#include "tests/setupwizard/wizardtest.h"

#include "forms/framework/timers.h"

namespace wizardcancel_test {

using namespace forms;

namespace {

// The real dialog, remembered while it exists so that the test can look at it and answer it.
TSetupWizardCancelFrm*& ShownDialog()
{
    static TSetupWizardCancelFrm* dialog = nullptr;
    return dialog;
}

class TWatchedCancelFrm : public TSetupWizardCancelFrm {
public:
    explicit TWatchedCancelFrm(TComponent* owner) : TSetupWizardCancelFrm(owner)
    {
        ShownDialog() = this;
    }
    ~TWatchedCancelFrm() override { ShownDialog() = nullptr; }
};

// A dialog of another class: no Message is given to it; it answers as told once shown.
int& PresetAnswer()
{
    static int answer = mrNo;
    return answer;
}
int& PresetShown()
{
    static int shown = 0;
    return shown;
}

class TPresetDialog : public TForm {
public:
    explicit TPresetDialog(TComponent* owner) : TForm(owner)
    {
        SetBounds(0, 0, 120, 60);
        OnShow = [this](rt::TPersistent*) {
            ++PresetShown();
            SetModalResult(PresetAnswer());
            PostMessageA(Handle(), WM_NULL, 0, 0);
        };
    }
};

class WizardCancelTest : public WizardTest {
protected:
    void ThreePages()
    {
        Add<TPage<1>>();
        Add<TPage<2>>(false);
        Add<TPage<3>>();
        Start();
        script.Calls.clear();
    }
};

TEST_F(WizardCancelTest, WithoutConfirmationOrDialogEveryEnabledPageIsCancelledLastFirst)
{
    for (const bool withoutConfirmation : {true, false}) {
        TearDown();
        SetUp();
        wizard->CancelWithoutConfirmation = withoutConfirmation;
        if (!withoutConfirmation)
            wizard->CancelFormClass = nullptr;
        ThreePages();
        wizard->CancelBtnClick();
        EXPECT_EQ(script.Joined(), "P3.Cancel P1.Cancel");
        EXPECT_EQ(wizard->ModalResult(), mrCancel);
        EXPECT_TRUE(wizard->Closing);
        EXPECT_FALSE(wizard->CancelBtn->Enabled());
    }
}

TEST_F(WizardCancelTest, ADialogOfAnotherClassDecidesWithItsAnswer)
{
    wizard->CancelFormClass = SetupCancelFormClass<TPresetDialog>();
    wizard->CancelMessage = "not for this dialog";
    ThreePages();
    PresetShown() = 0;
    PresetAnswer() = mrNo;
    wizard->CancelBtnClick();
    // Continue: the same page, nothing cancelled, no result.
    EXPECT_EQ(PresetShown(), 1);
    EXPECT_EQ(script.Joined(), "");
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    EXPECT_FALSE(wizard->Closing);
    EXPECT_EQ(Current(), "P1");

    PresetAnswer() = mrYes;
    bool canClose = false;
    wizard->FormCloseQuery(canClose); // the close box asks the same
    EXPECT_TRUE(canClose);
    EXPECT_EQ(PresetShown(), 2);
    EXPECT_EQ(script.Joined(), "P3.Cancel P1.Cancel");
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
    EXPECT_TRUE(wizard->Closing);
}

TEST_F(WizardCancelTest, TheCancelDialogShowsTheMessageAndTheWarningIcon)
{
    wizard->CancelFormClass = SetupCancelFormClass<TWatchedCancelFrm>();
    wizard->CancelMessage = "Leave the setup of Quillfen Search now?";
    ThreePages();

    // Answers: Continue first, then Exit; the second showing is photographed.
    int showings = 0;
    std::string message;
    bool hadIcon = false;
    TTimer answer(nullptr);
    answer.SetInterval(100);
    answer.SetOnTimer([&](rt::TPersistent*) {
        TSetupWizardCancelFrm* dialog = ShownDialog();
        if (dialog == nullptr || !dialog->Visible() || dialog->ModalResult() != mrNone)
            return;
        ++showings;
        message = dialog->MsgLbl->Caption();
        hadIcon = dialog->DlgIcon->Picture().Graphic() != nullptr &&
                  !dialog->DlgIcon->Picture().Graphic()->Empty();
        if (showings == 1) {
            dialog->ContinueBtn->Click();
            return;
        }
        dialog->Repaint();
        auto shot = CaptureForm(*dialog, "wizard_cancel");
        // The icon sits at its place; the buttons below the text.
        RECT client{};
        GetClientRect(dialog->Handle(), &client);
        bool iconPainted = false;
        for (int y = 11; y < 43 && !iconPainted; ++y)
            for (int x = 10; x < 42 && !iconPainted; ++x)
                iconPainted = PixelAt(*shot, x, y) != ColorToRGB(clBtnFace);
        EXPECT_EQ(PixelAt(*shot, 5, 100), ColorToRGB(clBtnFace));
        EXPECT_TRUE(iconPainted);
        EXPECT_EQ(client.right, 395);
        EXPECT_EQ(client.bottom, 111);
        dialog->ExitBtn->Click();
    });
    wizard->CancelBtnClick();
    EXPECT_EQ(showings, 1);
    EXPECT_EQ(message, "Leave the setup of Quillfen Search now?");
    EXPECT_TRUE(hadIcon);
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    EXPECT_EQ(script.Joined(), "");

    wizard->CancelBtnClick();
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(script.Joined(), "P3.Cancel P1.Cancel");
    EXPECT_TRUE(wizard->Closing);
    EXPECT_EQ(ShownDialog(), nullptr); // freed after its answer

    // Without a message of the flow the dialog says its own.
    TSetupWizardCancelFrm plain(nullptr);
    plain.FormShow();
    EXPECT_EQ(plain.MsgLbl->Caption(),
              "Quillfen Search configuration is not complete.\r\n\r\nTo continue with the "
              "configuration, click Continue.\r\nTo quit the configuration, click Exit.");
    EXPECT_EQ(plain.Caption(), "Warning");
    char escape = 27;
    plain.FormKeyPress(escape);
    EXPECT_EQ(plain.ModalResult(), mrNo);
    EXPECT_EQ(escape, 0);
}

TEST_F(WizardCancelTest, ClosingAFinishedLastPageFinishesWithCancelsResult)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    Start();
    wizard->NextBtnClick();
    ASSERT_EQ(wizard->NextBtn->Caption(), "Finish");
    ASSERT_FALSE(wizard->CancelBtn->Enabled());
    script.Calls.clear();
    bool canClose = false;
    wizard->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(script.Joined(), "P2.BeforeNext P2.CanLeave P2.Save P1.Save");
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
    EXPECT_EQ(wizard->FinishModalResult, mrCancel);
    EXPECT_TRUE(wizard->Closing);
    // Once closing, the window closes without asking again.
    wizard->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(script.Count("P2.Save"), 1);
}

TEST_F(WizardCancelTest, TheNextShowingAfterAClosedFinishPageFinishesWithOk)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    Start();
    wizard->NextBtnClick();
    bool canClose = false;
    wizard->FormCloseQuery(canClose);
    ASSERT_EQ(wizard->ModalResult(), mrCancel);
    wizard->FormHide();

    // The one wizard shows the run's next flow, which the user finishes with Finish.
    wizard->SetModalResult(mrNone);
    wizard->NextLockCount = 2;
    wizard->CancelBlocked = true;
    wizard->ResetNavigation();
    EXPECT_EQ(wizard->FinishModalResult, -1);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_FALSE(wizard->CancelBlocked);
    EXPECT_FALSE(wizard->Closing);
    Start();
    EXPECT_EQ(Current(), "P1");
    wizard->NextBtnClick();
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->ModalResult(), mrOk);
}

TEST_F(WizardCancelTest, EscapeOnAFinishPageSavesOnceAndClosesWithCancelsResult)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    Start();
    wizard->NextBtnClick();
    script.Calls.clear();
    char key = 'a';
    wizard->FormKeyPress(key); // only Escape counts
    EXPECT_EQ(key, 'a');
    key = 27;
    wizard->FormKeyPress(key);
    EXPECT_EQ(key, 0);
    // Saved by Escape, then closed as a finished last page: the second save finds nothing.
    EXPECT_EQ(script.Count("P2.Save"), 1);
    EXPECT_EQ(script.Count("P1.Save"), 1);
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
    EXPECT_TRUE(wizard->Closing);
}

TEST_F(WizardCancelTest, WhileBlockedCancelTheCloseBoxAndEscapeDoNothing)
{
    wizard->CancelWithoutConfirmation = true;
    Add<TPage<1>>();
    Add<TPage<2>>();
    Start();
    wizard->NextBtnClick();
    wizard->CurrentPage->EnableCancel(true);
    wizard->CancelBlocked = true;
    script.Calls.clear();
    wizard->CancelBtnClick();
    bool canClose = true;
    wizard->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    char key = 27;
    wizard->FormKeyPress(key);
    EXPECT_EQ(key, 27);
    EXPECT_EQ(script.Joined(), "");
    EXPECT_EQ(wizard->ModalResult(), mrNone);
    EXPECT_FALSE(wizard->Closing);

    wizard->CancelBlocked = false;
    wizard->CancelBtnClick();
    EXPECT_EQ(script.Joined(), "P2.Cancel P1.Cancel");
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
}

// The real modal loop with keys posted to the focused control.
class WizardKeyboardTest : public WizardTest {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "needs the keyboard focus; runs alone as test_setupwizard_keys";
        WizardTest::SetUp();
    }
    // Posts the key to the focused window each time the step's condition holds.
    TModalResult Run(const std::vector<std::pair<std::function<bool()>, WORD>>& steps)
    {
        size_t next = 0;
        TTimer keys(nullptr);
        keys.SetInterval(150);
        keys.SetOnTimer([&](rt::TPersistent*) {
            if (next < steps.size() && steps[next].first()) {
                PostMessageA(GetFocus(), WM_KEYDOWN, steps[next].second, 0);
                ++next;
            }
        });
        wizard->SetSetupManager(manager.get());
        return wizard->ShowModal();
    }
};

TEST_F(WizardKeyboardTest, EnterMovesOnAndEscapeOnTheFinishPageClosesIt)
{
    Add<TPage<1>>();
    Add<TPage<2>>();
    const TModalResult result = Run({
        {[&] { return Current() == "P1"; }, VK_RETURN},
        {[&] { return Current() == "P2"; }, VK_ESCAPE},
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(script.Count("P2.Save"), 1);
    EXPECT_EQ(script.Count("P1.Save"), 1);
    EXPECT_EQ(script.Count("P1.Cancel"), 0);
}

TEST_F(WizardKeyboardTest, EscapeWhereCancelIsOnAsksTheDialog)
{
    wizard->CancelFormClass = SetupCancelFormClass<TWatchedCancelFrm>();
    Add<TPage<1>>();
    Add<TPage<2>>();
    script.Pages["P2"].CancelOnLastPage = true;
    const TModalResult result = Run({
        {[&] { return Current() == "P1"; }, VK_RETURN},
        {[&] { return Current() == "P2"; }, VK_ESCAPE},
        // Escape in the dialog is Continue; Escape again, and Exit by its accelerator.
        {[&] { return ShownDialog() != nullptr && ShownDialog()->Visible(); }, VK_ESCAPE},
        {[&] { return ShownDialog() == nullptr || !ShownDialog()->Visible(); }, VK_ESCAPE},
        {[&] { return ShownDialog() != nullptr && ShownDialog()->Visible(); }, 'X'},
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(script.Count("P2.Cancel"), 1);
    EXPECT_EQ(script.Count("P2.Save"), 0);
}

} // namespace

}  // namespace wizardcancel_test
