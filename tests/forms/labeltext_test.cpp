#include "forms/standardcontrols/labeltext.h"

#include "forms/drawing/bitmap.h"
#include "runtime/core/handles.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

namespace labeltext_test {

using namespace forms;

namespace {

TEST(LabelText, AnEmptyCaptionMeasuresAsOneSpace)
{
    struct Case {
        const char* caption;
        bool showAccelChar;
        const char* measured;
    } cases[] = {
        {"", true, " "},   {"", false, " "},    {"&", true, "& "},
        {"&", false, "&"}, {"&&", true, "&&"}, {"Name:", true, "Name:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelMeasureText(c.caption, c.showAccelChar), c.measured)
            << '"' << c.caption << "\" " << c.showAccelChar;
}

// Enabled text is drawn in its colour; disabled text in the shadow colour over the highlight
// colour one pixel lower right; measuring draws nothing.
TEST(LabelText, DisabledTextIsEmbossed)
{
    // Without smoothing, so that every pixel of a glyph has the exact colour.
    const rt::TGdiObject<HFONT> font(CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0,
                                                 0, NONANTIALIASED_QUALITY, 0, "Arial"));
    const auto draw = [&](bool enabled, UINT flags, const std::string& name) {
        return RenderToBitmap(
            80, 40,
            [&](TCanvas& canvas) {
                const rt::TSelectObject selected(canvas.Handle(), font.Get());
                RECT box{4, 4, 76, 36};
                DrawLabelText(canvas.Handle(), "HH", box, flags, enabled, clRed);
                if (flags & DT_CALCRECT) {
                    EXPECT_GT(box.right, 4);
                }
            },
            name, clBlue);
    };
    const auto enabled = draw(true, DT_NOPREFIX, "labeltext_enabled");
    const auto disabled = draw(false, DT_NOPREFIX, "labeltext_disabled");
    const auto measured = draw(false, DT_NOPREFIX | DT_CALCRECT, {});

    const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
    const RECT red = BoundsOfColor(*enabled, clRed);
    EXPECT_LT(red.left, red.right);
    EXPECT_EQ(BoundsOfColor(*disabled, clRed).right, 0);
    const RECT lit = BoundsOfColor(*disabled, highlight);
    const RECT dark = BoundsOfColor(*disabled, shadow);
    EXPECT_LT(lit.left, lit.right);
    EXPECT_LT(dark.left, dark.right);
    // The shadow covers the highlight but for its lower right edge.
    EXPECT_EQ(lit.right, dark.right + 1);
    EXPECT_EQ(lit.bottom, dark.bottom + 1);
    EXPECT_EQ(BoundsOfColor(*measured, clBlue).right, 80); // nothing drawn over the background
}

} // namespace

}  // namespace labeltext_test
