// The table control container with real child controls: binding by name, padding and scroll
// offsets, measuring the children, splitter drags (release keeps, Escape and cancel mode put
// back), rows that refuse resizing, density scaling once, the transparent background and owner
// drawing, the declared defaults, and a screenshot of a message-dialog layout with a table
// control for its text.
#include "ui/tablecontrol/qpxtablecontrolcontainers.h"

#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/seam.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "ui/controls/enhbuttons.h"
#include "ui/tablecontrol/qpxtablecontrol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tablecontainer_test {

using namespace forms;
using ui::TQPXTableControlContainer;

namespace {

constexpr TColor kFormColor = 0x70A040;
constexpr TColor kSwatch = 0xC02010;

struct TBox {
    int Left, Top, Width, Height;
};
bool operator==(const TBox& a, const TBox& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height;
}
std::ostream& operator<<(std::ostream& out, const TBox& b)
{
    return out << "(" << b.Left << "," << b.Top << " " << b.Width << "x" << b.Height << ")";
}
TBox BoxOf(const TControl& c)
{
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

class TableContainerTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        density_.emplace(&TScreen::SetPixelsPerInchOverride, 96);
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetColor(kFormColor);
        form->SetBounds(30, 30, 420, 300);
        container = new TQPXTableControlContainer(form);
        container->SetParent(form);
        container->SetBounds(10, 10, 300, 200);
        form->Show();
        Pump(20);
    }
    void TearDown() override
    {
        Screen().SetCursor(crDefault);
        density_.reset();
        FormsTest::TearDown();
    }
    template <class T> T* Child(const std::string& name)
    {
        auto* control = new T(form);
        control->SetName(name);
        control->SetParent(container);
        return control;
    }
    LRESULT Mouse(UINT msg, int x, int y, WPARAM keys = 0)
    {
        return SendMessageA(container->Handle(), msg, keys, MAKELPARAM(x, y));
    }
    int RowSize(int row) { return container->Table().Rows.Items(row).Size; }
    int ColumnSize(int column) { return container->Table().Columns.Items(column).Size; }

    TForm* form = nullptr;
    TQPXTableControlContainer* container = nullptr;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<int>> density_;
};

} // namespace

TEST_F(TableContainerTest, BindsChildrenByNameInsideTheirPaddingAndScrolled)
{
    auto* yes = Child<TButton>("ButtonYes");
    auto* ok = Child<TButton>("OkButton");
    auto* unnamed = Child<TEdit>("");
    auto* inner = Child<TButton>("Yes");
    auto* hidden = Child<TButton>("Hidden");
    container->SetTableDefinition("<table cellpadding=4><col width=100><col width=*>"
                                  "<tr height=40><td>ButtonYes<td>  okbutton  "
                                  "<tr height=30><td><td cellpadding=2>YES</table>");
    EXPECT_EQ(BoxOf(*yes), (TBox{4, 4, 92, 32}));
    EXPECT_EQ(BoxOf(*ok), (TBox{104, 4, 192, 32}));     // trimmed, any case
    EXPECT_EQ(BoxOf(*unnamed), (TBox{4, 44, 92, 22}));  // the empty cell
    EXPECT_EQ(BoxOf(*inner), (TBox{102, 42, 196, 26})); // its own padding
    // A name anywhere in the definition shows the child; the others are hidden.
    EXPECT_TRUE(yes->Visible() && ok->Visible() && unnamed->Visible() && inner->Visible());
    EXPECT_FALSE(hidden->Visible());
    // Tab order follows the cells.
    EXPECT_EQ(yes->TabOrder(), 0);
    EXPECT_EQ(ok->TabOrder(), 1);
    EXPECT_EQ(unnamed->TabOrder(), 2);
    EXPECT_EQ(inner->TabOrder(), 3);

    // The cells move by the scroll positions.
    container->HorzScrollBar().SetRange(1000);
    container->VertScrollBar().SetRange(1000);
    container->HorzScrollBar().SetPosition(30);
    container->VertScrollBar().SetPosition(10);
    container->Realign();
    EXPECT_EQ(BoxOf(*yes), (TBox{-26, -6, 92, 32}));
    EXPECT_EQ(inner->Left(), 72); // (the scroll bars now narrow the "*" column)
    EXPECT_EQ(inner->Top(), 32);

    // A child added later is bound, shown and ordered at once; a new definition rebinds.
    container->HorzScrollBar().SetPosition(0);
    container->VertScrollBar().SetPosition(0);
    auto* late = Child<TButton>("Late");
    container->SetTableDefinition("<table><col width=50><col width=60><tr height=20>"
                                  "<td>Late<td>Hidden</table>");
    EXPECT_EQ(BoxOf(*late), (TBox{0, 0, 50, 20}));
    EXPECT_EQ(BoxOf(*hidden), (TBox{50, 0, 60, 20}));
    EXPECT_TRUE(hidden->Visible());
    EXPECT_FALSE(yes->Visible());
    EXPECT_EQ(late->TabOrder(), 0);
    EXPECT_EQ(hidden->TabOrder(), 1);
}

TEST_F(TableContainerTest, AutoCellsMeasureTheChildrenAndFollowAChildThatResizesItself)
{
    auto* first = Child<TButton>("First");
    first->Constraints().SetMinWidth(70);
    first->SetHeight(23);
    auto* second = Child<TButton>("Second");
    second->SetHeight(30);
    container->SetTableDefinition("<table><col><col width=*><tr><td>First<td>Second"
                                  "<tr height=*><td></table>");
    EXPECT_EQ(ColumnSize(0), 70);
    EXPECT_EQ(RowSize(0), 30);
    EXPECT_EQ(BoxOf(*first), (TBox{0, 0, 70, 30}));

    first->SetHeight(50); // the child's own change: the table measures again
    EXPECT_EQ(RowSize(0), 50);
    EXPECT_EQ(BoxOf(*second), (TBox{70, 0, 230, 50}));

    // Auto size: the container's height is the table's.
    container->SetTableDefinition("<table border=2><col width=*><tr height=40><td>First"
                                  "<tr height=30><td>Second</table>");
    container->SetAutoSize(true);
    EXPECT_EQ(container->Height(), 74);
    EXPECT_EQ(container->Width(), 300);
    EXPECT_EQ(BoxOf(*second), (TBox{2, 42, 296, 30}));
}

TEST_F(TableContainerTest, SplitterCellsDragTheRowAboveAndTheColumnToTheLeft)
{
    container->SetTableDefinition(
        "<table><col width=120><col width=*><tr height=50><td>A<td>B"
        "<tr height=20><td vsplitter><td vsplitter hsplitter><tr height=*><td>C<td hsplitter>D"
        "</table>");
    struct {
        int X, Y;
        TCursor Cursor;
    } const cursors[] = {{10, 60, crSizeNS},
                         {200, 60, crSizeAll},
                         {200, 100, crSizeWE},
                         {10, 100, crDefault},
                         {10, 10, crDefault}};
    for (const auto& c : cursors) {
        SCOPED_TRACE(std::to_string(c.X) + "," + std::to_string(c.Y));
        Mouse(WM_MOUSEMOVE, c.X, c.Y);
        EXPECT_EQ(container->Cursor(), c.Cursor);
    }
    TQPXTableHitInfo info;
    ASSERT_EQ(container->SplitterHitTest(200, 60, info), 1);
    EXPECT_EQ(info.Kind, 3);
    EXPECT_EQ(info.Row, &container->Table().Rows.Items(0));
    EXPECT_EQ(info.Column, &container->Table().Columns.Items(0));

    auto* a = Child<TButton>("A");
    // Press, drag 20 pixels down, Escape: the row is back.
    Mouse(WM_MOUSEMOVE, 10, 60);
    Mouse(WM_LBUTTONDOWN, 10, 60, MK_LBUTTON);
    EXPECT_TRUE(container->Resizing());
    EXPECT_EQ(container->ResizeRow(), &container->Table().Rows.Items(0));
    EXPECT_EQ(container->ResizeColumn(), nullptr);
    EXPECT_EQ(Screen().Cursor(), crSizeNS);
    EXPECT_EQ(container->Cursor(), crDefault);
    Mouse(WM_MOUSEMOVE, 10, 80, MK_LBUTTON);
    EXPECT_EQ(RowSize(0), 70);
    EXPECT_EQ(a->Height(), 70);
    PostMessageA(container->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump(30);
    EXPECT_FALSE(container->Resizing());
    EXPECT_EQ(RowSize(0), 50);
    EXPECT_EQ(a->Height(), 50);
    EXPECT_EQ(Screen().Cursor(), crDefault);
    Mouse(WM_LBUTTONUP, 10, 80);
    EXPECT_EQ(RowSize(0), 50);

    // Released: the new height stays.
    Mouse(WM_LBUTTONDOWN, 10, 60, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 10, 90, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 10, 90);
    EXPECT_FALSE(container->Resizing());
    EXPECT_EQ(RowSize(0), 80);
    EXPECT_EQ(a->Height(), 80);

    // Both at once, ended by cancel mode: both come back.
    Mouse(WM_LBUTTONDOWN, 200, 90, MK_LBUTTON);
    EXPECT_EQ(container->ResizeColumn(), &container->Table().Columns.Items(0));
    EXPECT_EQ(container->ResizeRow(), &container->Table().Rows.Items(0));
    Mouse(WM_MOUSEMOVE, 220, 100, MK_LBUTTON);
    EXPECT_EQ(ColumnSize(0), 140);
    EXPECT_EQ(RowSize(0), 90);
    EXPECT_EQ(a->Width(), 140);
    SendMessageA(container->Handle(), WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(container->Resizing());
    EXPECT_EQ(ColumnSize(0), 120);
    EXPECT_EQ(RowSize(0), 80);
    EXPECT_EQ(a->Width(), 120);
}

TEST_F(TableContainerTest, NoResizeAndCellSpacingLimitTheSplitters)
{
    container->SetTableDefinition("<table><col width=120><col width=*><tr height=50 noresize>"
                                  "<td>A<td>B<tr height=*><td vsplitter><td></table>");
    Mouse(WM_MOUSEMOVE, 10, 60);
    EXPECT_EQ(container->Cursor(), crDefault);
    Mouse(WM_LBUTTONDOWN, 10, 60, MK_LBUTTON);
    EXPECT_FALSE(container->Resizing());
    Mouse(WM_MOUSEMOVE, 10, 90, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 10, 90);
    EXPECT_EQ(RowSize(0), 50);

    // With spacing the splitter cells are plain cells; the gaps are the table's own splitters.
    container->SetTableDefinition(
        "<table cellspacing=4><col width=120><col width=*>"
        "<tr height=50><td>A<td>B<tr height=*><td vsplitter><td></table>");
    TQPXTableHitInfo info;
    EXPECT_EQ(container->SplitterHitTest(10, 70, info), 2);
    ASSERT_EQ(container->SplitterHitTest(10, 52, info), 1);
    EXPECT_EQ(info.Kind, 2);
    Mouse(WM_MOUSEMOVE, 10, 52);
    EXPECT_EQ(container->Cursor(), crSizeNS);
    Mouse(WM_LBUTTONDOWN, 10, 52, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, 10, 62, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 10, 62);
    EXPECT_EQ(RowSize(0), 60);
    // Leaving the container puts the cursor back.
    Mouse(WM_MOUSEMOVE, 10, 62);
    EXPECT_EQ(container->Cursor(), crSizeNS);
    container->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(container->Cursor(), crDefault);
}

TEST_F(TableContainerTest, FixedSizesMarkedScaleFollowTheDensityOnce)
{
    container->SetTableDefinition("<table><col width=20 scale><col width=20><col width=*>"
                                  "<tr height=16 scale><tr height=*></table>");
    EXPECT_EQ(ColumnSize(0), 20);
    EXPECT_EQ(RowSize(0), 16);
    density_.emplace(&TScreen::SetPixelsPerInchOverride, 120);
    container->Realign();
    EXPECT_EQ(container->PixelsPerInch(), 120);
    EXPECT_EQ(ColumnSize(0), 25);
    EXPECT_EQ(ColumnSize(1), 20); // not marked
    EXPECT_EQ(RowSize(0), 20);
    container->Realign(); // the same density: no second scaling
    EXPECT_EQ(ColumnSize(0), 25);
    EXPECT_EQ(RowSize(0), 20);
}

TEST_F(TableContainerTest, TransparentEraseShowsTheParentAndOwnerDrawnCellsPaintScrolled)
{
    TSurface surface(300, 200);
    auto erase = [&] {
        surface.Fill(clWhite);
        return container->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(surface.DC()),
                                  reinterpret_cast<LPARAM>(surface.DC()));
    };
    erase();
    EXPECT_EQ(surface.At(150, 100), ColorToRGB(clWindow)); // a new container's own colour
    container->SetTransparent(true);
    EXPECT_EQ(erase(), 1);
    EXPECT_EQ(surface.At(150, 100), kFormColor);
    EXPECT_TRUE(container->BackgroundPainted());

    std::vector<std::string> ids;
    container->OnOwnerDrawCell = [&](rt::TPersistent* sender, TQPXTableCell&, const TRect& bounds,
                                     const std::string& id, TCanvas& canvas) {
        EXPECT_EQ(sender, container);
        ids.push_back(id + " " + std::to_string(bounds.left) + "," + std::to_string(bounds.top));
        canvas.Brush().SetColor(kSwatch);
        canvas.FillRect(bounds);
    };
    container->SetTableDefinition("<table><col width=40><col width=*><tr height=40>"
                                  "<td ownerdrawid=icon><td>text</table>");
    container->VertScrollBar().SetRange(1000);
    container->VertScrollBar().SetPosition(10);
    ids.clear();
    surface.Fill(clWhite);
    container->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.DC()), PRF_CLIENT);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], "icon 0,-10");
    EXPECT_EQ(surface.At(20, 20), kSwatch);
    EXPECT_EQ(surface.At(20, 35), clWhite); // the cell ends 10 pixels higher
    EXPECT_EQ(surface.At(60, 20), clWhite);
}

TEST_F(TableContainerTest, DeclaredDefaultsAreWhatANewContainerStartsWith)
{
    TQPXTableControlContainer fresh(nullptr);
    struct {
        const char* Name;
        int64_t Default;
    } const expected[] = {{"Align", alNone},
                          {"AutoScroll", 0},
                          {"AutoSize", 0},
                          {"ParentColor", 0},
                          {"TabStop", 0},
                          {"Enabled", 1},
                          {"ParentFont", 1},
                          {"ParentShowHint", 1},
                          {"Visible", 1},
                          {"TabOrder", -1},
                          {"Anchors", kDefaultAnchors}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        const rt::TPropInfo* prop = fresh.ClassInfo().FindProp(e.Name);
        ASSERT_NE(prop, nullptr);
        EXPECT_TRUE(prop->HasDefault);
        EXPECT_EQ(prop->Default, e.Default);
        EXPECT_TRUE(rt::IsDefaultPropValue(fresh, *prop));
    }
    for (const char* name : {"Transparent", "Color"}) {
        const rt::TPropInfo* prop = fresh.ClassInfo().FindProp(name);
        ASSERT_NE(prop, nullptr);
        EXPECT_FALSE(prop->HasDefault) << name;
    }
    // A stored value that differs from the default is written, so a form keeps it.
    fresh.SetParentColor(true);
    EXPECT_FALSE(rt::IsDefaultPropValue(fresh, *fresh.ClassInfo().FindProp("ParentColor")));
    rt::SetStrProp(fresh, *fresh.ClassInfo().FindProp("TableDefinition"),
                   "<table><tr><td>x</table>");
    EXPECT_EQ(fresh.Table().RowCount(), 1);
}

TEST_F(TableContainerTest, MessageDialogLayoutScreenshot)
{
    form->SetAutoScroll(false);
    form->SetBounds(30, 30, 420, 130);
    container->SetBounds(0, 0, 420, 130);
    container->SetTransparent(true);
    container->OnOwnerDrawCell = [](rt::TPersistent*, TQPXTableCell&, const TRect& bounds,
                                    const std::string&, TCanvas& canvas) {
        canvas.Brush().SetColor(kSwatch);
        canvas.FillRect(Rect(bounds.left + 6, bounds.top + 6, bounds.left + 38, bounds.top + 38));
    };
    auto* message = Child<ui::TQPXTableControl>("MessageText");
    message->SetTableDefinition(
        "<table fillcolor=$FFFFFF bordercolor=$A0A0A0><col width=4><col width=*><tr height=4>"
        "<tr><td><td>The index holds <b style=[fsBold]>12 folders</b>. Do you want to add the "
        "new folder to it now? <a hottrack tabstop color=$C05000>Show the folders</a></table>");
    auto* option = Child<ui::TCheckBox95>("OptionCheckBox");
    option->SetCaption("&Do not ask again");
    option->SetTransparent(true);
    auto* yes = Child<TButton>("ButtonYes");
    yes->SetCaption("&Yes");
    auto* no = Child<TButton>("ButtonNo");
    no->SetCaption("&No");
    container->SetTableDefinition(
        "<table cellpadding=6><col width=44><col width=*><col width=86><col width=86>"
        "<tr height=*><td ownerdrawid=icon><td colspan=3>MessageText"
        "<tr height=38><td><td>OptionCheckBox<td>ButtonYes<td>ButtonNo</table>");
    EXPECT_EQ(BoxOf(*yes), (TBox{254, 98, 74, 26}));
    EXPECT_EQ(BoxOf(*no), (TBox{340, 98, 74, 26}));
    EXPECT_EQ(BoxOf(*message), (TBox{50, 6, 364, 80}));
    // The table control is in the tab order of its cell, before the check box and buttons.
    EXPECT_EQ(message->TabOrder(), 0);
    EXPECT_EQ(option->TabOrder(), 1);
    EXPECT_EQ(option->Left(), 50);
    EXPECT_EQ(option->Top(), 98);

    form->Repaint();
    Pump(50);
    RedrawWindow(form->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(50);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    ASSERT_EQ(client.right, 420);
    ASSERT_EQ(client.bottom, 130);
    TBitmap shot(client.right, client.bottom, pf24bit);
    const HDC dc = GetDC(form->Handle());
    BitBlt(shot.Canvas().Handle(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(form->Handle(), dc);
    SaveScreenshot(shot, "table_container_dialog");

    // The owner-drawn icon, the parent's colour through the container, the buttons' faces.
    EXPECT_EQ(PixelAt(shot, 20, 20), kSwatch);
    EXPECT_EQ(PixelAt(shot, 3, 120), kFormColor);
    // The table control's frame and fill where the container put it.
    EXPECT_EQ(PixelAt(shot, 50, 40), TColor(0xA0A0A0));
    EXPECT_EQ(PixelAt(shot, 51, 7), TColor(0xFFFFFF));
    EXPECT_EQ(PixelAt(shot, 50 + 363, 40), TColor(0xA0A0A0));
    EXPECT_NE(PixelAt(shot, 254 + 37, 98 + 2), kFormColor);
    EXPECT_NE(PixelAt(shot, 340 + 37, 98 + 2), kFormColor);
    const RECT swatch = BoundsOfColor(shot, kSwatch);
    EXPECT_EQ(swatch.left, 6);
    EXPECT_EQ(swatch.top, 6);
    EXPECT_EQ(swatch.right, 38);
    EXPECT_EQ(swatch.bottom, 38);
}

}  // namespace tablecontainer_test
