// The transparent panel: margins for aligned children, the parent's background behind the
// caption, Tag 222 drawing an ampersand as a character, and the caption's reading order.
#include "ui/controls/qpxpanels.h"

#include "forms/framework/forms.h"
#include "runtime/core/seam.h"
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

// The reading order mirrors a left or right caption on a system that reads right-to-left,
// transparent or not; bdRightToLeftNoAlign keeps the alignment, and so does every mode on a
// system that reads left-to-right.
TEST_F(QPXPanelTest, RightToLeftReadingMirrorsTheCaptionAlignment)
{
    panel->SetAlignment(taLeftJustify);
    panel->SetCaption("HIH");
    struct {
        bool MiddleEast;
        TBiDiMode Mode;
        bool AtTheRight;
    } const cases[] = {{true, bdLeftToRight, false},
                       {true, bdRightToLeft, true},
                       {true, bdRightToLeftNoAlign, false},
                       {false, bdRightToLeft, false}};
    for (const bool transparent : {true, false}) {
        panel->SetTransparent(transparent);
        for (const auto& c : cases) {
            const std::string name = std::string("qpxpanel_bidi") + std::to_string(c.Mode) +
                                     (c.MiddleEast ? "_mideast" : "") +
                                     (transparent ? "_transparent" : "_opaque");
            SCOPED_TRACE(name);
            const auto locale = rt::ScopedSeam(SetMiddleEastOverride, [&] { return c.MiddleEast; });
            panel->SetBiDiMode(c.Mode);
            const RECT text = BoundsOfColor(*Shot(name), clRed);
            ASSERT_LT(text.left, text.right);
            if (c.AtTheRight) {
                EXPECT_GT(text.left, 60);
                EXPECT_GE(text.right, 110);
            } else {
                EXPECT_LT(text.left, 10);
                EXPECT_LT(text.right, 60);
            }
        }
    }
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
