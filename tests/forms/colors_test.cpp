#include "forms/drawing/graphics.h"
#include "forms/drawing/screen.h"
#include "runtime/core/seam.h"

#include <gtest/gtest.h>

namespace colors_test {

using namespace forms;

TEST(Colors, SystemColorsResolveAndTheHookComesFirst)
{
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clBtnFace), TColor(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(clBtnFace, TColor(0x8000000F));

    const TColor link = TColor(0x80000082);
    {
        const auto linkColour = rt::ScopedSeam(SetColorToRGBHook, [](TColor color, TColor& rgb) {
            if (color != TColor(0x80000082))
                return false;
            rgb = 0x123456;
            return true;
        });
        EXPECT_EQ(ColorToRGB(link), 0x123456);
        EXPECT_EQ(ColorToRGB(clWindow), TColor(GetSysColor(COLOR_WINDOW)));
    }
    EXPECT_EQ(ColorToRGB(link), TColor(GetSysColor(0x82)));
}

TEST(Colors, Texts)
{
    struct Case {
        TColor color;
        const char* text;
    };
    const Case cases[] = {{clBlack, "clBlack"},
                          {clMoneyGreen, "clMoneyGreen"},
                          {clBtnFace, "clBtnFace"},
                          {clNone, "clNone"},
                          {clDefault, "clDefault"},
                          {cl3DDkShadow, "cl3DDkShadow"},
                          {clMenuBar, "clMenuBar"},
                          {0x123456, "$00123456"},
                          {TColor(0x80000082), "$80000082"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    }
    EXPECT_EQ(ColorToString(clLtGray), "clSilver");
    EXPECT_EQ(StringToColor("CLRED"), clRed);
    EXPECT_EQ(StringToColor("255"), clRed);
    EXPECT_THROW(StringToColor("clReddish"), rt::EConvertError);
    int count = 0;
    GetColorValues([&](const std::string&) { ++count; });
    EXPECT_EQ(count, 52);
}

TEST(PixelsPerInch, FontSizeAndHeightFollowTheDensity)
{
    const auto density = rt::ScopedSeam(&TScreen::SetPixelsPerInchOverride, 120);
    EXPECT_EQ(Screen().PixelsPerInch(), 120);
    TFont font;
    EXPECT_EQ(font.PixelsPerInch(), 120);
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Height(), -13);
    font.SetSize(10);
    EXPECT_EQ(font.Height(), -17);
    font.SetHeight(-16);
    EXPECT_EQ(font.Size(), 10); // 16 * 72 / 120 = 9.6, rounded

    // A font of another density keeps its point size when assigned.
    {
        const auto classic = rt::ScopedSeam(&TScreen::SetPixelsPerInchOverride, 96);
        TFont other;
        other.Assign(font);
        EXPECT_EQ(other.Size(), 10);
        EXPECT_EQ(other.Height(), -13);
    }
    const auto system = rt::ScopedSeam(&TScreen::SetPixelsPerInchOverride, 0);
    EXPECT_GT(Screen().PixelsPerInch(), 0);
}

TEST(GraphicsObjects, ChangesNotifyAndHandlesFollowAttributes)
{
    TFont font;
    int changes = 0;
    font.OnChange = [&](rt::TPersistent*) { ++changes; };
    const HFONT first = font.Handle();
    EXPECT_EQ(font.Handle(), first);
    font.SetStyle(FontStyle(fsBold) | FontStyle(fsItalic));
    font.SetStyle(FontStyle(fsBold) | FontStyle(fsItalic)); // no change, no event
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(font.HandleAllocated());
    LOGFONTA log{};
    ASSERT_NE(GetObjectA(font.Handle(), sizeof(log), &log), 0);
    EXPECT_EQ(log.lfWeight, FW_BOLD);
    EXPECT_EQ(log.lfItalic, 1);
    EXPECT_EQ(log.lfHeight, font.Height());

    TFont copy;
    copy.SetHandle(font.Handle());
    EXPECT_EQ(copy.Data(), font.Data());

    TBrush brush;
    EXPECT_EQ(brush.Style(), bsSolid);
    brush.SetStyle(bsClear);
    brush.SetColor(clRed);
    EXPECT_EQ(brush.Style(), bsSolid); // a colour makes a clear brush solid
    TBrush other;
    other.Assign(brush);
    EXPECT_EQ(other.Data(), brush.Data());

    TPen pen;
    pen.SetStyle(psInsideFrame);
    pen.SetWidth(3);
    LOGPEN logPen{};
    ASSERT_NE(GetObjectA(pen.Handle(), sizeof(logPen), &logPen), 0);
    EXPECT_EQ(logPen.lopnStyle, UINT(PS_INSIDEFRAME));
    EXPECT_EQ(logPen.lopnWidth.x, 3);
    EXPECT_EQ(PenModeToROP2(pmXor), R2_XORPEN);

    EXPECT_THROW(font.Assign(&pen), rt::EConvertError);
}

TEST(ScreenCursors, PredefinedAndOwnCursors)
{
    EXPECT_EQ(Screen().Cursors(crHandPoint), LoadCursorA(nullptr, IDC_HAND));
    EXPECT_EQ(Screen().Cursors(crSizeWE), LoadCursorA(nullptr, IDC_SIZEWE));
    EXPECT_EQ(Screen().Cursors(crDrag), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(Screen().Cursors(crNone), nullptr);

    const HCURSOR own = CopyCursor(LoadCursorA(nullptr, IDC_CROSS));
    Screen().SetCursors(5, own);
    EXPECT_EQ(Screen().Cursors(5), own);
    Screen().SetCursor(5);
    EXPECT_EQ(Screen().Cursor(), 5);
    EXPECT_EQ(GetCursor(), own);
    Screen().SetCursor(crDefault);
    Screen().SetCursors(5, nullptr); // destroys it
    EXPECT_EQ(Screen().Cursors(5), LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace colors_test
