// The header panel: icon place, client area right of the icon column and below the band, the
// band's colours and lines, the bottom frame line and where the caption sits.
#include "ui/controls/headerpanel.h"

#include "forms/framework/forms.h"
#include "forms/framework/menus.h"
#include "forms/framework/panels.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/tablecontrol/qpxtablecontrol.h"
#include "ui/tablecontrol/qpxtablecontrolcontainers.h"

#include <gtest/gtest.h>

namespace headerpanel_test {

using namespace forms;
using namespace ui;

namespace {

class QPXPanel2004Test : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetBounds(50, 50, 320, 200);
        header = new TQPXPanel2004(form);
        header->SetParent(form);
        header->SetBounds(10, 10, 300, 150);
    }
    std::unique_ptr<TBitmap> Shot(const std::string& name)
    {
        form->Show();
        header->Invalidate();
        form->Repaint();
        Pump(20);
        return CaptureWindow(header->Handle(), name);
    }
    TForm* form = nullptr;
    TQPXPanel2004* header = nullptr;
};

TEST_F(QPXPanel2004Test, IconPlaceFollowsItsHeight)
{
    EXPECT_EQ(header->IconRect().left, 5);
    EXPECT_EQ(header->IconRect().top, 5);
    header->SetIconHeight(16);
    header->SetIconWidth(16);
    EXPECT_EQ(header->IconRect().left, 6);
    EXPECT_EQ(header->IconRect().top, 5);
    EXPECT_EQ(header->IconRect().bottom, 21);
    EXPECT_EQ(header->Icon().Height(), 16);
}

TEST_F(QPXPanel2004Test, ChildrenSitRightOfTheIconAndBelowTheBand)
{
    auto* child = new TPanel(form);
    child->SetParent(header);
    child->SetAlign(alClient);
    EXPECT_EQ(child->Left(), 42);
    EXPECT_EQ(child->Top(), 33);
    EXPECT_EQ(child->Width(), 300 - 5 - 42);
    EXPECT_EQ(child->Height(), 150 - 6 - 33);
    header->SetIconWidth(16);
    EXPECT_EQ(child->Left(), 26);
}

TEST_F(QPXPanel2004Test, BandLinesAndBottomFrame)
{
    auto shot = Shot("qpxpanel2004_default");
    const TColor window = ColorToRGB(clWindow);
    const TColor line = BlendColorsPercent(header->BandColorLeft(), clBtnShadow, 30);
    EXPECT_TRUE(Near(PixelAt(*shot, 20, 12), header->BandColorLeft(), 2));
    EXPECT_TRUE(Near(PixelAt(*shot, 280, 12), header->BandColorRight(), 2));
    EXPECT_TRUE(Near(PixelAt(*shot, 0, 0), line, 3));
    EXPECT_TRUE(Near(PixelAt(*shot, 0, 27), line, 3));
    EXPECT_TRUE(Near(PixelAt(*shot, 0, 149), line, 3));
    EXPECT_EQ(PixelAt(*shot, 150, 100), window);

    header->SetDrawBottomFrame(false);
    auto open = Shot("qpxpanel2004_nobottom");
    EXPECT_EQ(PixelAt(*open, 0, 149), window);
    EXPECT_TRUE(Near(PixelAt(*open, 0, 27), line, 3));
}

TEST_F(QPXPanel2004Test, CaptionSitsInTheBandRightOfTheIcon)
{
    header->CaptionFont().SetHeight(12);
    header->CaptionFont().SetColor(clRed);
    header->SetCaption("Header");
    auto shot = Shot("qpxpanel2004_caption");
    const RECT text = BoundsOfColor(*shot, clRed);
    ASSERT_LT(text.left, text.right);
    EXPECT_GE(text.left, 42);
    EXPECT_GE(text.top, 8); // (27 - 12) = 15: 7 + 1
    EXPECT_LE(text.bottom, 8 + 12);
}

// Font and Icon are published as a form stores them: the caption's font, apart from the
// control's own, and a copy of the icon.
TEST_F(QPXPanel2004Test, FontAndIconArePublished)
{
    const rt::TPropInfo* font = header->ClassInfo().FindProp("Font");
    const rt::TPropInfo* icon = header->ClassInfo().FindProp("Icon");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(rt::GetObjectProp(*header, *font), &header->CaptionFont());
    EXPECT_EQ(rt::GetObjectProp(*header, *icon), &header->Icon());
    TFont stored;
    stored.SetName("Courier New");
    stored.SetSize(14);
    rt::SetObjectProp(*header, *font, &stored);
    EXPECT_EQ(header->CaptionFont().Name(), "Courier New");
    EXPECT_EQ(header->CaptionFont().Size(), 14);
    EXPECT_NE(header->Font().Name(), "Courier New");
    TIcon other;
    other.SetSize(16, 16);
    rt::SetObjectProp(*header, *icon, &other);
    EXPECT_NE(&header->Icon(), &other);
    EXPECT_EQ(header->Icon().Width(), 16);
}

// The reading order, size constraints, docking and dragging are published with the defaults
// every control starts with; a reading order of its own is stored, the parent's is not.
TEST_F(QPXPanel2004Test, ReadingOrderConstraintsAndDraggingArePublished)
{
    const rt::TClassInfo& info = header->ClassInfo();
    struct {
        const char* Name;
        int64_t Default;
    } const defaults[] = {{"ParentBiDiMode", 1},
                          {"DockSite", 0},
                          {"DragCursor", crDrag},
                          {"DragKind", dkDrag},
                          {"DragMode", dmManual}};
    for (const auto& e : defaults) {
        SCOPED_TRACE(e.Name);
        const rt::TPropInfo* prop = info.FindProp(e.Name);
        ASSERT_NE(prop, nullptr);
        ASSERT_TRUE(prop->HasDefault);
        EXPECT_EQ(prop->Default, e.Default);
        EXPECT_TRUE(rt::IsDefaultPropValue(*header, *prop));
    }
    const rt::TPropInfo* bidi = info.FindProp("BiDiMode");
    ASSERT_NE(bidi, nullptr);
    EXPECT_FALSE(rt::IsStoredProp(*header, *bidi));
    rt::SetOrdProp(*header, *bidi, bdRightToLeft);
    EXPECT_EQ(header->BiDiMode(), bdRightToLeft);
    EXPECT_FALSE(header->ParentBiDiMode());
    EXPECT_TRUE(rt::IsStoredProp(*header, *bidi));

    rt::SetOrdProp(*header, *info.FindProp("DragMode"), dmAutomatic);
    EXPECT_EQ(header->DragMode(), dmAutomatic);

    const rt::TPropInfo* constraints = info.FindProp("Constraints");
    ASSERT_NE(constraints, nullptr);
    EXPECT_EQ(rt::GetObjectProp(*header, *constraints), &header->Constraints());
    TSizeConstraints stored;
    stored.SetMinWidth(120);
    rt::SetObjectProp(*header, *constraints, &stored);
    EXPECT_EQ(header->Constraints().MinWidth(), 120);
}

// The header panel and the table controls publish PopupMenu: the menu set through the property
// comes up on a right-click, naming the control, and a freed menu is forgotten.
TEST_F(QPXPanel2004Test, PopupMenuIsPublishedAndShownOnARightClick)
{
    auto* table = new TQPXTableControl(form);
    table->SetParent(form);
    table->SetBounds(10, 165, 100, 30);
    auto* container = new TQPXTableControlContainer(form);
    container->SetParent(form);
    container->SetBounds(120, 165, 100, 30);
    form->Show();
    for (TWinControl* control : std::initializer_list<TWinControl*>{header, table, container}) {
        SCOPED_TRACE(control->ClassName());
        const rt::TPropInfo* prop = control->ClassInfo().FindProp("PopupMenu");
        ASSERT_NE(prop, nullptr);
        auto* menu = new TPopupMenu(nullptr);
        TComponent* shownFor = nullptr;
        menu->OnPopup = [&](rt::TPersistent*) { shownFor = menu->PopupComponent(); };
        rt::SetObjectProp(*control, *prop, menu);
        EXPECT_EQ(rt::GetObjectProp(*control, *prop), menu);
        SetTimer(PopupListWindow(), 1, 100, [](HWND window, UINT, UINT_PTR id, DWORD) {
            KillTimer(window, id);
            EndMenu();
        });
        const TPoint at = control->ClientToScreen({5, 5});
        EXPECT_NE(SendMessageA(control->Handle(), WM_CONTEXTMENU,
                               reinterpret_cast<WPARAM>(control->Handle()), MAKELPARAM(at.x, at.y)),
                  0);
        EXPECT_EQ(shownFor, control);
        delete menu;
        EXPECT_EQ(rt::GetObjectProp(*control, *prop), nullptr);
    }
}

} // namespace

}  // namespace headerpanel_test
