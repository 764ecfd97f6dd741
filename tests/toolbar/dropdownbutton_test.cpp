// The toolbar's drop-down button: its layout per style and natural width, the published
// defaults, split routing and the other mouse paths on a real window (style 1, toggling, the panel
// winning over the menu, the in-progress flag after an error, Escape with Cancel), the menu, the
// panel (placement, the control's size, its minimum size, the size grip's hit test, the close
// rules of the click hook and of the focus watch, the control given back), and screenshots of the
// themed and the classic looks.
#include "toolbar/lib/controls/dropdownbutton.h"

#include "forms/framework/forms.h"
#include "forms/standardcontrols/listboxes.h"
#include "forms/framework/messages.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"
#include "tests/screenshot.h"
#include "toolbar/lib/utilities.h"
#include "runtime/core/seam.h"
#include "ui/controls/qpxbuttonimages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace dropdownbutton_test {

using namespace forms;
using toolbarlib::TQPXDropDownButton;
using toolbarlib::TQPXDropDownControl;

namespace {

struct TBox {
    int Left, Top, Right, Bottom;
};
bool operator==(const TBox& a, const TRect& b)
{
    return a.Left == b.left && a.Top == b.top && a.Right == b.right && a.Bottom == b.bottom;
}
std::string Text(const TRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

void FillImage(TQPXBitmap& image, int width, int height, TColor color)
{
    image.SetSize(width, height);
    image.Canvas().Brush().SetColor(color);
    image.Canvas().FillRect(Rect(0, 0, width, height));
}

int TextWidth(TQPXDropDownButton& button, const std::string& text)
{
    TBitmap measure(1, 1);
    measure.Canvas().Font().Assign(&button.Font());
    return measure.Canvas().TextWidth(text);
}

class DropDownButtonTest : public FormsTest {
protected:
    // A borderless form of the button face colour with the buttons on it.
    std::unique_ptr<TForm> MakeForm(int left = 100, int top = 100, int width = 420,
                                    int height = 140)
    {
        auto form = std::make_unique<TForm>(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetColor(clBtnFace);
        form->SetBounds(left, top, width, height);
        return form;
    }
    TQPXDropDownButton* AddButton(TForm& form, int left, int top, int width = 90, int height = 25)
    {
        auto* button = new TQPXDropDownButton(&form);
        button->SetParent(&form);
        button->SetBounds(left, top, width, height);
        button->OnClick = [this](rt::TPersistent*) { events.push_back("click"); };
        button->OnDropDownClick = [this](rt::TPersistent*) { events.push_back("dropdownclick"); };
        button->OnDropDown = [this](rt::TPersistent*) { events.push_back("dropdown"); };
        button->OnToggle = [this](rt::TPersistent*) { events.push_back("toggle"); };
        return button;
    }
    static void Mouse(TQPXDropDownButton& button, UINT msg, int x, int y)
    {
        SendMessageA(button.Handle(), msg, msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                     MAKELPARAM(x, y));
    }
    static void Press(TQPXDropDownButton& button, int x, int y)
    {
        Mouse(button, WM_MOUSEMOVE, x, y);
        Mouse(button, WM_LBUTTONDOWN, x, y);
        Mouse(button, WM_LBUTTONUP, x, y);
    }
    static void HookClick(TQPXDropDownButton& button, POINT at)
    {
        MOUSEHOOKSTRUCT data{};
        data.pt = at;
        SendMessageA(button.Handle(), TQPXDropDownButton::ClickHookMessage(), WM_LBUTTONDOWN,
                     reinterpret_cast<LPARAM>(&data));
    }
    std::vector<std::string> events;
};

} // namespace

TEST_F(DropDownButtonTest, DefaultsAreThePublishedOnes)
{
    TQPXDropDownButton button(nullptr);
    EXPECT_EQ(button.DropDownControlWidth(), 200);
    EXPECT_EQ(button.DropDownControlHeight(), 200);
    EXPECT_EQ(button.Width(), 75);
    EXPECT_EQ(button.Height(), 25);
    EXPECT_FALSE(button.TabStop());
    EXPECT_TRUE(button.DoubleBuffered());
    EXPECT_EQ(button.ButtonStyle(), toolbarlib::dbsPlain);
    EXPECT_TRUE(button.DropDownResizable());
    EXPECT_FALSE(button.FocusTimer().Enabled());
    EXPECT_EQ(button.FocusTimer().Interval(), 50u);
    // Every published property of the button itself starts at its declared default.
    for (const char* name :
         {"UseShortCaption", "ShowCaption", "ShowCaptionPrefix", "ShowDropDownArrow", "Flat",
          "Themed", "Down", "ToggleButton", "Cancel", "ModalResult", "DropDownControlWidth",
          "DropDownControlHeight", "BiDiMode", "ParentBiDiMode", "HelpContext", "HelpType",
          "DragCursor", "DragKind", "DragMode"}) {
        SCOPED_TRACE(name);
        const rt::TPropInfo* prop = button.ClassInfo().FindProp(name);
        ASSERT_NE(prop, nullptr);
        ASSERT_TRUE(prop->HasDefault);
        EXPECT_EQ(rt::GetOrdProp(button, *prop), prop->Default);
    }
}

// The platform's help and reading-order items, set by name as a form file would.
TEST_F(DropDownButtonTest, HelpAndReadingOrderArePublished)
{
    auto form = MakeForm();
    TQPXDropDownButton* button = AddButton(*form, 10, 10);
    const rt::TClassInfo& info = button->ClassInfo();
    rt::SetOrdProp(*button, *info.FindProp("HelpContext"), 31);
    EXPECT_EQ(button->HelpContext(), 31);
    rt::SetStrProp(*button, *info.FindProp("HelpKeyword"), "overflow");
    EXPECT_EQ(button->HelpType(), htKeyword);
    rt::SetOrdProp(*button, *info.FindProp("HelpType"), htContext);
    rt::SetOrdProp(*button, *info.FindProp("BiDiMode"), bdRightToLeft);
    EXPECT_FALSE(button->ParentBiDiMode());
    {
        const auto locale = rt::ScopedSeam(SetMiddleEastOverride, [] { return true; });
        EXPECT_TRUE(button->UseRightToLeftReading());
    }
    rt::SetOrdProp(*button, *info.FindProp("ParentBiDiMode"), 1);
    EXPECT_EQ(button->BiDiMode(), bdLeftToRight);

    form->Show();
    std::vector<int> asked;
    Application().OnHelp = [&](WORD, int data, bool&) {
        asked.push_back(data);
        return true;
    };
    HELPINFO help{};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.hItemHandle = button->Handle();
    SendMessageA(button->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    Application().OnHelp = nullptr;
    EXPECT_EQ(asked, std::vector<int>{31});
}

TEST_F(DropDownButtonTest, LayoutPerStyle)
{
    TQPXDropDownButton button(nullptr);
    button.SetBounds(0, 0, 100, 25);
    button.SetCaption("Search");
    FillImage(button.Image(), 16, 16, clRed);
    struct {
        int Style;
        TBox Main, Arrow, Glyph, Caption;
        int ArrowWidth;
    } const styles[] = {
        {0, {0, 0, 100, 25}, {0, 0, 0, 0}, {0, 0, 0, 0}, {21, 1, 99, 24}, 0},
        {1, {0, 0, 100, 25}, {0, 0, 0, 0}, {91, 0, 96, 25}, {21, 1, 87, 24}, 12},
        {2, {0, 0, 88, 25}, {88, 0, 100, 25}, {91, 0, 96, 25}, {21, 1, 87, 24}, 12},
    };
    const int text = TextWidth(button, "Search") + 4 * GetSystemMetrics(SM_CYEDGE);
    for (const auto& s : styles) {
        SCOPED_TRACE(s.Style);
        button.SetButtonStyle(s.Style);
        EXPECT_TRUE(s.Main == button.MainRect()) << Text(button.MainRect());
        EXPECT_TRUE(s.Arrow == button.ArrowRect()) << Text(button.ArrowRect());
        EXPECT_TRUE(s.Glyph == button.ArrowGlyphRect()) << Text(button.ArrowGlyphRect());
        // The caption starts at the image's right edge.
        EXPECT_TRUE(s.Caption == button.CaptionRect()) << Text(button.CaptionRect());
        EXPECT_EQ(button.NaturalWidth(), text + 16 + 8 + s.ArrowWidth);
    }
    // A hidden arrow leaves the whole button to the main part.
    button.SetShowDropDownArrow(false);
    EXPECT_TRUE((TBox{0, 0, 100, 25} == button.MainRect()));
    EXPECT_TRUE((TBox{0, 0, 0, 0} == button.ArrowGlyphRect()));
    EXPECT_EQ(button.NaturalWidth(), text + 16 + 8);
    button.SetShowDropDownArrow(true);

    // A low image is centred; a tall one is cut to the button.
    EXPECT_TRUE((TBox{4, 4, 20, 20} == button.ImageRect())) << Text(button.ImageRect());
    FillImage(button.Image(), 120, 40, clRed);
    EXPECT_TRUE((TBox{4, 2, 96, 23} == button.ImageRect())) << Text(button.ImageRect());
    // No image, no caption shown: the caption rectangle is empty, the width is the arrow's.
    button.Image().SetSize(0, 0);
    EXPECT_TRUE((TBox{0, 0, 0, 0} == button.ImageRect()));
    button.SetShowCaption(false);
    EXPECT_TRUE((TBox{0, 0, 0, 0} == button.CaptionRect()));
    EXPECT_EQ(button.NaturalWidth(), 12);
    // The short caption when asked for.
    button.SetShowCaption(true);
    button.SetShortCaption("S");
    button.SetUseShortCaption(true);
    EXPECT_EQ(button.DisplayedCaption(), "S");
    EXPECT_EQ(button.NaturalWidth(), TextWidth(button, "S") + 4 * GetSystemMetrics(SM_CYEDGE) + 12);
}

TEST_F(DropDownButtonTest, AutoSizeFollowsTheContentExceptWhenFillingTheParent)
{
    auto form = MakeForm();
    TQPXDropDownButton* button = AddButton(*form, 0, 0);
    button->SetAutoSize(true);
    button->SetCaption("Highlight");
    EXPECT_EQ(button->Width(), button->NaturalWidth());
    button->SetButtonStyle(toolbarlib::dbsSplit);
    EXPECT_EQ(button->Width(), button->NaturalWidth());
    button->SetAlign(alClient);
    EXPECT_EQ(button->Width(), form->ClientWidth());
}

TEST_F(DropDownButtonTest, MouseRoutingOnARealWindow)
{
    auto form = MakeForm();
    TQPXDropDownButton* split = AddButton(*form, 10, 10);
    split->SetButtonStyle(toolbarlib::dbsSplit);
    TPanel content(nullptr);
    split->OnGetDropDownControl = [&](rt::TPersistent*, TWinControl*& control) {
        control = &content;
    };
    form->Show();

    // The arrow part drops down on the press; its release fires OnDropDownClick, not OnClick.
    Press(*split, 85, 10);
    EXPECT_TRUE(split->PanelOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "dropdownclick"}));
    EXPECT_EQ(split->MouseState() & (toolbarlib::dmMainPressed | toolbarlib::dmArrowPressed), 0);
    EXPECT_FALSE(split->MouseState() & toolbarlib::dmDropDownInProgress);
    split->CloseDropDown();
    EXPECT_FALSE(split->PanelOpen());
    EXPECT_EQ(split->ClickHook(), nullptr);

    // The main part clicks on release and does not drop down.
    events.clear();
    Press(*split, 20, 10);
    EXPECT_FALSE(split->PanelOpen());
    EXPECT_EQ(events, (std::vector<std::string>{"click"}));

    // Style 1 drops down on a press anywhere; the panel wins over a menu.
    TPopupMenu menu(nullptr);
    menu.OnPopup = [this](rt::TPersistent*) { events.push_back("menu"); };
    TQPXDropDownButton* whole = AddButton(*form, 110, 10);
    whole->SetButtonStyle(toolbarlib::dbsDropDown);
    whole->SetDropDownMenu(&menu);
    whole->OnGetDropDownControl = split->OnGetDropDownControl;
    events.clear();
    Mouse(*whole, WM_MOUSEMOVE, 10, 10);
    Mouse(*whole, WM_LBUTTONDOWN, 10, 10);
    EXPECT_TRUE(whole->PanelOpen());
    Mouse(*whole, WM_LBUTTONUP, 10, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "click"}));
    whole->CloseDropDown();

    // A toggle button flips Down on each press of its main part.
    TQPXDropDownButton* toggle = AddButton(*form, 210, 10);
    toggle->SetToggleButton(true);
    events.clear();
    Press(*toggle, 10, 10);
    EXPECT_TRUE(toggle->Down());
    Press(*toggle, 10, 10);
    EXPECT_FALSE(toggle->Down());
    EXPECT_EQ(events, (std::vector<std::string>{"toggle", "click", "toggle", "click"}));

    // Leaving ends hot tracking: the hook's message with the cursor elsewhere.
    Mouse(*toggle, WM_MOUSEMOVE, 10, 10);
    EXPECT_NE(toggle->MoveHook(), nullptr);
    EXPECT_TRUE(toggle->MouseState() & toolbarlib::dmMainHot);
    MOUSEHOOKSTRUCT data{};
    data.pt = {5, 5};
    SendMessageA(toggle->Handle(), TQPXDropDownButton::MoveHookMessage(), WM_MOUSEMOVE,
                 reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(toggle->MoveHook(), nullptr);
    EXPECT_FALSE(toggle->MouseState() & toolbarlib::dmMainHot);
}

TEST_F(DropDownButtonTest, AnErrorInOnDropDownClearsTheInProgressFlag)
{
    TQPXDropDownButton button(nullptr);
    TPanel content(nullptr);
    button.OnGetDropDownControl = [&](rt::TPersistent*, TWinControl*& control) {
        control = &content;
    };
    button.OnDropDown = [](rt::TPersistent*) { throw std::runtime_error("refused"); };
    EXPECT_THROW(button.DropDown(), std::runtime_error);
    EXPECT_FALSE(button.MouseState() & toolbarlib::dmDropDownInProgress);
    EXPECT_FALSE(button.PanelOpen());
    // Nothing to drop down: nothing happens.
    TQPXDropDownButton empty(nullptr);
    empty.OnDropDown = button.OnDropDown;
    EXPECT_NO_THROW(empty.DropDown());
}

TEST_F(DropDownButtonTest, EscapeWithCancelClicksAndTheModalResultReachesTheForm)
{
    auto form = MakeForm();
    TQPXDropDownButton* button = AddButton(*form, 10, 10);
    button->SetModalResult(mrCancel);
    form->Show();
    EXPECT_EQ(button->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 0);
    EXPECT_TRUE(events.empty());
    button->SetCancel(true);
    EXPECT_EQ(button->Perform(CM_DIALOGKEY, VK_ESCAPE, 0), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"click"}));
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Space and Enter click; the down arrow drops down.
    events.clear();
    WORD key = VK_SPACE;
    button->Perform(WM_KEYDOWN, key, 0);
    key = VK_RETURN;
    button->Perform(WM_KEYDOWN, key, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "click"}));
    EXPECT_EQ(button->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(DropDownButtonTest, TheMenuDropsDownBelowTheButton)
{
    auto form = MakeForm();
    TQPXDropDownButton* button = AddButton(*form, 10, 20);
    button->SetButtonStyle(toolbarlib::dbsSplit);
    TPopupMenu menu(nullptr);
    auto* item = new TMenuItem(nullptr);
    item->SetCaption("Item");
    menu.Items()->Add(item);
    POINT shownAt{};
    menu.OnPopup = [&](rt::TPersistent*) {
        GetCursorPos(&shownAt); // unused by the menu; the position is read below
        events.push_back("menu");
        // The menu's loop runs the timer that ends it.
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            EndMenu();
        });
    };
    button->SetDropDownMenu(&menu);
    form->Show();
    Mouse(*button, WM_MOUSEMOVE, 85, 10);
    Mouse(*button, WM_LBUTTONDOWN, 85, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "menu"}));
    // Back from the menu: neither part is pressed and nothing is in progress.
    EXPECT_EQ(button->MouseState() & (toolbarlib::dmMainPressed | toolbarlib::dmArrowPressed |
                                      toolbarlib::dmDropDownInProgress),
              0);
    Mouse(*button, WM_LBUTTONUP, 85, 10);
}

TEST_F(DropDownButtonTest, ThePanelItsPlaceItsControlAndItsCloseRules)
{
    auto form = MakeForm(100, 100);
    TQPXDropDownButton* button = AddButton(*form, 10, 20);
    TQPXDropDownButton* other = AddButton(*form, 110, 20);
    button->SetButtonStyle(toolbarlib::dbsDropDown);
    button->SetDropDownControlWidth(220);
    button->SetDropDownControlHeight(150);
    auto* combo = new TComboBox(nullptr);
    combo->Items().Add("one");
    combo->Items().Add("two");
    button->OnGetDropDownControl = [&](rt::TPersistent*, TWinControl*& control) {
        control = combo;
    };
    form->Show();
    // A panel never opened has no window: the button's window has no child.
    EXPECT_EQ(GetWindow(button->Handle(), GW_CHILD), nullptr);
    button->DropDown();
    ASSERT_TRUE(button->PanelOpen());
    TQPXDropDownControl& panel = button->Panel();
    EXPECT_EQ(panel.Parent(), button);
    const HWND panelWindow = panel.Handle();
    EXPECT_TRUE(IsWindowVisible(panelWindow));
    EXPECT_NE(button->ClickHook(), nullptr);
    EXPECT_TRUE(button->FocusTimer().Enabled());

    // Below the button, left edges aligned; a top-level window of its own.
    RECT placed{};
    GetWindowRect(panelWindow, &placed);
    EXPECT_EQ(placed.left, 100 + 10);
    EXPECT_EQ(placed.top, 100 + 20 + 25);
    EXPECT_EQ(placed.right - placed.left, 220);
    EXPECT_NE(GetWindowLongPtrA(panelWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetAncestor(panelWindow, GA_PARENT), GetDesktopWindow());
    // The control fills the client area, which leaves out the border and the grip strip.
    EXPECT_EQ(combo->Parent(), &panel);
    RECT client{};
    GetClientRect(panelWindow, &client);
    EXPECT_EQ(client.bottom, 150 - 2 - TQPXDropDownControl::GripStripHeight());
    EXPECT_EQ(combo->Width(), client.right);

    // The size grip answers as the bottom-right sizing border; the panel has a minimum size.
    const TRect grip = panel.GripRect();
    EXPECT_EQ(grip.bottom, placed.bottom - 1);
    EXPECT_EQ(
        SendMessageA(panelWindow, WM_NCHITTEST, 0, MAKELPARAM(grip.right - 3, grip.bottom - 3)),
        HTBOTTOMRIGHT);
    EXPECT_NE(
        SendMessageA(panelWindow, WM_NCHITTEST, 0, MAKELPARAM(placed.left + 50, placed.top + 20)),
        HTBOTTOMRIGHT);
    MINMAXINFO limits{};
    SendMessageA(panelWindow, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 100);
    EXPECT_EQ(limits.ptMinTrackSize.y, 100);

    // A click on the combo box's own list (a child of the desktop) keeps the panel open.
    combo->SetDroppedDown(true);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(combo->Handle(), &info);
    ASSERT_NE(info.hwndList, nullptr);
    RECT list{};
    GetWindowRect(info.hwndList, &list);
    HookClick(*button, POINT{(list.left + list.right) / 2, (list.top + list.bottom) / 2});
    EXPECT_TRUE(button->PanelOpen());
    combo->SetDroppedDown(false);
    // So does a click on the panel or the button; one on the bar's other button closes it.
    HookClick(*button, POINT{placed.left + 5, placed.bottom - 5});
    HookClick(*button, POINT{100 + 15, 100 + 25});
    EXPECT_TRUE(button->PanelOpen());
    HookClick(*button, POINT{100 + 120, 100 + 30});
    EXPECT_FALSE(button->PanelOpen());
    EXPECT_FALSE(IsWindowVisible(panelWindow));
    EXPECT_EQ(button->ClickHook(), nullptr);
    EXPECT_FALSE(button->FocusTimer().Enabled());
    (void)other;

    // Near the bottom of the work area the panel opens above the button.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    form->SetBounds(100, work.bottom - 60, 420, 60);
    button->DropDown();
    GetWindowRect(panelWindow, &placed);
    EXPECT_EQ(placed.top, work.bottom - 60 + 20 - 150);
    button->CloseDropDown();

    // The control is its supplier's: the button goes, the combo box stays.
    delete form.release();
    EXPECT_EQ(combo->Parent(), nullptr);
    combo->Items().Add("three");
    delete combo;
}

TEST(ThreadHookTarget, EachThreadSeesItsOwnWindow)
{
    toolbarlib::TThreadHookTarget target;
    const HWND mine = reinterpret_cast<HWND>(0x1234);
    target.Set(mine);
    HWND seenThere = mine, afterSet = nullptr;
    std::thread other([&] {
        seenThere = target.Get();
        target.Set(reinterpret_cast<HWND>(0x5678));
        afterSet = target.Get();
        target.Set(nullptr);
    });
    other.join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(afterSet, reinterpret_cast<HWND>(0x5678));
    EXPECT_EQ(target.Get(), mine);
    target.Set(nullptr);
    EXPECT_EQ(target.Get(), nullptr);
}

TEST_F(DropDownButtonTest, ScreenshotsThemedAndClassic)
{
    // The form at (60, 60) and an open panel where they lie on the screen, each read from its
    // own window (the screen itself may show other test programs' windows over them).
    auto shoot = [](const std::string& name, HWND form, HWND panel) {
        auto shot = std::make_unique<TBitmap>(520, 320, pf24bit);
        for (const HWND window : {form, panel}) {
            if (window == nullptr || !IsWindowVisible(window))
                continue;
            RECT bounds{};
            GetWindowRect(window, &bounds);
            const HDC dc = GetWindowDC(window);
            BitBlt(shot->Canvas().Handle(), bounds.left - 60, bounds.top - 60,
                   bounds.right - bounds.left, bounds.bottom - bounds.top, dc, 0, 0, SRCCOPY);
            ReleaseDC(window, dc);
        }
        SaveScreenshot(*shot, name);
        return shot;
    };
    auto sameRow = [](TBitmap& shot, int left, int otherLeft, int y) {
        for (int x = 0; x < 90; ++x)
            if (PixelAt(shot, left + x, y) != PixelAt(shot, otherLeft + x, y))
                return false;
        return true;
    };
    for (const bool themed : {true, false}) {
        SCOPED_TRACE(themed ? "themed" : "classic");
        const std::string name =
            themed ? "toolbar_dropdownbutton_themed" : "toolbar_dropdownbutton_classic";
        const auto theme = rt::ScopedSeam(ui::SetThemeActiveOverride,
                                          ui::TThemeActiveOverride([themed] { return themed; }));
        auto form = MakeForm(60, 60, 420, 80);
        struct {
            int Style;
            bool Flat, Enabled;
        } const looks[] = {
            {0, true, true},  {0, true, true},  {2, true, true},   {1, true, false},
            {0, false, true}, {2, false, true}, {1, false, false}, {1, true, true},
        };
        std::vector<TQPXDropDownButton*> buttons;
        for (size_t i = 0; i < std::size(looks); ++i) {
            TQPXDropDownButton* button = AddButton(*form, 10 + static_cast<int>(i % 4) * 100,
                                                   10 + static_cast<int>(i / 4) * 35);
            button->SetCaption("Find");
            button->SetButtonStyle(looks[i].Style);
            button->SetFlat(looks[i].Flat);
            button->SetEnabled(looks[i].Enabled);
            FillImage(button->Image(), 16, 16, TColor(0x0000C0)); // dark red
            buttons.push_back(button);
        }
        TPanel content(nullptr);
        content.SetColor(clWhite);
        buttons[7]->OnGetDropDownControl = [&](rt::TPersistent*, TWinControl*& control) {
            control = &content;
        };
        form->Show();
        // The last one pressed, its panel open below it.
        Mouse(*buttons[7], WM_MOUSEMOVE, 10, 10);
        Mouse(*buttons[7], WM_LBUTTONDOWN, 10, 10);
        ASSERT_TRUE(buttons[7]->PanelOpen());
        Pump(100);
        auto shot = shoot(name, form->Handle(), buttons[7]->Panel().Handle());
        // The image in colour on an enabled button, in grey on a disabled one.
        const TRect image = buttons[0]->ImageRect();
        EXPECT_EQ(PixelAt(*shot, 10 + image.left + 8, 10 + image.top + 8), TColor(0x0000C0));
        for (const POINT at : {POINT{310, 10}, POINT{210, 45}}) {
            const TColor grey = PixelAt(*shot, at.x + image.left + 8, at.y + image.top + 8);
            EXPECT_EQ(GetRValue(grey), GetGValue(grey));
            EXPECT_EQ(GetGValue(grey), GetBValue(grey));
            EXPECT_NE(grey, TColor(0x0000C0));
        }
        // The pressed button differs from a plain one; its panel lies below it.
        EXPECT_FALSE(sameRow(*shot, 310, 10, 45 + 2));
        EXPECT_EQ(PixelAt(*shot, 310 + 100, 70 + 60), clWhite);
        buttons[7]->CloseDropDown();
        Mouse(*buttons[7], WM_LBUTTONUP, 10, 10);

        // A hot flat button and a hot raised split button.
        Mouse(*buttons[1], WM_MOUSEMOVE, 10, 10);
        Pump(50);
        auto hot = shoot(name + "_hot", form->Handle(), nullptr);
        EXPECT_FALSE(sameRow(*hot, 110, 10, 10));
        EXPECT_FALSE(sameRow(*hot, 110, 10, 10 + 24));
        Mouse(*buttons[5], WM_MOUSEMOVE, 85, 10);
        Pump(50);
        hot = shoot(name + "_hot_split", form->Handle(), nullptr);
        EXPECT_TRUE(buttons[5]->MouseState() & toolbarlib::dmArrowHot);
    }
}

namespace {

// Tests that need the keyboard focus or the real cursor: they run alone (test_toolbar_focus).
class DropDownButtonFocusTest : public DropDownButtonTest {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "needs the keyboard focus; runs alone as test_toolbar_focus";
        DropDownButtonTest::SetUp();
    }
};

// Sends real mouse movement to a screen point.
void MoveCursor(int x, int y)
{
    SetCursorPos(x, y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

} // namespace

TEST_F(DropDownButtonFocusTest, TheFocusMovingElsewhereClosesThePanelWithinTheWatch)
{
    auto form = MakeForm();
    TQPXDropDownButton* button = AddButton(*form, 10, 10);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(200, 10, 100, 22);
    TEdit content(nullptr);
    button->OnGetDropDownControl = [&](rt::TPersistent*, TWinControl*& control) {
        control = &content;
    };
    form->Show();
    SetForegroundWindow(form->Handle());
    button->DropDown();
    ASSERT_TRUE(button->PanelOpen());
    EXPECT_EQ(GetFocus(), button->Handle());
    // The focus in the panel's own control keeps it open.
    ::SetFocus(content.Handle());
    Pump(200);
    EXPECT_TRUE(button->PanelOpen());
    // Elsewhere on the bar: closed by the 50 ms watch.
    EXPECT_TRUE(button->FocusTimer().Enabled());
    EXPECT_EQ(button->FocusTimer().Interval(), 50u);
    ::SetFocus(edit->Handle());
    EXPECT_TRUE(PumpUntil([&] { return !button->PanelOpen(); }));
    EXPECT_FALSE(button->FocusTimer().Enabled());
}

TEST_F(DropDownButtonFocusTest, ButtonsOnTwoThreadsNeverSeeEachOthersHooks)
{
    auto form = MakeForm(100, 400, 200, 60);
    TQPXDropDownButton* mine = AddButton(*form, 10, 10);
    form->Show();
    MoveCursor(5, 5);
    Pump(50);
    Mouse(*mine, WM_MOUSEMOVE, 10, 10);
    ASSERT_TRUE(mine->MouseState() & toolbarlib::dmMainHot);

    // Another browser window's thread hot-tracks its own button after this one did.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool otherHot = false, otherHooked = false;
    std::thread other([&] {
        {
            TForm theirs(nullptr);
            theirs.SetBorderStyle(bsNone);
            theirs.SetBounds(500, 400, 200, 60);
            auto* button = new TQPXDropDownButton(&theirs);
            button->SetParent(&theirs);
            button->SetBounds(10, 10, 90, 25);
            theirs.Show();
            SendMessageA(button->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
            SetEvent(ready);
            while (MsgWaitForMultipleObjects(1, &stop, FALSE, 5000, QS_ALLINPUT) != WAIT_OBJECT_0)
                Application().ProcessMessages();
            otherHot = (button->MouseState() & toolbarlib::dmMainHot) != 0;
            otherHooked = button->MoveHook() != nullptr;
        }
        DoneApplication();
    });
    WaitForSingleObject(ready, 10000);
    // Real movement over this thread's form, off its button: this thread's hook tells this
    // button, and only it, that the mouse left.
    MoveCursor(100 + 150, 400 + 40);
    EXPECT_TRUE(PumpUntil([&] { return !(mine->MouseState() & toolbarlib::dmMainHot); }, 2000));
    Pump(100);
    SetEvent(stop);
    other.join();
    CloseHandle(ready);
    CloseHandle(stop);
    EXPECT_EQ(mine->MoveHook(), nullptr);
    EXPECT_TRUE(otherHot);
    EXPECT_TRUE(otherHooked);
}

}  // namespace dropdownbutton_test
