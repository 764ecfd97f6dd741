#include "forms/standardcontrols/comctrls.h"
#include "forms/standardcontrols/extctrls.h"
#include "forms/standardcontrols/listboxes.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/capture.h"
#include "tests/forms/framework.h"

namespace controls_screenshot_test {

using namespace forms;

namespace {

class ControlsScreenshotTest : public FormsTest {};

template <class T> T* Put(TWinControl* parent, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

} // namespace

TEST_F(ControlsScreenshotTest, AFormWithEveryControlKind)
{
    auto* form = new TForm(&Application());
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 420, 300);
    form->SetColor(clBtnFace);

    auto* label = Put<TLabel>(form, 10, 10, 120, 17);
    label->SetAutoSize(false);
    label->SetCaption("&Search engine:");
    label->SetColor(clYellow);
    auto* combo = Put<TComboBox>(form, 140, 8, 150, 21);
    combo->Items().Add("Google");
    combo->SetItemIndex(0);
    auto* edit = Put<TEdit>(form, 10, 40, 130, 21);
    edit->SetText("query");
    auto* memo = Put<TMemo>(form, 150, 40, 140, 60);
    memo->Lines().SetTextStr("License\nterms");
    auto* check = Put<TCheckBox>(form, 10, 70, 130, 17);
    check->SetCaption("&Documents");
    check->SetChecked(true);
    auto* radio = Put<TRadioButton>(form, 10, 90, 130, 17);
    radio->SetCaption("&Skip");
    radio->SetChecked(true);
    auto* list = Put<TListBox>(form, 10, 115, 130, 60);
    list->Items().Add("alpha");
    list->Items().Add("beta");
    list->SetItemIndex(1);
    auto* tree = Put<TTreeView>(form, 150, 110, 140, 100);
    TTreeNode* root = tree->Items().Add(nullptr, "Mail");
    tree->Items().AddChild(root, "Inbox");
    root->Expand(false);
    auto* progress = Put<TProgressBar>(form, 10, 220, 280, 16);
    progress->SetSmooth(true);
    progress->SetPosition(50);
    auto* bevel = Put<TBevel>(form, 10, 245, 280, 2);
    bevel->SetShape(bsTopLine);
    auto* button = Put<TButton>(form, 300, 260, 100, 25);
    button->SetCaption("OK");
    button->SetDefault(true);
    form->Show();
    Pump(100);

    const TWindowCapture capture(form->Handle(), "standard_controls");
    // The opaque label fills exactly its bounds.
    const RECT yellow = capture.BoundsOf(clYellow);
    EXPECT_EQ(yellow.left, 10);
    EXPECT_EQ(yellow.top, 10);
    EXPECT_EQ(yellow.right, 130);
    EXPECT_EQ(yellow.bottom, 27);
    // The smooth bar fills about half its width in the highlight colour.
    int filled = 0;
    for (int x = 10; x < 290; ++x)
        filled += capture.At(x, 228) == ColorToRGB(clHighlight) ? 1 : 0;
    EXPECT_GT(filled, 110);
    EXPECT_LT(filled, 170);
    // The bevel's line: shadow right above highlight, at the bevel's top.
    int lineAt = -1;
    for (int y = 243; y < 249 && lineAt < 0; ++y)
        if (capture.At(100, y) == ColorToRGB(clBtnShadow) &&
            capture.At(100, y + 1) == ColorToRGB(clBtnHighlight))
            lineAt = y;
    EXPECT_EQ(lineAt, 245);
    // Edits and lists paint their window colour inside their bounds.
    EXPECT_EQ(capture.At(120, 50), ColorToRGB(clWindow));
    EXPECT_EQ(capture.At(280, 200), ColorToRGB(clWindow));
}

TEST_F(ControlsScreenshotTest, TheHintCycleShowsAndHidesAButtonsHint)
{
    // The hint follows the real cursor, which other test programs' windows share: alone.
    if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
        GTEST_SKIP() << "runs alone as test_forms_focus";
    auto* form = new TForm(&Application());
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 200, 100);
    auto* button = Put<TButton>(form, 0, 0, 200, 100);
    button->SetCaption("Options");
    button->SetHint("Open the options|Opens the options dialog");
    button->SetShowHint(true);
    form->Show();
    Application().SetHintPause(20);
    Application().SetHintHidePause(300);
    SetCursorPos(150, 150);
    button->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(50, 50));
    ASSERT_TRUE(PumpUntil(
        [] {
            return Application().HintWindow() != nullptr &&
                   IsWindowVisible(Application().HintWindow()->Handle());
        },
        2000));
    EXPECT_EQ(Application().HintWindow()->Caption(), "Open the options");
    // It goes by itself after the hide pause.
    EXPECT_TRUE(
        PumpUntil([] { return !IsWindowVisible(Application().HintWindow()->Handle()); }, 3000));
    Application().SetHintPause(500);
    Application().SetHintHidePause(2500);
}

}  // namespace controls_screenshot_test
