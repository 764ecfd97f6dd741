// The table control in a real window, driven by mouse and key messages: tab stops from the
// markup, the focus moving forward and backward across cells and inline objects and out to the
// next control, hot tracking (enter and leave order, one rebuild per move, hot styles and the
// hand cursor), clicks only on press and release over one item, cell fills, frames and their
// measured sizes, the dotted focus outline (inverted pixels, closed around wrapped lines, the
// cell's bounds for a cell without ranges), image lists coming and going, the declared defaults
// and a screenshot.
#include "ui/tablecontrol/qpxtablecontrol.h"

#include "forms/framework/messages.h"
#include "forms/drawing/screen.h"
#include "forms/standardcontrols/stdctrls.h"
#include "foundation/streams/persistentfilers.h"
#include "runtime/core/seam.h"
#include "runtime/streams/stream.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "tests/ui/uitest.h"
#include "ui/tablecontrol/celltagobjects.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tablecontrol_test {

using namespace forms;
using ui::TQPXTableContentItem;
using ui::TQPXTableControl;

namespace {

constexpr TColor kFormColor = 0xE0E0E0;
constexpr TColor kLinkColor = 0x202020;
constexpr TColor kHotColor = 0xE00000;

// Where the pixels of two surfaces differ.
struct TDiff {
    int Count = 0;
    RECT Bounds{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};
TDiff Difference(const TSurface& a, const TSurface& b)
{
    TDiff diff;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y)) {
                ++diff.Count;
                diff.Bounds.left = std::min<LONG>(diff.Bounds.left, x);
                diff.Bounds.top = std::min<LONG>(diff.Bounds.top, y);
                diff.Bounds.right = std::max<LONG>(diff.Bounds.right, x + 1);
                diff.Bounds.bottom = std::max<LONG>(diff.Bounds.bottom, y + 1);
            }
    return diff;
}

class TableControlTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        density_.emplace(&TScreen::SetPixelsPerInchOverride, 96);
        form = new TForm(&Application());
        form->SetBorderStyle(bsNone);
        form->SetColor(kFormColor);
        form->SetBounds(40, 40, 400, 300);
        control = new TQPXTableControl(form);
        control->SetParent(form);
        control->SetBounds(10, 10, 300, 200);
        control->Font().SetName("Arial");
        control->Font().SetSize(10);
        form->Show();
        Pump(20);
    }
    void TearDown() override
    {
        density_.reset();
        FormsTest::TearDown();
    }
    LRESULT Mouse(UINT msg, POINT p, WPARAM keys = 0)
    {
        return SendMessageA(control->Handle(), msg, keys, MAKELPARAM(p.x, p.y));
    }
    TQPXTableCell& Cell(int row, int index)
    {
        return *control->Table().Rows.Items(row).Cells.at(size_t(index));
    }
    TQPXTableContentItem Item(int row, int index, int object = -1)
    {
        TQPXTableCell& cell = Cell(row, index);
        return {&cell, object < 0 ? nullptr : cell.ContentObjects.at(size_t(object)).get()};
    }
    TCellObjectRecord& Record(int row, int index)
    {
        TCellObjectRecord* record = control->Builder().CellObjects.FindCell(&Cell(row, index));
        EXPECT_NE(record, nullptr);
        return *record;
    }
    // A point on the first character of a content object's stretch (-1: the cell's text).
    POINT PointOn(int row, int index, int object)
    {
        TCellObjectRecord& record = Record(row, index);
        record.Renderer->SetRect(Cell(row, index).Bounds);
        const int position = record.Ranges->Items(object + 1).Start();
        int x = 0, top = 0, bottom = 0;
        EXPECT_TRUE(record.Renderer->GetCaretGeometry(position, true, x, top, bottom));
        return {x + 2, (top + bottom) / 2};
    }
    // Posts a key through the application's loop. With Shift the key takes the loop's first
    // step (the focused control's CN_KEYDOWN) at once, between setting and clearing the
    // thread's Shift state: pumping in between would let other programs on the display change
    // the keyboard state.
    void Key(WORD key, bool shift = false)
    {
        HWND focus = GetFocus();
        if (!shift) {
            PostMessageA(focus, WM_KEYDOWN, key, 0);
            Pump(30);
            return;
        }
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_SHIFT] = 0x80;
        SetKeyboardState(state);
        TWinControl* target = TWinControl::FindControl(focus);
        ASSERT_NE(target, nullptr);
        const LRESULT eaten = target->Perform(CN_KEYDOWN, key, 0);
        state[VK_SHIFT] = 0;
        SetKeyboardState(state);
        EXPECT_NE(eaten, 0);
        Pump(30);
    }
    // Focus from elsewhere: the control's focus handling runs as when the user comes in.
    void FocusControl()
    {
        ::SetFocus(form->Handle());
        Pump(10);
        control->SetFocus();
        Pump(20);
    }
    // The control painted into a memory surface, as WM_PRINTCLIENT asks for it.
    void PaintInto(TSurface& surface)
    {
        control->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(surface.DC()), PRF_CLIENT);
    }

    TForm* form = nullptr;
    TQPXTableControl* control = nullptr;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<int>> density_;
};

// Tests that need the keyboard focus. The display's active window is shared with the other
// test programs, which would take the activation (and the focus with it) at any moment: these
// run alone, as test_ui_focus.
class TableControlFocusTest : public TableControlTest {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "needs the keyboard focus; runs alone as test_ui_focus";
        TableControlTest::SetUp();
    }
};

} // namespace

TEST_F(TableControlTest, DeclaredDefaultsAreWhatANewControlStartsWith)
{
    TQPXTableControl fresh(nullptr);
    struct {
        const char* Name;
        int64_t Default;
    } const expected[] = {
        {"AutoSize", 0},      {"Cursor", crDefault},  {"ParentColor", 1},
        {"TabStop", 1},       {"Enabled", 1},         {"ParentFont", 1},
        {"Visible", 1},       {"Align", alNone},      {"Anchors", kDefaultAnchors},
        {"TabOrder", -1},     {"ParentShowHint", 1},  {"DragCursor", crDrag},
        {"DragKind", dkDrag}, {"DragMode", dmManual}, {"ParentBiDiMode", 1}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.Name);
        const rt::TPropInfo* prop = fresh.ClassInfo().FindProp(e.Name);
        ASSERT_NE(prop, nullptr);
        EXPECT_TRUE(prop->HasDefault);
        EXPECT_EQ(prop->Default, e.Default);
        EXPECT_TRUE(rt::IsDefaultPropValue(fresh, *prop));
    }
    for (const char* name : {"BorderStyle", "Color", "BiDiMode"}) {
        const rt::TPropInfo* prop = fresh.ClassInfo().FindProp(name);
        ASSERT_NE(prop, nullptr);
        EXPECT_FALSE(prop->HasDefault) << name;
    }
    EXPECT_EQ(fresh.BorderStyle(), bsNone);
    EXPECT_EQ(fresh.BorderColor(), clNone);
    for (const char* name : {"BackgroundPicture", "Images", "TableDefinition", "Font"})
        EXPECT_NE(fresh.ClassInfo().FindProp(name), nullptr) << name;

    // A stored hand cursor comes back as the hand, a stored default as the default.
    for (const TCursor cursor : {crHandPoint, crDefault}) {
        TQPXTableControl stored(nullptr);
        stored.SetCursor(cursor);
        stored.SetTableDefinition("<table><tr><td>x</table>");
        rt::TMemoryStream stream;
        SavePersistentToStream(stored, stream);
        EXPECT_EQ(rt::IsDefaultPropValue(stored, *stored.ClassInfo().FindProp("Cursor")),
                  cursor == crDefault);
        TQPXTableControl loaded(nullptr);
        LoadPersistentFromStream(loaded, stream, true);
        EXPECT_EQ(loaded.Cursor(), cursor);
        EXPECT_EQ(loaded.TableDefinition(), "<table><tr><td>x</table>");
    }
}

TEST_F(TableControlTest, TabStopFollowsTheMarkup)
{
    control->SetTableDefinition("<table><tr><td>plain <a hottrack>link</a></table>");
    EXPECT_FALSE(control->TabStop());
    control->SetTableDefinition("<table><tr><td>plain<td>x <a tabstop>stop</a></table>");
    EXPECT_TRUE(control->TabStop());
    control->SetTableDefinition("<table><tr><td tabstop>cell</table>");
    EXPECT_TRUE(control->TabStop());
    control->SetTableDefinition("<table></table>");
    EXPECT_FALSE(control->TabStop());
    EXPECT_FALSE(control->MoveFocus(true));
}

TEST_F(TableControlTest, FocusWalksCellsAndInlineObjectsBothWays)
{
    // Row 0: a cell stop (its own tagged stop is not reached separately), a cell with two
    // tagged stops around a plain tag; row 1 has no cells; row 2: one tagged stop.
    control->SetTableDefinition(
        "<table><tr><td tabstop>first <a tabstop>inner</a><td>a <a tabstop>one</a> "
        "<b>plain</b> <a tabstop>two</a><tr><tr><td>x<td>y <a tabstop>last</a></table>");
    ASSERT_EQ(control->Table().RowCount(), 3);
    const std::vector<TQPXTableContentItem> forward = {Item(0, 0), Item(0, 1, 0), Item(0, 1, 4),
                                                       Item(2, 1, 0)};
    for (const auto& expected : forward) {
        EXPECT_TRUE(control->MoveFocus(true));
        EXPECT_EQ(control->FocusedItem(), expected);
        EXPECT_EQ(control->FocusedCell(), expected.Cell);
    }
    // Past the last stop: no stop and no focused item.
    EXPECT_FALSE(control->MoveFocus(true));
    EXPECT_EQ(control->FocusedCell(), nullptr);
    EXPECT_FALSE(control->FocusedItem().Assigned());

    // Backward from the last one.
    EXPECT_TRUE(control->MoveFocus(true)); // from nothing: the first stop
    EXPECT_EQ(control->FocusedItem(), Item(0, 0));
    for (int i = 0; i < 3; ++i)
        control->MoveFocus(true);
    EXPECT_EQ(control->FocusedItem(), Item(2, 1, 0));
    for (int i = 2; i >= 0; --i) {
        EXPECT_TRUE(control->MoveFocus(false));
        EXPECT_EQ(control->FocusedItem(), forward[size_t(i)]);
    }
    EXPECT_FALSE(control->MoveFocus(false));
    EXPECT_EQ(control->FocusedCell(), nullptr);
}

TEST_F(TableControlFocusTest, TabAndArrowKeysMoveThroughTheStopsAndOnToTheNextControl)
{
    auto* before = new TEdit(form);
    before->SetParent(form);
    before->SetBounds(320, 10, 60, 22);
    before->SetTabOrder(0);
    control->SetTabOrder(1);
    auto* after = new TEdit(form);
    after->SetParent(form);
    after->SetBounds(320, 40, 60, 22);
    control->SetTableDefinition("<table><tr><td>a <a tabstop>one</a> <a tabstop>two</a>"
                                "<tr><td tabstop>three</table>");
    before->SetFocus();
    Pump(30);
    ASSERT_TRUE(before->Focused());

    Key(VK_TAB); // into the control: the first stop
    ASSERT_TRUE(control->Focused());
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 0));
    Key(VK_TAB);
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 2));
    Key(VK_DOWN);
    EXPECT_EQ(control->FocusedItem(), Item(1, 0));
    Key(VK_UP);
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 2));
    Key(VK_TAB, true);
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 0));
    EXPECT_TRUE(control->Focused());
    Key(VK_TAB);
    Key(VK_TAB);
    EXPECT_EQ(control->FocusedItem(), Item(1, 0));
    Key(VK_TAB); // past the last stop: the next control, the internal focus cleared
    EXPECT_TRUE(after->Focused());
    EXPECT_EQ(control->FocusedCell(), nullptr);
    Key(VK_TAB, true); // back in with Shift+Tab: the first stop
    EXPECT_TRUE(control->Focused());
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 0));

    // Enter is the control's own key, not the form's.
    EXPECT_EQ(control->Perform(CM_WANTSPECIALKEY, VK_RETURN), 1);
    EXPECT_EQ(control->Perform(CM_WANTSPECIALKEY, VK_ESCAPE), 0);

    // Without stops Tab passes straight through.
    control->SetTableDefinition("<table><tr><td>a <a hottrack>link</a></table>");
    EXPECT_FALSE(control->TabStop());
    before->SetFocus();
    Pump(30);
    Key(VK_TAB);
    EXPECT_TRUE(after->Focused());
}

TEST_F(TableControlTest, HotTrackingEntersAndLeavesInOrderAndRebuildsOncePerMove)
{
    control->SetTableDefinition(
        "<table><col width=*><tr height=40><td>see <a hottrack color=$202020 hotcolor=$E00000>"
        "alpha</a> and <a hottrack hotcolor=$E00000>beta</a><tr><td>plain text here</table>");
    std::vector<std::string> events;
    int builds = 0;
    auto name = [&](const TQPXTableContentItem& item) {
        if (item.IsCell())
            return std::string("the cell");
        return std::string("object ") + item.Object->Content;
    };
    control->OnHotTrackEnterCell = [&](rt::TPersistent*, TQPXTableCell*, bool&) {
        events.push_back("enter cell");
    };
    control->OnHotTrackLeaveCell = [&](rt::TPersistent*, TQPXTableCell*, bool&) {
        events.push_back("leave cell");
    };
    control->OnHotTrackEnterGraphicalRenderer = [&](rt::TPersistent*, TQPXTableCell*,
                                                    TGraphicalRenderer*,
                                                    bool&) { events.push_back("enter renderer"); };
    control->OnHotTrackLeaveGraphicalObject = [&](rt::TPersistent*, TQPXTableCell*,
                                                  TGraphicalRenderer*,
                                                  bool&) { events.push_back("leave renderer"); };
    control->OnHotTrackEnterContentObject = [&](rt::TPersistent*, TQPXTableCell*,
                                                TGraphicalRenderer*,
                                                const TQPXTableContentItem& item, bool& refresh) {
        events.push_back("enter " + name(item) + (refresh ? " refresh" : ""));
    };
    control->OnHotTrackLeaveContentObject = [&](rt::TPersistent*, TQPXTableCell*,
                                                TGraphicalRenderer*,
                                                const TQPXTableContentItem& item, bool& refresh) {
        events.push_back("leave " + name(item) + (refresh ? " refresh" : ""));
    };
    control->OnBuilderCellReady = [&](TQPXTableBuilder&, TBuilderCallbackObject& callback) {
        if (callback.Cell == control->Table().Rows.Items(0).Cells[0].get())
            ++builds;
    };
    const POINT alpha = PointOn(0, 0, 0);
    const POINT beta = PointOn(0, 0, 2);
    const POINT lead = PointOn(0, 0, -1);

    Mouse(WM_MOUSEMOVE, lead);
    EXPECT_EQ(events, (std::vector<std::string>{"enter cell", "enter renderer", "enter the cell"}));
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(control->Cursor(), crDefault);

    events.clear();
    Mouse(WM_MOUSEMOVE, alpha);
    EXPECT_EQ(events, (std::vector<std::string>{"leave the cell", "enter object alpha refresh"}));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(control->Cursor(), crHandPoint);
    EXPECT_EQ(control->HotContentObject(), Item(0, 0, 0));
    // The renderer taken again after the rebuild is the record's new one.
    EXPECT_EQ(control->HotRenderer(), Record(0, 0).Renderer);

    // The hot colour is drawn.
    TSurface hot(300, 200);
    PaintInto(hot);
    // The stretch of "alpha" on its line.
    const ui::TRangeObject& alphaRange = Record(0, 0).Ranges->Items(1);
    int left = 0, right = 0, top = 0, bottom = 0, ignored = 0;
    ASSERT_TRUE(
        Record(0, 0).Renderer->GetCaretGeometry(alphaRange.Start(), true, left, top, bottom));
    ASSERT_TRUE(Record(0, 0).Renderer->GetCaretGeometry(alphaRange.LastPos(), false, right, ignored,
                                                        ignored));
    ASSERT_TRUE(left >= 0 && right <= 300 && top >= 0 && bottom <= 200 && left < right);
    bool sawHot = false;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sawHot = sawHot || Near(hot.At(x, y), kHotColor, 60);
    EXPECT_TRUE(sawHot);

    // From one link to the other in the same cell: leave the first, enter the second, one
    // rebuild.
    events.clear();
    builds = 0;
    Mouse(WM_MOUSEMOVE, beta);
    EXPECT_EQ(events, (std::vector<std::string>{"leave object alpha refresh",
                                                "enter object beta refresh"}));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(control->Cursor(), crHandPoint);

    // The second row: every level changes, in leave-then-enter order.
    events.clear();
    builds = 0;
    Mouse(WM_MOUSEMOVE, PointOn(1, 0, -1));
    EXPECT_EQ(events,
              (std::vector<std::string>{"leave object beta refresh", "leave renderer", "leave cell",
                                        "enter cell", "enter renderer", "enter the cell"}));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(control->Cursor(), crDefault);

    // Leaving the control clears everything.
    events.clear();
    control->Perform(CM_MOUSELEAVE);
    EXPECT_EQ(events, (std::vector<std::string>{"leave the cell", "leave renderer", "leave cell"}));
    EXPECT_EQ(control->HotCell(), nullptr);
    EXPECT_EQ(control->HotRenderer(), nullptr);
    EXPECT_FALSE(control->HotContentObject().Assigned());
    (void)kLinkColor;
}

TEST_F(TableControlFocusTest, ClicksNeedPressAndReleaseOverTheSameHotItem)
{
    control->SetTableDefinition("<table><col width=*><tr height=40><td>see <a hottrack>alpha</a>"
                                " and <a hottrack tabstop>beta</a> or <b>bold</b></table>");
    std::vector<std::string> clicks;
    int plainClicks = 0;
    control->OnHotTrackClick = [&](rt::TPersistent* sender, const TQPXTableContentItem& item) {
        EXPECT_EQ(sender, control);
        clicks.push_back(item.Object != nullptr ? item.Object->Content : "cell");
    };
    control->OnClick = [&](rt::TPersistent*) { ++plainClicks; };
    const POINT alpha = PointOn(0, 0, 0);
    const POINT beta = PointOn(0, 0, 2);
    const POINT bold = PointOn(0, 0, 4);
    auto click = [&](POINT down, POINT up) {
        Mouse(WM_MOUSEMOVE, down);
        Mouse(WM_LBUTTONDOWN, down, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, up, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, up);
    };
    click(alpha, alpha);
    EXPECT_EQ(clicks, (std::vector<std::string>{"alpha"}));
    EXPECT_FALSE(control->PressedItem().Assigned());
    click(alpha, beta); // released over another link
    click(bold, bold);  // not hot-tracked
    EXPECT_EQ(clicks, (std::vector<std::string>{"alpha"}));
    EXPECT_EQ(plainClicks, 3); // the control's own click comes every time
    click(beta, beta);
    EXPECT_EQ(clicks, (std::vector<std::string>{"alpha", "beta"}));
    // A press on a stop focuses the control and the stop; a press elsewhere clears the stop.
    EXPECT_TRUE(control->Focused());
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 2));
    click(bold, bold);
    EXPECT_EQ(control->FocusedCell(), nullptr);

    // A hot-tracked cell reports its own text too.
    control->SetTableDefinition(
        "<table><col width=*><tr height=40><td hottrack>whole cell</table>");
    const POINT cell = PointOn(0, 0, -1);
    click(cell, cell);
    EXPECT_EQ(clicks.back(), "cell");
}

TEST_F(TableControlTest, CellFillsAndFramesAndTheirMeasuredSizes)
{
    // Auto columns and rows measure the renderer: a frame colour adds one pixel a side, a
    // "border" its width a side.
    const std::string cells[] = {"<td>Wide text", "<td bordercolor=$0000FF>Wide text",
                                 "<td bordercolor=$0000FF border=3>Wide text",
                                 "<td border=2>Wide text"};
    int widths[4] = {}, heights[4] = {};
    for (int i = 0; i < 4; ++i) {
        control->SetTableDefinition("<table><col><col width=*><tr>" + cells[i] + "<td></table>");
        widths[i] = control->Table().Columns.Items(0).Size;
        heights[i] = control->Table().Rows.Items(0).Size;
    }
    ASSERT_GT(widths[0], 20);
    ASSERT_GT(heights[0], 8);
    EXPECT_EQ(widths[1], widths[0] + 2);
    EXPECT_EQ(heights[1], heights[0] + 2);
    EXPECT_EQ(widths[2], widths[0] + 6);
    EXPECT_EQ(heights[2], heights[0] + 6);
    EXPECT_EQ(widths[3], widths[0] + 4);

    // Painting: the control's fill and frame from the table, a cell with a frame and no fill
    // shows the control's fill inside, a filled cell its own colour, an unreadable colour
    // nothing.
    control->SetTableDefinition(
        "<table fillcolor=$C0FFC0 bordercolor=$800000><col width=100><col width=100>"
        "<col width=*><tr height=60><td bordercolor=$0000FF><td fillcolor=$00C0FF border=4>"
        "<td fillcolor=nothing bordercolor=nothing></table>");
    EXPECT_EQ(control->FillColor(), TColor(0xC0FFC0));
    EXPECT_EQ(control->BorderColor(), TColor(0x800000));
    TSurface surface(300, 200);
    PaintInto(surface);
    EXPECT_EQ(surface.At(0, 100), TColor(0x800000));   // the control's frame
    EXPECT_EQ(surface.At(150, 150), TColor(0xC0FFC0)); // below the row: the control's fill
    const TRect framed = Cell(0, 0).Bounds;
    EXPECT_EQ(surface.At(framed.left, framed.top + 20), TColor(0x0000FF));
    EXPECT_EQ(surface.At(framed.right - 1, framed.top + 20), TColor(0x0000FF));
    EXPECT_EQ(surface.At(framed.left + 10, framed.top + 20), TColor(0xC0FFC0));
    const TRect filled = Cell(0, 1).Bounds;
    EXPECT_EQ(surface.At(filled.left, filled.top + 20), TColor(0x00C0FF)); // no frame: filled
    EXPECT_EQ(surface.At(filled.left + 10, filled.top + 20), TColor(0x00C0FF));
    const TRect plain = Cell(0, 2).Bounds;
    EXPECT_EQ(surface.At(plain.left + 10, plain.top + 20), TColor(0xC0FFC0));
    EXPECT_EQ(surface.At(plain.left, plain.top + 20), TColor(0xC0FFC0));

    // An unreadable table colour leaves the control's colour and no frame.
    control->SetColor(0x00FFFF);
    control->SetTableDefinition("<table fillcolor=nothing bordercolor=#zz><tr><td>x</table>");
    EXPECT_EQ(control->FillColor(), TColor(0x00FFFF));
    EXPECT_EQ(control->BorderColor(), clNone);
    control->SetColor(0xFFFF00);
    EXPECT_EQ(control->FillColor(), TColor(0xFFFF00));
}

TEST_F(TableControlFocusTest, TheFocusOutlineInvertsAClosedOutlineAroundWrappedLines)
{
    // A link that wraps over three lines of different widths.
    control->SetTableDefinition(
        "<table><col width=90><col width=*><tr height=*><td>Lead <a tabstop>alpha beta gamma "
        "delta epsilon</a><td tabstop>cell</table>");
    TRect content{};
    TGraphicalRenderer& renderer = *Record(0, 0).Renderer;
    renderer.SetRect(Cell(0, 0).Bounds);
    ASSERT_GE(renderer.LineCount(), 3);

    TSurface before(300, 200);
    PaintInto(before);
    TSurface outlined(300, 200);
    PaintInto(outlined);
    control->DrawFocusOutline(outlined.DC(), Cell(0, 0), Item(0, 0, 0));
    const TDiff once = Difference(before, outlined);
    EXPECT_GT(once.Count, 40);
    // The outline stays around the cell's text lines.
    const TRect cell = Cell(0, 0).Bounds;
    EXPECT_GE(once.Bounds.left, cell.left - 1);
    EXPECT_LE(once.Bounds.right, cell.right + 1);
    EXPECT_EQ(once.Bounds.top, renderer.Lines(0).Top);
    const TLineInformation& third = renderer.Lines(renderer.LineCount() - 1);
    EXPECT_EQ(once.Bounds.bottom, third.Top + third.Height + 1);
    // Closed: every row from the top to the bottom has inverted pixels on both sides.
    for (int y = once.Bounds.top + 1; y < once.Bounds.bottom - 1; y += 2) {
        int changed = 0;
        for (int x = 0; x < 300; ++x)
            changed += before.At(x, y) != outlined.At(x, y) ? 1 : 0;
        EXPECT_GE(changed, 1) << "row " << y;
    }
    // Drawn again, the pixels are back.
    control->DrawFocusOutline(outlined.DC(), Cell(0, 0), Item(0, 0, 0));
    EXPECT_EQ(Difference(before, outlined).Count, 0);

    // Painted with the focus on the control, the outline is there; without it, not.
    FocusControl();
    ASSERT_TRUE(control->Focused());
    EXPECT_EQ(control->FocusedItem(), Item(0, 0, 0));
    TSurface focused(300, 200);
    PaintInto(focused);
    EXPECT_EQ(Difference(outlined, focused).Count, once.Count);
    control->MoveFocus(true);
    EXPECT_EQ(control->FocusedItem(), Item(0, 1));
    TSurface onCell(300, 200);
    PaintInto(onCell);
    const TDiff cellDiff = Difference(before, onCell);
    EXPECT_GE(cellDiff.Bounds.left, Cell(0, 1).Bounds.left - 1);
    (void)content;
}

TEST_F(TableControlFocusTest, ACellWithoutRangesIsOutlinedAtItsBounds)
{
    // A cell the builder refused keeps an empty range list while it is still a stop.
    control->OnBuilderCellPrepare = [this](TQPXTableBuilder&, TBuilderCallbackObject& callback,
                                           bool& cont) {
        if (callback.Cell->Content.find("refused") != std::string::npos)
            cont = false;
    };
    control->SetTableDefinition("<table><col width=120><col width=*><tr height=50>"
                                "<td tabstop>refused<td>b</table>");
    ASSERT_EQ(Record(0, 0).Ranges->Count(), 0);
    TSurface before(300, 200);
    PaintInto(before);
    TSurface outlined(300, 200);
    PaintInto(outlined);
    control->DrawFocusOutline(outlined.DC(), Cell(0, 0), Item(0, 0));
    const TDiff diff = Difference(before, outlined);
    const TRect bounds = Cell(0, 0).Bounds;
    EXPECT_EQ(diff.Bounds.left, bounds.left);
    EXPECT_EQ(diff.Bounds.top, bounds.top);
    EXPECT_EQ(diff.Bounds.right, bounds.right);
    EXPECT_EQ(diff.Bounds.bottom, bounds.bottom);
    control->DrawFocusOutline(outlined.DC(), Cell(0, 0), Item(0, 0));
    EXPECT_EQ(Difference(before, outlined).Count, 0);
    // Painted with the focus on it, the same outline.
    FocusControl();
    EXPECT_EQ(control->FocusedItem(), Item(0, 0));
    TSurface focused(300, 200);
    PaintInto(focused);
    EXPECT_EQ(Difference(before, focused).Count, diff.Count);
}

TEST_F(TableControlTest, ImageListsComeAndGo)
{
    auto images = std::make_unique<TCustomImageList>(16, 16);
    TBitmap picture(16, 16, pf24bit);
    picture.Canvas().Brush().SetColor(clRed);
    picture.Canvas().FillRect(Rect(0, 0, 16, 16));
    images->Add(picture, nullptr);
    control->SetTableDefinition("<table><tr><td tabstop>x <image index=0> y</table>");
    auto objectCount = [this] {
        int count = 0;
        TGraphicalRenderer& renderer = *Record(0, 0).Renderer;
        for (int i = 0; i < renderer.Objects().Count(); ++i)
            count += dynamic_cast<TImageListGraphicalObject*>(&renderer.Objects().Items(i)) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(objectCount(), 0);
    control->MoveFocus(true);
    control->SetImages(images.get());
    EXPECT_EQ(control->Images(), images.get());
    EXPECT_EQ(objectCount(), 1);
    // The table was read again: the focused stop is the same place in the new cells.
    EXPECT_EQ(control->FocusedItem(), Item(0, 0));

    int builds = 0;
    control->OnBuilderCellReady = [&](TQPXTableBuilder&, TBuilderCallbackObject&) { ++builds; };
    images->Add(picture, nullptr);
    EXPECT_EQ(builds, 1);
    images.reset();
    EXPECT_EQ(control->Images(), nullptr);
    EXPECT_EQ(objectCount(), 0);
    TSurface surface(300, 200);
    PaintInto(surface);
}

TEST_F(TableControlTest, AutoSizeBorderStyleAndBackgroundPicture)
{
    control->SetTableDefinition("<table border=2><col width=*><tr height=40><td>a"
                                "<tr height=30><td>b</table>");
    control->SetAutoSize(true);
    EXPECT_EQ(control->Height(), 74);
    EXPECT_EQ(control->Width(), 300);

    HWND window = control->Handle();
    EXPECT_EQ(GetClassLongPtrA(window, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    control->SetBorderStyle(bsSingle);
    window = control->Handle();
    EXPECT_NE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE) & WS_BORDER, 0);
    control->SetBorderStyle(bsNone);
    EXPECT_EQ(GetWindowLongPtrA(control->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);

    // The background picture is stretched over the area inside the control's frame.
    control->SetAutoSize(false);
    control->SetBounds(10, 10, 300, 200);
    control->SetTableDefinition("<table bordercolor=$000000><tr><td></table>");
    TBitmap picture(2, 2, pf24bit);
    picture.Canvas().Brush().SetColor(TColor(0x3070F0));
    picture.Canvas().FillRect(Rect(0, 0, 2, 2));
    TPicture holder;
    holder.SetGraphic(&picture);
    control->SetBackgroundPicture(&holder);
    TSurface surface(300, 200);
    PaintInto(surface);
    EXPECT_EQ(surface.At(0, 50), TColor(0));
    EXPECT_EQ(surface.At(1, 50), TColor(0x3070F0));
    EXPECT_EQ(surface.At(298, 198), TColor(0x3070F0));
}

// Generated tables of stops, hot items, breaks, frames and objects: walking the stops both ways
// visits each once and ends, every stop's outline restores the pixels when drawn twice, and hot
// tracking over the whole client area and painting end without failure.
TEST_F(TableControlTest, RandomizedTablesWalkOutlineAndTrack)
{
    const std::vector<std::string> pieces{"word ",
                                          "a much longer run of words ",
                                          "<br>",
                                          "<br><br>",
                                          "<a tabstop>stop</a> ",
                                          "<a hottrack>hot</a> ",
                                          "<a hottrack tabstop hotcolor=$FF>both</a>",
                                          "<b>",
                                          "</b>",
                                          "<checkbox checked>",
                                          "<separator>",
                                          "<image index=0>",
                                          "<a tabstop>",
                                          "<a tabstop>x",
                                          "   ",
                                          "-"};
    const std::vector<std::string> cellAttributes{"",
                                                  " tabstop",
                                                  " hottrack",
                                                  " bordercolor=$FF",
                                                  " fillcolor=$FFEEDD border=3",
                                                  " bordercolor=x border=y",
                                                  " colspan=2"};
    std::mt19937 random(20261214);
    auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
    control->OnBuilderCellPrepare = [&](TQPXTableBuilder&, TBuilderCallbackObject& callback,
                                        bool& cont) {
        // Some cells are refused (answered alike on every call for the same cell).
        if (callback.Cell->Content.find("refuse") != std::string::npos)
            cont = false;
    };
    TSurface surface(300, 200);
    TSurface again(300, 200);
    for (int round = 0; round < 60; ++round) {
        std::string definition =
            "<table><col width=" + std::to_string(40 + pick(100)) + "><col width=*>";
        const int rows = pick(4);
        for (int r = 0; r < rows; ++r) {
            definition += "<tr>";
            const int cells = pick(3);
            for (int c = 0; c < cells; ++c) {
                definition += "<td" + cellAttributes[size_t(pick(int(cellAttributes.size())))] +
                              ">" + (pick(8) == 0 ? "refuse " : "");
                const int count = pick(6);
                for (int i = 0; i < count; ++i)
                    definition += pieces[size_t(pick(int(pieces.size())))];
            }
        }
        definition += "</table>";
        SCOPED_TRACE(definition);
        control->SetTableDefinition(definition);
        std::vector<TQPXTableContentItem> stops;
        while (control->MoveFocus(true)) {
            ASSERT_LT(stops.size(), 200u);
            stops.push_back(control->FocusedItem());
        }
        ASSERT_EQ(control->FocusedCell(), nullptr);
        for (const TQPXTableContentItem& stop : stops) {
            PaintInto(surface);
            PaintInto(again);
            control->DrawFocusOutline(again.DC(), *stop.Cell, stop);
            control->DrawFocusOutline(again.DC(), *stop.Cell, stop);
            ASSERT_EQ(Difference(surface, again).Count, 0);
        }
        if (!stops.empty()) {
            // Backward from the last stop visits the others in reverse.
            for (size_t i = 0; i < stops.size(); ++i)
                control->MoveFocus(true);
            ASSERT_EQ(control->FocusedItem(), stops.back());
            for (size_t i = stops.size() - 1; i-- > 0;) {
                ASSERT_TRUE(control->MoveFocus(false));
                ASSERT_EQ(control->FocusedItem(), stops[i]);
            }
            ASSERT_FALSE(control->MoveFocus(false));
        }
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 300; x += 11)
                Mouse(WM_MOUSEMOVE, POINT{x, y});
        control->Perform(CM_MOUSELEAVE);
        PaintInto(surface);
    }
}

TEST_F(TableControlFocusTest, Screenshot)
{
    form->SetAutoScroll(false);
    form->SetBounds(40, 40, 320, 110);
    control->SetBounds(0, 0, 320, 110);
    control->SetTableDefinition(
        "<table fillcolor=$FFFFFF bordercolor=$A0A0A0><col width=8><col width=*><col width=100>"
        "<col width=8><tr height=6><td colspan=4>"
        "<tr><td><td colspan=2 style=[fsBold]>Index settings<td>"
        "<tr><td><td><checkbox checked> Index <a hottrack tabstop color=$C05000 "
        "hotstyle=[fsUnderline]>my documents</a> and <a hottrack tabstop color=$C05000>"
        "mail</a><td fillcolor=$F0E8E0 bordercolor=$C09070 align=center>12 folders<td>"
        "<tr><td><td colspan=2><separator size=9><td>"
        "<tr><td><td colspan=2 color=$606060>The index is kept up to date while the computer "
        "is idle.<td></table>");
    FocusControl();
    Mouse(WM_MOUSEMOVE, PointOn(2, 1, 1));
    control->Repaint();
    Pump(30);
    TBitmap shot(320, 110, pf24bit);
    const HDC dc = GetDC(control->Handle());
    BitBlt(shot.Canvas().Handle(), 0, 0, 320, 110, dc, 0, 0, SRCCOPY);
    ReleaseDC(control->Handle(), dc);
    SaveScreenshot(shot, "table_control");
    EXPECT_EQ(PixelAt(shot, 0, 60), TColor(0xA0A0A0));
    EXPECT_EQ(PixelAt(shot, 150, 3), TColor(0xFFFFFF));
    const RECT cell = BoundsOfColor(shot, TColor(0xF0E8E0));
    EXPECT_GT(cell.right - cell.left, 90);
    EXPECT_EQ(control->FocusedItem(), Item(2, 1, 1));
    EXPECT_EQ(control->Cursor(), crHandPoint);
}

}  // namespace tablecontrol_test
