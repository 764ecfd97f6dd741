// The link: its size follows the caption and the hot font (also when the mouse leaves without
// a message), the underline rules, the link colour through the colour hook, and Enter.
#include "ui/controls/hyperlinks.h"

#include "forms/framework/forms.h"
#include "forms/drawing/screen.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uiseams.h"

#include <gtest/gtest.h>

namespace hyperlinks_test {

using namespace forms;
using namespace ui;

namespace {

constexpr TColor kLink = 0x2020E0; // what the hook answers for the browser's link colour
constexpr TColor kHot = 0x20A020;

class HyperLinkTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        colors.Colors[clLinkColor] = kLink;
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetColor(clWhite);
        form->SetBounds(100, 100, 300, 120);
        link = new THyperLink(form);
        link->SetParent(form);
        link->SetLeft(10);
        link->SetTop(10);
        link->SetCaption("Learn more about search");
        form->Show();
        Pump(20);
    }
    // Size of the text in the font, as the link measures it.
    static SIZE Measure(TFont& font, const std::string& text)
    {
        const HDC dc = GetDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, font.Handle());
        RECT box{0, 0, 4096, 4096};
        DrawTextA(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return {box.right, box.bottom};
    }
    std::unique_ptr<TBitmap> Shot(const std::string& name)
    {
        link->Repaint();
        return CaptureWindow(link->Handle(), name);
    }
    // The longest run of the colour in any row (an underline is as wide as the text).
    static int LongestRun(TBitmap& bitmap, TColor color)
    {
        int best = 0;
        for (int y = 0; y < bitmap.Height(); ++y) {
            int run = 0;
            for (int x = 0; x < bitmap.Width(); ++x) {
                run = PixelAt(bitmap, x, y) == color ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        return best;
    }

    TColorOverrides colors;
    TFakeCursor cursor;
    TForm* form = nullptr;
    THyperLink* link = nullptr;
};

} // namespace

TEST_F(HyperLinkTest, SizesItselfToTheCaption)
{
    EXPECT_TRUE(link->AutoSize());
    EXPECT_TRUE(link->TabStop());
    EXPECT_TRUE(link->ForceUnderline());
    EXPECT_FALSE(link->Hottrack());
    EXPECT_EQ(link->LinkColor(), clLinkColor);
    EXPECT_EQ(link->Cursor(), crHandPoint);
    EXPECT_EQ(link->HoverTimer().Interval(), 55u);
    EXPECT_FALSE(link->HoverTimer().Enabled());

    const SIZE text = Measure(link->Font(), "Learn more about search");
    EXPECT_EQ(link->Width(), text.cx + 2);
    EXPECT_EQ(link->Height(), text.cy + 2);
    EXPECT_EQ(link->Left(), 10);
    EXPECT_EQ(link->Top(), 10);

    link->SetCaption(""); // as high as one line, 2 pixels wide
    EXPECT_EQ(link->Width(), 2);
    EXPECT_EQ(link->Height(), Measure(link->Font(), " ").cy + 2);

    link->SetAutoSize(false);
    link->SetCaption("A much longer caption than before");
    EXPECT_EQ(link->Width(), 2);

    struct {
        bool WordWrap;
        TEllipsis Ellipsis;
        UINT Flags;
    } const flags[] = {{false, elNone, 0x920},
                       {true, elNone, 0x910},
                       {false, elEnd, 0x8920},
                       {true, elPath, 0x4910}};
    for (const auto& f : flags) {
        link->SetWordWrap(f.WordWrap);
        link->SetEllipsis(f.Ellipsis);
        EXPECT_EQ(link->DrawFlags(), f.Flags);
    }
}

TEST_F(HyperLinkTest, HotTrackFontWidensWhileTheMouseIsInsideAndPollingSeesItLeave)
{
    link->SetHottrack(true);
    TFont hot;
    hot.Assign(link->Font());
    hot.SetStyle(forms::FontStyle(fsBold));
    hot.SetSize(link->Font().Size() + 4);
    hot.SetColor(kHot);
    link->SetHottrackFont(hot);
    const int plainWidth = link->Width();

    cursor.MoveTo(link->Handle(), 3, 3);
    SendMessageA(link->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(link->MouseInside());
    EXPECT_TRUE(link->HoverTimer().Enabled());
    EXPECT_EQ(link->Width(), Measure(link->HottrackFont(), "Learn more about search").cx + 2);
    EXPECT_GT(link->Width(), plainWidth);
    auto hotShot = Shot("hyperlink_hot");
    EXPECT_GT(LongestRun(*hotShot, kHot), 0);
    EXPECT_EQ(LongestRun(*hotShot, kLink), 0);

    // The mouse leaves without another message: the 55 ms polling notices.
    cursor.MoveTo(link->Handle(), -50, -50);
    EXPECT_TRUE(PumpUntil([&] { return !link->MouseInside(); }, 2000));
    EXPECT_EQ(link->Width(), plainWidth);
    EXPECT_FALSE(link->HoverTimer().Enabled());

    // A failed cursor query counts as outside.
    cursor.MoveTo(link->Handle(), 3, 3);
    link->UpdateMouseInside();
    EXPECT_TRUE(link->MouseInside());
    cursor.Known = false;
    link->UpdateMouseInside();
    EXPECT_FALSE(link->MouseInside());
}

TEST_F(HyperLinkTest, UnderlineAndColoursFollowTheRules)
{
    const int textWidth = link->Width() - 2;
    auto plain = Shot("hyperlink_underlined");
    // The link colour comes from the colour hook; the underline runs along the whole caption.
    EXPECT_GE(LongestRun(*plain, kLink), textWidth - 2);

    link->SetForceUnderline(false);
    auto bare = Shot("hyperlink_plain");
    EXPECT_GT(LongestRun(*bare, kLink), 0);
    EXPECT_LT(LongestRun(*bare, kLink), textWidth / 2);

    // With hot tracking on, the normal state uses the plain font whatever ForceUnderline says.
    link->SetForceUnderline(true);
    link->SetHottrack(true);
    auto tracked = Shot("hyperlink_hottrack_normal");
    EXPECT_LT(LongestRun(*tracked, kLink), textWidth / 2);

    // Disabled: shadow colour, never the link colour.
    colors.Colors[clBtnShadow] = 0x808000;
    link->SetEnabled(false);
    auto disabled = Shot("hyperlink_disabled");
    EXPECT_EQ(LongestRun(*disabled, kLink), 0);
    EXPECT_GT(LongestRun(*disabled, TColor(0x808000)), 0);
}

TEST_F(HyperLinkTest, EnterFiresOnClickOnce)
{
    int clicks = 0;
    link->OnClick = [&](rt::TPersistent*) { ++clicks; };
    link->SetFocus();
    ASSERT_TRUE(link->Focused());
    EXPECT_NE(link->Perform(CM_WANTSPECIALKEY, VK_RETURN), 0);
    SendMessageA(link->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(link->Handle(), WM_KEYUP, VK_RETURN, 0);
    Pump(20);
    EXPECT_EQ(clicks, 1);
}

}  // namespace hyperlinks_test
