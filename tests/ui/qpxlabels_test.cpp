// The label: word wrap by default, ellipsis only without auto-size, and Layout and
// VerticalAlignment moving the text one after the other.
#include "ui/controls/qpxlabels.h"

#include "forms/framework/forms.h"
#include "runtime/core/seam.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace qpxlabels_test {

using namespace forms;
using namespace ui;

namespace {

class QPXLabelTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetColor(clWhite);
        form->SetBounds(100, 100, 300, 200);
        label = new TQPXLabel(form);
        label->SetParent(form);
        label->SetBounds(10, 10, 80, 17);
    }
    int LineHeight()
    {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, label->Font().Handle());
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return metrics.tmHeight;
    }
    // The top row of the font colour in the form.
    int TextTop(const std::string& name)
    {
        form->Show();
        form->Repaint();
        Pump(20);
        auto shot = CaptureWindow(form->Handle(), name);
        return BoundsOfColor(*shot, clRed).top;
    }
    TForm* form = nullptr;
    TQPXLabel* label = nullptr;
};

} // namespace

TEST_F(QPXLabelTest, WrapsByDefaultAndGrowsDownwards)
{
    EXPECT_TRUE(label->WordWrap());
    EXPECT_TRUE(label->AutoSize());
    EXPECT_FALSE(label->Transparent());
    EXPECT_TRUE(label->ShowAccelChar());

    label->SetCaption("one two three four five six seven eight nine ten");
    EXPECT_EQ(label->Width(), 80);
    EXPECT_GE(label->Height(), 3 * LineHeight());

    label->SetWordWrap(false);
    EXPECT_GT(label->Width(), 80);
    EXPECT_EQ(label->Height(), LineHeight());

    label->SetCaption(""); // still one line high
    EXPECT_EQ(label->Height(), LineHeight());
}

TEST_F(QPXLabelTest, EllipsisOnlyWithoutAutoSize)
{
    label->SetEllipsis(elEnd);
    EXPECT_EQ(label->DrawFlags() & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS), 0u);
    label->SetAutoSize(false);
    label->SetEllipsis(elEnd);
    EXPECT_EQ(label->DrawFlags(), UINT(DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT | DT_END_ELLIPSIS));
    label->SetEllipsis(elPath);
    label->SetAlignment(taCenter);
    EXPECT_EQ(label->DrawFlags(),
              UINT(DT_WORDBREAK | DT_EXPANDTABS | DT_CENTER | DT_PATH_ELLIPSIS));
    label->SetAutoSize(true); // resets the ellipsis
    EXPECT_EQ(label->Ellipsis(), elNone);

    // Drawn with an end ellipsis, a long caption stays inside the label.
    label->SetAutoSize(false);
    label->SetWordWrap(false);
    label->SetEllipsis(elEnd);
    label->SetBounds(10, 10, 60, 20);
    label->Font().SetColor(clRed);
    label->SetCaption("A caption far wider than the label can show");
    TextTop("qpxlabel_ellipsis");
    auto shot = CaptureWindow(form->Handle());
    const RECT text = BoundsOfColor(*shot, clRed);
    EXPECT_GT(text.right, 10);
    EXPECT_LE(text.right, 70);
}

TEST_F(QPXLabelTest, LayoutAndVerticalAlignmentBothMoveTheText)
{
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 100, 120);
    label->Font().SetColor(clRed);
    label->SetCaption("HIH"); // upright strokes: pure colour even with smoothed fonts
    const int top = TextTop("qpxlabel_top");
    label->SetLayout(tlCenter);
    const int layoutOnly = TextTop("qpxlabel_layout_center");
    label->SetVerticalAlignment(vaCenter);
    const int both = TextTop("qpxlabel_layout_and_alignment_center");
    const int shift = (120 - LineHeight()) / 2;
    EXPECT_NEAR(layoutOnly - top, shift, 1);
    EXPECT_NEAR(both - layoutOnly, shift, 1); // moved a second time

    // Transparent: the form's colour shows where the label would fill with its own.
    label->SetColor(clYellow);
    label->SetLayout(tlTop);
    label->SetVerticalAlignment(ui::vaTop);
    TextTop("qpxlabel_opaque");
    auto opaque = CaptureWindow(form->Handle());
    EXPECT_EQ(PixelAt(*opaque, 60, 100), clYellow);
    label->SetTransparent(true);
    TextTop("qpxlabel_transparent");
    auto transparent = CaptureWindow(form->Handle());
    EXPECT_EQ(PixelAt(*transparent, 60, 100), clWhite);
}

// On a system that reads right-to-left, bdRightToLeft draws a left-aligned text from the
// label's right edge; left-to-right and bdRightToLeftNoAlign keep it at the left.
TEST_F(QPXLabelTest, RightToLeftReadingDrawsTheTextFromTheRightEdge)
{
    const auto locale = rt::ScopedSeam(SetMiddleEastOverride, [] { return true; });
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 200, 20);
    label->Font().SetColor(clRed);
    label->SetCaption("HIH");
    form->Show();
    const auto textBounds = [&](TBiDiMode mode, const std::string& name) {
        label->SetBiDiMode(mode);
        form->Repaint();
        Pump(20);
        return BoundsOfColor(*CaptureWindow(form->Handle(), name), clRed);
    };
    const RECT ltr = textBounds(bdLeftToRight, "qpxlabel_bidi_ltr");
    const RECT rtl = textBounds(bdRightToLeft, "qpxlabel_bidi_rtl");
    const RECT noAlign = textBounds(bdRightToLeftNoAlign, "qpxlabel_bidi_noalign");
    ASSERT_LT(ltr.left, ltr.right);
    EXPECT_LT(ltr.left, 15);
    ASSERT_LT(rtl.left, rtl.right);
    EXPECT_GT(rtl.left, 110);
    EXPECT_GE(rtl.right, 200); // the label ends at x 210
    EXPECT_LE(rtl.right, 210);
    EXPECT_LT(noAlign.left, 15);
}

}  // namespace qpxlabels_test
