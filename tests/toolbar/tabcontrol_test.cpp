// The tab strip: fitting and the overflow menu (the five-tab example), tab rectangles on the
// four sides, tabs that do not size themselves, selection with its events and veto, natural
// size, and the mouse on a real window: clicks, disabled tabs, press here and release there,
// hints, hot tracking ended through the thread's hook message, the painted strip.
#include "toolbar/lib/controls/tabcontrol.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/framework/messages.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tabcontrol_test {

using namespace forms;
using toolbarlib::TQPXCustomTab;
using toolbarlib::TQPXCustomTabControl;

namespace {

// A tab of a given size, filled with its colour.
class TSizedTab : public TQPXCustomTab {
public:
    int W = 60, H = 18;
    TColor Color = clRed;
    int GetWidth(TQPXCustomTabControl&, TCanvas&) override { return W; }
    int GetHeight(TQPXCustomTabControl&, TCanvas&) override { return H; }
    void Paint(TQPXCustomTabControl&, TCanvas& canvas, const TRect& rect) override
    {
        canvas.Brush().SetColor(Color);
        canvas.FillRect(rect);
    }
};

class TTestTabControl : public TQPXCustomTabControl {
public:
    using TQPXCustomTabControl::TQPXCustomTabControl;
    std::map<int, TGraphic*> Images;
    TGraphic* GetTabImage(int index) override
    {
        const auto found = Images.find(index);
        return found != Images.end() ? found->second : nullptr;
    }
    toolbarlib::TQPXTabClass GetTabClass() override
    {
        return [] { return std::make_unique<TSizedTab>(); };
    }
    TSizedTab* Sized(int index) { return static_cast<TSizedTab*>(GetTab(index)); }
    int Add(int w, int h, const std::string& caption = {})
    {
        const int index = AddTab();
        Sized(index)->W = w;
        Sized(index)->H = h;
        GetTab(index)->SetCaption(caption.empty() ? "Tab " + std::to_string(index) : caption);
        return index;
    }
};

struct TBox {
    int Left, Top, Right, Bottom;
};
bool operator==(const TBox& a, const TRect& b)
{
    return a.Left == b.left && a.Top == b.top && a.Right == b.right && a.Bottom == b.bottom;
}

class TabControlTest : public FormsTest {
protected:
    std::vector<std::string> events;
    void Record(TTestTabControl& tabs)
    {
        tabs.OnChanging = [this](rt::TPersistent*, int n, bool&, int o) {
            events.push_back("changing " + std::to_string(n) + " " + std::to_string(o));
        };
        tabs.OnChange = [this](rt::TPersistent*, int n, int o) {
            events.push_back("change " + std::to_string(n) + " " + std::to_string(o));
        };
        tabs.OnTabClick = [this](rt::TPersistent*, int i) {
            events.push_back("click " + std::to_string(i));
        };
    }
};

} // namespace

TEST_F(TabControlTest, FiveTabsOnAShortStripLeaveTwoForTheOverflowMenu)
{
    TTestTabControl tabs(nullptr);
    tabs.SetBounds(0, 0, 250, 22);
    for (int i = 0; i < 5; ++i)
        tabs.Add(60, 18);
    // Four fit without the button; with 20 pixels kept for it, three.
    EXPECT_EQ(tabs.LastFittingTab(), 2);
    EXPECT_TRUE(tabs.HasOverflow());
    TRect button;
    tabs.GetOverflowButtonRect(button);
    EXPECT_TRUE((TBox{230, 1, 250, 21} == button));

    tabs.GetTab(3)->SetState(tabs.GetTab(3)->State() & ~toolbarlib::tsEnabled);
    tabs.GetTab(4)->SetShortCut(ShortCut('K', scCtrl));
    tabs.SetActiveTabIndex(4);
    tabs.BuildOverflowMenu();
    TMenuItem* items = tabs.OverflowMenu().Items();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Items(0)->Caption(), "Tab 3");
    EXPECT_FALSE(items->Items(0)->Enabled());
    EXPECT_FALSE(items->Items(0)->Checked());
    EXPECT_EQ(items->Items(1)->Caption(), "Tab 4");
    EXPECT_TRUE(items->Items(1)->Enabled());
    EXPECT_TRUE(items->Items(1)->Checked());
    EXPECT_EQ(items->Items(1)->ShortCut(), ShortCut('K', scCtrl));
    EXPECT_EQ(static_cast<toolbarlib::TInternalMenuItem*>(items->Items(1))->TabIndex, 4);

    // Pictures: an icon as it is, another picture stretched to 16 x 16; none without one.
    TIcon icon;
    icon.SetHandle(CopyIcon(LoadIconA(nullptr, IDI_EXCLAMATION)));
    TBitmap large(40, 40);
    large.Canvas().Brush().SetColor(TColor(0x30A050));
    large.Canvas().FillRect(Rect(0, 0, 40, 40));
    TBitmap empty;
    tabs.SetBounds(0, 0, 190, 22); // tabs 2, 3 and 4 in the menu
    tabs.Images = {{2, &empty}, {3, &icon}, {4, &large}};
    tabs.BuildOverflowMenu();
    ASSERT_EQ(items->Count(), 3);
    EXPECT_EQ(items->Items(0)->ImageIndex(), -1);
    EXPECT_EQ(items->Items(1)->ImageIndex(), 0);
    EXPECT_EQ(items->Items(2)->ImageIndex(), 1);
    EXPECT_EQ(tabs.OverflowImages().Count(), 2);
    auto drawn = RenderToBitmap(
        16, 16, [&](TCanvas& canvas) { tabs.OverflowImages().Draw(canvas, 0, 0, 1); });
    EXPECT_EQ(PixelAt(*drawn, 8, 8), TColor(0x30A050));
    tabs.SetBounds(0, 0, 250, 22);
    tabs.Images.clear();

    // A hidden tab between the last fitting one and the last visible one has no item.
    tabs.SetBounds(0, 0, 190, 22);
    tabs.GetTab(3)->SetState(tabs.GetTab(3)->State() & ~toolbarlib::tsVisible);
    ASSERT_EQ(tabs.LastFittingTab(), 1);
    tabs.BuildOverflowMenu();
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Items(0)->Caption(), "Tab 2");
    EXPECT_EQ(items->Items(1)->Caption(), "Tab 4");
    EXPECT_EQ(static_cast<toolbarlib::TInternalMenuItem*>(items->Items(1))->TabIndex, 4);
    tabs.GetTab(3)->SetState(tabs.GetTab(3)->State() | toolbarlib::tsVisible);
    tabs.SetBounds(0, 0, 250, 22);

    // Choosing an item clicks and selects its tab.
    Record(tabs);
    tabs.SetActiveTabIndex(0);
    events.clear();
    tabs.BuildOverflowMenu();
    tabs.OverflowMenu().Items()->Items(1)->Click();
    EXPECT_EQ(events, (std::vector<std::string>{"click 4", "changing 4 0", "change 4 0"}));

    // A hidden tab takes no room: all the others fit.
    tabs.GetTab(1)->SetState(tabs.GetTab(1)->State() & ~toolbarlib::tsVisible);
    tabs.GetTab(2)->SetState(tabs.GetTab(2)->State() & ~toolbarlib::tsVisible);
    EXPECT_EQ(tabs.LastFittingTab(), 4);
    EXPECT_FALSE(tabs.HasOverflow());
}

TEST_F(TabControlTest, TabRectanglesOnEachSideAndTabsThatTakeTheLargestSize)
{
    struct {
        int Position;
        TBox First, Second;
    } const sides[] = {
        // Left: the tabs touch the page on their right; top: below.
        {0, {65, 3, 95, 43}, {75, 45, 95, 95}},
        {1, {5, 3, 35, 43}, {5, 45, 25, 95}},
        {2, {5, 57, 35, 97}, {37, 67, 57, 97}},
        {3, {5, 3, 35, 43}, {37, 3, 57, 33}},
    };
    for (const auto& side : sides) {
        SCOPED_TRACE(side.Position);
        TTestTabControl tabs(nullptr);
        tabs.SetBounds(0, 0, 100, 100);
        tabs.SetXBorder(5);
        tabs.SetYBorder(3);
        tabs.SetTabSpacing(2);
        tabs.SetTabPosition(side.Position);
        tabs.Add(30, 40);
        tabs.Add(20, 30);
        if (tabs.Vertical())
            tabs.Sized(1)->H = 50;
        tabs.GetTab(1)->SetCaption("changed"); // re-measure
        TRect first, second;
        tabs.GetTabRect(0, first);
        tabs.GetTabRect(1, second);
        EXPECT_TRUE(side.First == first);
        EXPECT_TRUE(side.Second == second);
    }

    // AutoSize off: laid out at the largest size, but counted at its own size when fitting.
    TTestTabControl tabs(nullptr);
    tabs.SetBounds(0, 0, 130, 22);
    tabs.Add(100, 18);
    tabs.Add(30, 18);
    tabs.GetTab(1)->SetAutoSize(false);
    TRect second;
    tabs.GetTabRect(1, second);
    EXPECT_TRUE((TBox{100, 4, 200, 22} == second));
    EXPECT_EQ(tabs.LastFittingTab(), 1);
}

TEST_F(TabControlTest, SelectionEventsAndVeto)
{
    TTestTabControl tabs(nullptr);
    Record(tabs);
    EXPECT_EQ(tabs.GetActiveTabIndex(), -1);
    tabs.Add(60, 18);
    tabs.Add(60, 18);
    EXPECT_EQ(tabs.GetActiveTabIndex(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"changing 0 -1", "change 0 -1"}));
    events.clear();
    tabs.SetActiveTabIndex(0); // already selected
    EXPECT_TRUE(events.empty());
    tabs.OnChanging = [this](rt::TPersistent*, int n, bool& allow, int o) {
        events.push_back("changing " + std::to_string(n) + " " + std::to_string(o));
        allow = false;
    };
    tabs.SetActiveTabIndex(1);
    EXPECT_EQ(tabs.GetActiveTabIndex(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"changing 1 0"}));
    EXPECT_FALSE(tabs.GetTab(1)->State() & toolbarlib::tsSelected);
}

TEST_F(TabControlTest, NaturalSize)
{
    TForm form(nullptr);
    auto* tabs = new TTestTabControl(&form);
    tabs->SetParent(&form);
    tabs->SetYBorder(2);
    tabs->SetAlign(alBottom);
    tabs->SetAutoSize(true);
    EXPECT_EQ(tabs->NaturalHeight(), 0);
    EXPECT_EQ(tabs->NaturalWidth(), 0);
    tabs->Add(60, 18);
    tabs->Add(50, 24);
    // Aligned to the bottom it takes its natural height as one aligned to the top would.
    EXPECT_EQ(tabs->Height(), 24 + 2);
    tabs->SetAlign(alTop);
    // The last tab's height counts.
    tabs->Sized(1)->H = 30;
    tabs->GetTab(1)->SetCaption("taller");
    EXPECT_EQ(tabs->Height(), 30 + 2);
    // A vertical strip: the last tab's bottom edge, its width plus the X border.
    tabs->SetAlign(alNone);
    tabs->SetBounds(0, 0, 80, 200);
    tabs->SetXBorder(3);
    tabs->SetTabPosition(1);
    EXPECT_EQ(tabs->NaturalHeight(), 2 + 18 + 30);
    EXPECT_EQ(tabs->NaturalWidth(), 50 + 3);
}

TEST_F(TabControlTest, TheMouseOnARealStrip)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetColor(clWhite);
    form.SetBounds(50, 50, 300, 60);
    auto* tabs = new TTestTabControl(&form);
    tabs->SetParent(&form);
    tabs->SetBounds(0, 0, 250, 22);
    for (int i = 0; i < 5; ++i)
        tabs->Add(60, 18);
    tabs->Sized(0)->Color = clLime;
    tabs->GetTab(1)->SetHint("Second tab");
    tabs->GetTab(2)->SetShortCut(ShortCut('S', scCtrl | scShift));
    tabs->GetTab(2)->SetState(tabs->GetTab(2)->State() & ~toolbarlib::tsEnabled);
    form.Show();
    Pump(50);
    Record(*tabs);
    const HWND window = tabs->Handle();
    auto mouse = [&](UINT msg, int x, int y) {
        SendMessageA(window, msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    };

    // Hints: the tab's own, the caption with its shortcut, the caption alone, none.
    struct {
        int X;
        const char* Hint;
    } const hints[] = {{70, "Second tab"}, {130, "Tab 2 (Shift+Ctrl+S)"}, {10, "Tab 0"}, {245, ""}};
    for (const auto& h : hints) {
        mouse(WM_MOUSEMOVE, h.X, 10);
        EXPECT_EQ(tabs->Hint(), h.Hint) << h.X;
    }
    EXPECT_TRUE(tabs->MouseHookInstalled());
    EXPECT_TRUE(tabs->OverflowButtonState() & toolbarlib::tsHot);

    // Hot tracking; the hook's message with the cursor elsewhere ends it.
    mouse(WM_MOUSEMOVE, 70, 10);
    EXPECT_TRUE(tabs->GetTab(1)->State() & toolbarlib::tsHot);
    EXPECT_FALSE(tabs->OverflowButtonState() & toolbarlib::tsHot);
    MOUSEHOOKSTRUCT data{};
    data.pt = {5, 5}; // the desktop's corner, outside the form
    SendMessageA(window, TQPXCustomTabControl::HookMessage(), WM_MOUSEMOVE,
                 reinterpret_cast<LPARAM>(&data));
    EXPECT_FALSE(tabs->MouseHookInstalled());
    EXPECT_FALSE(tabs->GetTab(1)->State() & toolbarlib::tsHot);

    // A click selects; a disabled tab and a release over another tab do nothing.
    mouse(WM_LBUTTONDOWN, 70, 10);
    EXPECT_EQ(tabs->PressedTab(), 1);
    EXPECT_TRUE(tabs->GetTab(1)->State() & toolbarlib::tsDown);
    mouse(WM_LBUTTONUP, 75, 12);
    EXPECT_EQ(tabs->GetActiveTabIndex(), 1);
    EXPECT_FALSE(tabs->GetTab(1)->State() & toolbarlib::tsDown);
    mouse(WM_LBUTTONDOWN, 130, 10);
    mouse(WM_LBUTTONUP, 130, 10);
    mouse(WM_LBUTTONDOWN, 10, 10);
    mouse(WM_LBUTTONUP, 70, 10);
    EXPECT_EQ(tabs->PressedTab(), -1);
    EXPECT_EQ(tabs->GetActiveTabIndex(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1", "changing 1 0", "change 1 0"}));

    // The painted strip: the tabs that fit, the overflow button, the parent's colour below.
    RedrawWindow(form.Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(30);
    TBitmap shot(300, 60);
    const HDC dc = GetDC(form.Handle());
    BitBlt(shot.Canvas().Handle(), 0, 0, 300, 60, dc, 0, 0, SRCCOPY);
    ReleaseDC(form.Handle(), dc);
    SaveScreenshot(shot, "toolbar_tabcontrol_top");
    EXPECT_EQ(PixelAt(shot, 10, 10), clLime);
    EXPECT_EQ(PixelAt(shot, 70, 10), clRed);
    EXPECT_EQ(PixelAt(shot, 190, 10), clWhite); // tab 3 is in the menu
    EXPECT_NE(PixelAt(shot, 240, 11), clWhite); // the arrows
    EXPECT_EQ(PixelAt(shot, 10, 40), clWhite);

    // Only the tabs meeting the repaint area are painted.
    tabs->Sized(0)->Color = clBlue;
    tabs->Sized(1)->Color = clBlue;
    RECT part{60, 0, 120, 22};
    RedrawWindow(window, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    BitBlt(shot.Canvas().Handle(), 0, 0, 300, 60, GetDC(form.Handle()), 0, 0, SRCCOPY);
    EXPECT_EQ(PixelAt(shot, 70, 10), clBlue);
    EXPECT_EQ(PixelAt(shot, 10, 10), clLime);
}

}  // namespace tabcontrol_test
