// The drop-down container: its window, grip and hosted control; the outside-click rule; closing
// (capture, hooks, registrations, also when a shown container is freed); the mouse wheel; the
// browser kind's page window and accelerator table through the real message hook.
#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/controls/fakepopupbrowser.h"
#include "tests/toolbar/engine/enginetestsupport.h"
#include "toolbar/controls/dropdowncontainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dropdowncontainer_test {

using namespace toolbarcontrols;

namespace {

// Plain windows of a class of the test's own (a static control would let clicks through).
HWND MakeWindow(DWORD style, HWND parent, int x, int y, int width = 60, int height = 40)
{
    static const ATOM atom = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "ContainerTestWindow";
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        return RegisterClassA(&windowClass);
    }();
    (void)atom;
    const HWND window = CreateWindowExA(0, "ContainerTestWindow", "", style, x, y, width, height,
                                        parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    // Shown without taking the focus, which would make it the remembered focus window.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// The messages a window of ours receives, by number.
std::vector<UINT>& Received()
{
    static std::vector<UINT> messages;
    return messages;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Received().push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

class DropDownContainerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        host_ = std::make_unique<forms::TForm>(nullptr);
        host_->SetBorderStyle(forms::bsNone);
        host_->SetBounds(60, 60, 500, 40);
        host_->Show();
        hosted_ = std::make_unique<TFakePopupBrowser>();
    }
    void TearDown() override
    {
        container_.reset();
        hosted_.reset();
        host_.reset();
        for (const HWND window : windows_)
            DestroyWindow(window);
        EngineTest::TearDown();
    }
    template <typename T = TQPXDropDownContainer> T* Make(bool autoClose)
    {
        auto container = std::make_unique<T>(nullptr, host_->Handle());
        container->SetAutoClose(autoClose);
        container->SetFocusOnShow(false);
        container->SetBounds(0, 0, 240, 160);
        container->SetControlProvider([this] { return hosted_->Control(); });
        T* made = container.get();
        container_ = std::move(container);
        return made;
    }
    HWND Window(DWORD style, HWND parent, int x, int y, int width = 60, int height = 40)
    {
        windows_.push_back(MakeWindow(style, parent, x, y, width, height));
        return windows_.back();
    }
    // A click on the screen point as the thread's mouse hook reports it.
    static void HookClick(TQPXDropDownContainer& container, POINT at)
    {
        MOUSEHOOKSTRUCT data{};
        data.pt = at;
        SendMessageA(container.Handle(), TQPXDropDownContainer::MouseClickMessage(), WM_LBUTTONDOWN,
                     reinterpret_cast<LPARAM>(&data));
    }
    static POINT Centre(HWND window)
    {
        RECT r{};
        GetWindowRect(window, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::unique_ptr<forms::TForm> host_;
    std::unique_ptr<TFakePopupBrowser> hosted_;
    std::unique_ptr<TQPXDropDownContainer> container_;
    std::vector<HWND> windows_;
};

} // namespace

TEST_F(DropDownContainerTest, AToolWindowWithGripHostingItsControl)
{
    TQPXDropDownContainer* container = Make(false);
    EXPECT_FALSE(container->Visible());
    container->Popup(100, 150);
    ASSERT_TRUE(container->Shown());
    const HWND window = container->Handle();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    EXPECT_NE(style & WS_BORDER, 0);
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
    EXPECT_EQ(exStyle & WS_EX_CLIENTEDGE, 0);
    // Wine reports Windows 7: the drop shadow's class style is there.
    EXPECT_NE(GetClassLongPtrA(window, GCL_STYLE) & CS_DROPSHADOW, 0u);
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, 100);
    EXPECT_EQ(placed.top, 150);

    // The hosted control fills the client area above the grip strip.
    forms::TWinControl* hosted = hosted_->Control();
    EXPECT_EQ(hosted->Parent(), container);
    EXPECT_EQ(hosted->Align(), forms::alClient);
    EXPECT_TRUE(hosted->Visible());
    const int strip = GetSystemMetrics(SM_CYHSCROLL) + 1;
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 160 - 2 - strip);
    EXPECT_EQ(hosted->Height(), client.bottom);

    struct Case {
        const char* what;
        POINT at;
        LRESULT expected;
    } hits[] = {
        {"in the grip", {placed.right - 4, placed.bottom - 4}, HTBOTTOMRIGHT},
        {"left of the grip", {placed.left + 30, placed.bottom - 4}, HTCLIENT},
        {"in the client area", {placed.left + 50, placed.top + 30}, HTCLIENT},
    };
    for (const Case& c : hits) {
        const LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y));
        EXPECT_EQ(hit == HTBOTTOMRIGHT, c.expected == HTBOTTOMRIGHT) << c.what;
    }
    MINMAXINFO limits{};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 100);
    EXPECT_EQ(limits.ptMinTrackSize.y, 100);

    // Without the grip the strip goes, and the corner is client area again.
    container->SetCanResize(false);
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 160 - 2);
    EXPECT_NE(
        SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(placed.right - 4, placed.bottom - 4)),
        HTBOTTOMRIGHT);

    // Popping up a shown container does not move it.
    container->Popup(300, 300);
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, 100);

    // A point past the work area's corner comes back inside it.
    container->CloseUp();
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    container->Popup(work.right + 50, work.bottom - 10);
    GetWindowRect(window, &placed);
    EXPECT_LE(placed.right, work.right);
    EXPECT_LE(placed.bottom, work.bottom);
}

TEST_F(DropDownContainerTest, OutsideClickRule)
{
    TQPXDropDownContainer* container = Make(true);
    container->Popup(100, 150);
    const HWND window = container->Handle();
    EXPECT_EQ(TQPXDropDownContainer::MouseHookContainer(), container);
    EXPECT_NE(container->MouseHook(), nullptr);
    EXPECT_TRUE(container->FocusOnShow());

    const HWND popup = Window(WS_POPUP, nullptr, 500, 400);
    const HWND overlapped = Window(WS_OVERLAPPEDWINDOW, nullptr, 700, 400, 200, 150);
    struct Case {
        const char* what;
        HWND window;
        bool staysOpen;
    } cases[] = {
        {"the container (its grip strip)", window, true},
        {"the hosted control", hosted_->Control()->Handle(), true},
        {"a child of the hosted control", hosted_->Page()->Handle(), true},
        {"a popup window (a menu)", popup, true},
        {"a child of a popup window", Window(WS_CHILD, popup, 5, 5, 30, 20), true},
        {"a child of the desktop (a combo box's list)",
         Window(WS_CHILD, GetDesktopWindow(), 400, 500), true},
        {"a child of another top-level window", Window(WS_CHILD, overlapped, 10, 10), false},
        {"another top-level window", overlapped, false},
    };
    for (const Case& c : cases) {
        if (!container->Shown())
            container->Popup(100, 150);
        RECT r{};
        GetWindowRect(c.window, &r);
        // Near the bottom-left corner (the container's strip); the hosted control near its top,
        // where its child does not reach.
        const POINT at = c.window == hosted_->Control()->Handle() ? POINT{r.left + 5, r.top + 5}
                                                                  : POINT{r.left + 5, r.bottom - 5};
        ASSERT_TRUE(WindowFromPoint(at) == c.window) << c.what;
        HookClick(*container, at);
        EXPECT_EQ(container->Shown(), c.staysOpen) << c.what;
    }
}

TEST_F(DropDownContainerTest, CloseUpCancelsCaptureAndLetsGoOfHooksAndControl)
{
    TQPXIEDropDownContainer* container = Make<TQPXIEDropDownContainer>(true);
    container->Popup(100, 150);
    // The page took the focus: this container gets the thread's keyboard messages.
    const HWND page = hosted_->Page()->Handle();
    SendMessageA(page, WM_SETFOCUS, 0, 0);
    EXPECT_NE(container->MessageHook(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), container);
    EXPECT_TRUE(container->FocusTimer().Enabled());

    const HWND captor = Window(WS_POPUP, nullptr, 600, 500);
    SetWindowLongPtrA(captor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc));
    SetCapture(captor);
    Received().clear();
    container->CloseUp();
    EXPECT_NE(std::find(Received().begin(), Received().end(), UINT(WM_CANCELMODE)),
              Received().end());
    EXPECT_FALSE(container->Shown());
    EXPECT_FALSE(IsWindowVisible(container->Handle()));
    EXPECT_FALSE(container->FocusTimer().Enabled());
    EXPECT_EQ(container->MouseHook(), nullptr);
    EXPECT_EQ(container->MessageHook(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MouseHookContainer(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), nullptr);
    EXPECT_EQ(hosted_->Control()->Parent(), nullptr);
    EXPECT_FALSE(hosted_->Control()->Visible());
    // The page's window has its own procedure back (when detaching left it a window at all).
    EXPECT_EQ(container->PageWindow(), nullptr);
    if (IsWindow(page))
        SendMessageA(page, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(container->MessageHook(), nullptr);
}

TEST_F(DropDownContainerTest, AContainerFreedWhileShownLeavesNoHookOrRegistration)
{
    TQPXIEDropDownContainer* container = Make<TQPXIEDropDownContainer>(true);
    container->Popup(100, 150);
    const HWND page = hosted_->Page()->Handle();
    SendMessageA(page, WM_SETFOCUS, 0, 0);
    ASSERT_EQ(TQPXDropDownContainer::MouseHookContainer(), container);
    ASSERT_EQ(TQPXDropDownContainer::MessageHookContainer(), container);
    container_.reset();
    EXPECT_EQ(TQPXDropDownContainer::MouseHookContainer(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), nullptr);
    // Messages the thread takes from its queue now pass no hook of the freed container.
    PostMessageA(host_->Handle(), WM_KEYDOWN, VK_F5, 1);
    PumpFor(50);
    // The hosted control is still its provider's, and the page's window did not keep the freed
    // container's procedure.
    EXPECT_EQ(hosted_->Control()->Parent(), nullptr);
    if (IsWindow(page))
        SendMessageA(page, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), nullptr);
}

TEST_F(DropDownContainerTest, MouseWheelScrollsTheContainerByLines)
{
    TQPXDropDownContainer* container = Make(false);
    container->Popup(100, 150);
    std::vector<WPARAM> scrolls;
    const forms::TWndMethod previous = container->WindowProc;
    container->WindowProc = [&](forms::TMessage& message) {
        if (message.Msg == WM_VSCROLL)
            scrolls.push_back(message.WParam);
        previous(message);
    };
    const POINT inside{150, 200};
    SendMessageA(container->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)),
                 MAKELPARAM(inside.x, inside.y));
    SendMessageA(container->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                 MAKELPARAM(inside.x, inside.y));
    container->WindowProc = previous;
    EXPECT_EQ(scrolls, (std::vector<WPARAM>{SB_LINEDOWN, SB_LINEUP}));
}

TEST_F(DropDownContainerTest, AcceleratorTableThroughTheMessageHook)
{
    TQPXIEDropDownContainer* container = Make<TQPXIEDropDownContainer>(false);
    hosted_->active = rt::MakeComObject<TRecordingActiveObject>();
    container->SetActiveObjectProvider([this] { return hosted_->InPlaceActiveObject(); });
    container->Popup(100, 150);
    const HWND page = hosted_->Page()->Handle();
    ASSERT_EQ(container->PageWindow(), page);
    SendMessageA(page, WM_SETFOCUS, 0, 0);
    ASSERT_NE(container->MessageHook(), nullptr);

    // Keys the page handles itself pass with key 0; the others with their code.
    struct Case {
        UINT message;
        WPARAM key;
        const char* recorded;
    } cases[] = {
        {WM_KEYDOWN, VK_CANCEL, "256:0:1"}, {WM_KEYDOWN, VK_BACK, "256:0:1"},
        {WM_KEYDOWN, VK_CLEAR, "256:0:1"},  {WM_KEYDOWN, VK_RETURN, "256:0:1"},
        {WM_KEYUP, VK_ESCAPE, "257:0:1"},   {WM_KEYDOWN, VK_END, "256:0:1"},
        {WM_KEYDOWN, VK_HOME, "256:0:1"},   {WM_KEYDOWN, VK_LEFT, "256:0:1"},
        {WM_KEYDOWN, VK_DOWN, "256:0:1"},   {WM_KEYDOWN, VK_TAB, "256:9:1"},
        {WM_KEYUP, VK_F5, "257:116:1"},     {WM_KEYDOWN, VK_SPACE, "256:32:1"},
        {WM_KEYDOWN, VK_PRIOR, "256:33:1"}, {WM_KEYDOWN, VK_INSERT, "256:45:1"},
    };
    for (const Case& c : cases) {
        hosted_->active->calls.clear();
        // Taken from the queue, so the thread's message hook sees it.
        PostMessageA(page, c.message, c.key, 0x00010001);
        PumpUntil([&] { return !hosted_->active->calls.empty(); }, 5000);
        EXPECT_EQ(hosted_->active->calls, (std::vector<std::string>{c.recorded}))
            << c.message << " " << c.key;
    }

    // The answers: other keyboard messages 1, anything else -1 (the hook calls the next one);
    // without an in-place object 1.
    MSG character{page, WM_CHAR, 'a', 1, 0, {}};
    MSG paint{page, WM_TIMER, 1, 0, 0, {}};
    MSG key{page, WM_KEYDOWN, 'A', 1, 0, {}};
    const auto answer = [&](MSG& message) {
        return SendMessageA(container->Handle(), TQPXDropDownContainer::HookedMessagesMessage(),
                            PM_REMOVE, reinterpret_cast<LPARAM>(&message));
    };
    hosted_->active->calls.clear();
    EXPECT_EQ(answer(character), 1);
    EXPECT_EQ(answer(paint), -1);
    hosted_->active->answer = S_OK;
    EXPECT_EQ(answer(key), S_OK);
    EXPECT_EQ(hosted_->active->calls.size(), 1u);
    hosted_->active.Reset();
    EXPECT_EQ(answer(key), 1);

    // The page losing the focus lets go of the hook.
    SendMessageA(page, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(container->MessageHook(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), nullptr);
}

namespace {

// Tests that need the keyboard focus or real clicks: they run alone (test_controls_screens).
class DropDownContainerFocusTest : public DropDownContainerTest {
protected:
    void SetUp() override
    {
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "needs the keyboard focus; runs alone as test_controls_screens";
        DropDownContainerTest::SetUp();
    }
};

void ClickAt(POINT at)
{
    SetCursorPos(at.x, at.y);
    INPUT input[2]{};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        i.mi.dy = at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(2, input, sizeof(INPUT));
}

} // namespace

TEST_F(DropDownContainerFocusTest, FocusElsewhereOrARealOutsideClickClosesIt)
{
    auto* edit = new forms::TEdit(host_.get());
    edit->SetParent(host_.get());
    edit->SetBounds(10, 8, 100, 22);
    // Top-level windows that are not popups (the toolbar's form is one: focus in it, or in any
    // other popup such as a dialog of the page, keeps the container open).
    const HWND elsewhere = Window(WS_OVERLAPPEDWINDOW, nullptr, 500, 420, 200, 150);
    const HWND clicked = Window(WS_OVERLAPPEDWINDOW, nullptr, 750, 420, 200, 150);
    SetForegroundWindow(host_->Handle());
    ::SetFocus(edit->Handle());
    TQPXDropDownContainer* container = Make(true);
    container->Popup(100, 150);
    ASSERT_TRUE(container->Shown());
    // Where the focus was at the show (the container, or the window it could not take it from)
    // keeps it open.
    const HWND remembered = container->FocusWindow();
    EXPECT_TRUE(remembered == container->Handle() || remembered == edit->Handle());
    // So does the focus in the hosted control.
    ::SetFocus(hosted_->Page()->Handle());
    PumpFor(200);
    EXPECT_TRUE(container->Shown());
    // Elsewhere: closed by the 50 ms watch, which stops.
    EXPECT_TRUE(container->FocusTimer().Enabled());
    EXPECT_EQ(container->FocusTimer().Interval(), 50u);
    SetForegroundWindow(elsewhere);
    ::SetFocus(elsewhere);
    EXPECT_TRUE(PumpUntil([&] { return !container->Shown(); }));
    EXPECT_FALSE(container->FocusTimer().Enabled());

    // A real click on a window of the thread that is neither the container nor a popup closes
    // it through the thread's mouse hook (the focus watch is off here); one inside it does not.
    container->Popup(100, 150);
    container->FocusTimer().SetEnabled(false);
    ClickAt(POINT{150, 200});
    PumpFor(200);
    EXPECT_TRUE(container->Shown());
    ClickAt(Centre(clicked));
    EXPECT_TRUE(PumpUntil([&] { return !container->Shown(); }, 2000));
    EXPECT_EQ(container->MouseHook(), nullptr);
}

}  // namespace dropdowncontainer_test
