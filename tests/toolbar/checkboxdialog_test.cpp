// The check-box question dialog driven modally: Yes, No and the close box with the check state
// coming back, the icon per kind with the message staying in its column, wrapping of a long
// message, and screenshots with and without an icon.
#include "toolbar/lib/controls/checkboxdialog.h"

#include "forms/drawing/icon.h"
#include "tests/forms/formscript.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace checkboxdialog_test {

using namespace forms;
using toolbarlib::ShowGenericCheckBoxDialog;
using toolbarlib::TGenericCheckBoxDlg;

namespace {

class CheckBoxDialogTest : public FormsTest {};

// The dialog's client area as the screen shows it.
std::unique_ptr<TBitmap> ShootClient(TGenericCheckBoxDlg* dialog, const std::string& name)
{
    RedrawWindow(dialog->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client{};
    GetClientRect(dialog->Handle(), &client);
    auto shot = std::make_unique<TBitmap>(client.right, client.bottom, pf24bit);
    const HDC dc = GetDC(dialog->Handle());
    BitBlt(shot->Canvas().Handle(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(dialog->Handle(), dc);
    SaveScreenshot(*shot, name);
    return shot;
}

bool HasColorOtherThan(TBitmap& shot, const RECT& area, TColor background)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (PixelAt(shot, x, y) != background)
                return true;
    return false;
}

} // namespace

TEST_F(CheckBoxDialogTest, YesAndNoAnswerAndTheCheckStateComesBack)
{
    struct {
        bool PressYes;
        bool CheckedIn;
        bool Toggle;
    } const cases[] = {{true, false, true}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PressYes ? "Yes" : "No");
        TFormScript script;
        std::unique_ptr<TBitmap> shot;
        TRect tableBounds{}, iconBounds{}, messageBounds{};
        script.Then([] { return TFormScript::FindForm<TGenericCheckBoxDlg>() != nullptr; },
                    [&] {
                        auto* dialog = TFormScript::FindForm<TGenericCheckBoxDlg>();
                        EXPECT_EQ(dialog->Caption(), "Toolbar");
                        EXPECT_EQ(dialog->OptionCheckBox->Caption(), "&Do not ask again");
                        EXPECT_EQ(dialog->OptionCheckBox->Checked(), c.CheckedIn);
                        if (c.Toggle)
                            dialog->OptionCheckBox->SetChecked(!c.CheckedIn);
                        if (c.PressYes) {
                            tableBounds = dialog->Table->BoundsRect();
                            iconBounds = dialog->Image1->BoundsRect();
                            messageBounds = dialog->MessageLabel->BoundsRect();
                            shot = ShootClient(dialog, "toolbar_checkboxdialog_warning");
                        }
                        TFormScript::Click(c.PressYes ? dialog->YesButton : dialog->NoButton);
                    });
        bool checked = c.CheckedIn;
        bool answer = !c.PressYes;
        ShowGenericCheckBoxDialog(nullptr, "Toolbar", "Remove the toolbar's history now?", checked,
                                  answer, toolbarlib::gcdWarning, "&Do not ask again");
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(answer, c.PressYes);
        EXPECT_EQ(checked, c.Toggle ? !c.CheckedIn : c.CheckedIn);
        if (shot) {
            // The warning icon in the first column, inside the 10-pixel border; the message
            // after the 10-pixel gap. Nothing is drawn in the border.
            EXPECT_EQ(tableBounds.left, 10);
            EXPECT_EQ(tableBounds.top, 10);
            EXPECT_EQ(iconBounds.left, 0);
            EXPECT_EQ(messageBounds.left, 42);
            const TColor face = PixelAt(*shot, 2, shot->Height() - 2);
            EXPECT_TRUE(HasColorOtherThan(*shot, RECT{10, 10, 42, 42}, face));
            EXPECT_FALSE(HasColorOtherThan(*shot, RECT{0, 0, 10, shot->Height()}, face));
            EXPECT_FALSE(HasColorOtherThan(*shot, RECT{0, 0, shot->Width(), 10}, face));
            EXPECT_FALSE(HasColorOtherThan(
                *shot, RECT{shot->Width() - 10, 0, shot->Width(), shot->Height()}, face));
        }
    }
}

TEST_F(CheckBoxDialogTest, TheCloseBoxAnswersNoAndKeepsTheCheckState)
{
    TFormScript script;
    std::unique_ptr<TBitmap> shot;
    script.Then([] { return TFormScript::FindForm<TGenericCheckBoxDlg>() != nullptr; },
                [&] {
                    auto* dialog = TFormScript::FindForm<TGenericCheckBoxDlg>();
                    EXPECT_FALSE(dialog->Image1->Visible());
                    dialog->OptionCheckBox->SetChecked(true);
                    shot = ShootClient(dialog, "toolbar_checkboxdialog_noicon");
                    PostMessageA(dialog->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
                });
    bool checked = false;
    bool answer = true;
    ShowGenericCheckBoxDialog(nullptr, "Toolbar", "Show the toolbar in new windows?", checked,
                              answer, toolbarlib::gcdNoIcon, "&Always");
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(answer);
    EXPECT_TRUE(checked);
    ASSERT_TRUE(shot);
    // Nothing is drawn where the icon would be.
    const TColor face = PixelAt(*shot, 2, shot->Height() - 2);
    EXPECT_FALSE(HasColorOtherThan(*shot, RECT{10, 10, 42, 42}, face));
}

TEST_F(CheckBoxDialogTest, TheKindPicksTheIconAndTheMessageKeepsItsColumn)
{
    struct {
        int Kind;
        bool Visible;
        bool HasIcon;
    } const kinds[] = {
        {0, true, true}, {1, true, true}, {2, false, false}, {3, true, true}, {7, true, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Kind);
        TGenericCheckBoxDlg dialog(nullptr);
        dialog.SetMessage("Short question?");
        dialog.SetKind(k.Kind);
        dialog.LayoutContent();
        EXPECT_EQ(dialog.Image1->Visible(), k.Visible);
        TGraphic* picture = dialog.Image1->Picture().Graphic();
        EXPECT_EQ(picture != nullptr && !picture->Empty(), k.HasIcon);
        EXPECT_EQ(dialog.MessageLabel->Left(), 42);
        EXPECT_EQ(dialog.MessageLabel->Top(), 0);
        // The buttons in the fourth and sixth columns of the last row.
        EXPECT_EQ(dialog.YesButton->Left(), 42);
        EXPECT_EQ(dialog.NoButton->Left(), 42 + 75 + 10);
        EXPECT_EQ(dialog.YesButton->Width(), 75);
        EXPECT_EQ(dialog.YesButton->Height(), 25);
    }
    // The icons of the kinds differ.
    auto iconOf = [](int kind) {
        TGenericCheckBoxDlg dialog(nullptr);
        dialog.SetKind(kind);
        dialog.LayoutContent();
        return RenderToBitmap(32, 32, [&](TCanvas& canvas) {
            canvas.Draw(0, 0, *dialog.Image1->Picture().Graphic());
        });
    };
    auto error = iconOf(0), information = iconOf(1), warning = iconOf(3);
    auto differ = [](TBitmap& a, TBitmap& b) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (PixelAt(a, x, y) != PixelAt(b, x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differ(*error, *information));
    EXPECT_TRUE(differ(*error, *warning));
    EXPECT_TRUE(differ(*information, *warning));
}

TEST_F(CheckBoxDialogTest, AShortMessageKeepsTheNarrowestDialogAndALongOneWrapsWithinItsMaximum)
{
    TGenericCheckBoxDlg dialog(nullptr);
    dialog.SetKind(toolbarlib::gcdInformation);
    dialog.SetMessage("Go?");
    dialog.OptionCheckBox->SetCaption("&Remember");
    dialog.LayoutContent();
    // The fixed columns: 32 + 10 + 75 + 10 + 75 + 154, and the border on both sides.
    EXPECT_EQ(dialog.ClientWidth(), 356 + 20);
    EXPECT_EQ(dialog.MessageLabel->Height(), 32); // the icon row's minimum
    const int checkTop = dialog.OptionCheckBox->Top();
    EXPECT_EQ(checkTop, 32 + 10);

    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "The toolbar keeps a list of the pages you searched. ";
    dialog.SetMessage(text);
    dialog.LayoutContent();
    EXPECT_LE(dialog.MessageLabel->Width(), TGenericCheckBoxDlg::MaxMessageWidth);
    EXPECT_GT(dialog.MessageLabel->Width(), TGenericCheckBoxDlg::MaxMessageWidth - 40);
    EXPECT_EQ(dialog.ClientWidth(), 42 + dialog.MessageLabel->Width() + 20);
    EXPECT_LE(dialog.Width(), 800);
    EXPECT_GT(dialog.MessageLabel->Height(), 5 * 13); // many lines
    // The rows below move down with the message.
    EXPECT_EQ(dialog.OptionCheckBox->Top(), dialog.MessageLabel->Height() + 10);
    EXPECT_EQ(dialog.YesButton->Top(),
              dialog.OptionCheckBox->Top() + dialog.OptionCheckBox->Height());
    EXPECT_EQ(dialog.ClientHeight(), dialog.YesButton->Top() + 25 + 20);
}

}  // namespace checkboxdialog_test
