// The transparent panel: margins for aligned children, the parent's background behind the
// caption, and Tag 222 drawing an ampersand as a character.
#include "ui/controls/qpxpanels.h"

#include "forms/framework/forms.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

namespace qpxpanels_test {

using namespace forms;
using namespace ui;

namespace {

class QPXPanelTest : public FormOnScreenTest {
protected:
    void SetUp() override
    {
        FormOnScreenTest::SetUp();
        panel = new TQPXPanel(form);
        panel->SetParent(form);
        panel->SetColor(clLime);
        panel->SetBevelOuter(bvNone);
        panel->SetBounds(20, 20, 120, 80);
        panel->Font().SetColor(clRed);
    }
    std::unique_ptr<TBitmap> Shot(const std::string& name)
    {
        form->Show();
        panel->Invalidate();
        form->Repaint();
        Pump(20);
        return CaptureWindow(panel->Handle(), name);
    }
    TQPXPanel* panel = nullptr;
};

TEST_F(QPXPanelTest, MarginsPlaceClientAlignedChildren)
{
    auto* child = new TPanel(form);
    child->SetParent(panel);
    child->SetAlign(alClient);
    panel->SetLeftMargin(10);
    panel->SetTopMargin(4);
    panel->SetRightMargin(6);
    panel->SetBottomMargin(2);
    EXPECT_EQ(child->Left(), 10);
    EXPECT_EQ(child->Top(), 4);
    EXPECT_EQ(child->Width(), 120 - 16);
    EXPECT_EQ(child->Height(), 80 - 6);
}

TEST_F(QPXPanelTest, TransparentPanelShowsTheParentBehindItsCaption)
{
    auto opaque = Shot("qpxpanel_opaque");
    EXPECT_EQ(PixelAt(*opaque, 5, 5), TColor(clLime));

    panel->SetTransparent(true);
    panel->SetCaption("Caption");
    auto transparent = Shot("qpxpanel_transparent");
    EXPECT_EQ(PixelAt(*transparent, 5, 5), TColor(clBlue));
    const RECT text = BoundsOfColor(*transparent, clRed);
    EXPECT_LT(text.left, text.right);
    EXPECT_GE(text.top, 20); // vertically centred
    EXPECT_LE(text.bottom, 60);
}

TEST_F(QPXPanelTest, Tag222DrawsTheAmpersand)
{
    panel->SetTransparent(true);
    panel->SetCaption("&&");
    auto prefix = Shot("qpxpanel_prefix");
    const RECT one = BoundsOfColor(*prefix, clRed); // "&&" is one ampersand
    panel->SetTag(222);
    auto literal = Shot("qpxpanel_tag222");
    const RECT two = BoundsOfColor(*literal, clRed); // drawn as two characters
    ASSERT_LT(one.left, one.right);
    EXPECT_GT(two.right - two.left, (one.right - one.left) * 3 / 2);
}

TEST_F(QPXPanelTest, RightToLeftWindowMirrorsTheCaptionAlignment)
{
    panel->SetTransparent(true);
    panel->SetAlignment(taLeftJustify);
    panel->SetCaption("Caption");
    const RECT left = BoundsOfColor(*Shot("qpxpanel_ltr"), clRed);
    SetWindowLongPtrA(panel->Handle(), GWL_EXSTYLE,
                      GetWindowLongPtrA(panel->Handle(), GWL_EXSTYLE) | WS_EX_RTLREADING);
    const RECT right = BoundsOfColor(*Shot("qpxpanel_rtl"), clRed);
    ASSERT_LT(left.left, left.right);
    EXPECT_LT(left.left, 10);
    EXPECT_GT(right.right, 110);
}

// The panel publishes what the standard panel publishes, with the same defaults, plus its own
// five settings, which carry no default and are always stored.
TEST_F(QPXPanelTest, PublishesTheStandardPanelsProperties)
{
    TPanel standard(nullptr);
    for (const rt::TPropInfo* prop : standard.ClassInfo().Props()) {
        SCOPED_TRACE(prop->Name);
        const rt::TPropInfo* own = panel->ClassInfo().FindProp(prop->Name);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Kind, prop->Kind);
        EXPECT_EQ(own->HasDefault, prop->HasDefault);
        if (prop->HasDefault) {
            EXPECT_EQ(own->Default, prop->Default);
        }
    }
    const rt::TPropInfo* border = panel->ClassInfo().FindProp("BorderStyle");
    ASSERT_NE(border, nullptr);
    rt::SetOrdProp(*panel, *border, bsSingle);
    EXPECT_EQ(panel->BorderStyle(), bsSingle);
    for (const char* name :
         {"Transparent", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin"}) {
        const rt::TPropInfo* prop = panel->ClassInfo().FindProp(name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_FALSE(prop->HasDefault) << name;
        EXPECT_TRUE(rt::IsStoredProp(*panel, *prop)) << name;
    }
}

} // namespace

}  // namespace qpxpanels_test
