#include "foundation/windows/methodthunks.h"
#include "foundation/windows/threadhints.h"
#include "foundation/windows/windowhook.h"

#include "forms/framework/forms.h"
#include "forms/framework/panels.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace threadhints_test {

namespace {

struct TCall {
    void* Object;
    int Code;
    WPARAM WParam;
    LPARAM LParam;
};
std::vector<TCall> calls;

LRESULT Record(void* object, int code, WPARAM wParam, LPARAM lParam)
{
    calls.push_back({object, code, wParam, lParam});
    return 0x5A5A;
}

UINT lastMessage = 0;

LRESULT RecordMessage(void* object, int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0)
        lastMessage = reinterpret_cast<const MSG*>(lParam)->message;
    return Record(object, code, wParam, lParam);
}

} // namespace

TEST(MethodThunkTest, CallsTheMethodWithItsObjectAndFillsPagesInTurn)
{
    FreeThunkPages();
    int object = 0;
    std::vector<THookProcThunk> thunks;
    for (int i = 0; i < ThunksPerPage(); ++i)
        thunks.push_back(AllocMethodThunk({&Record, &object}));
    EXPECT_EQ(1, ThunkPageCount());
    thunks.push_back(AllocMethodThunk({&Record, &object}));
    EXPECT_EQ(2, ThunkPageCount());

    calls.clear();
    EXPECT_EQ(0x5A5A, thunks.back()(7, static_cast<WPARAM>(-2), static_cast<LPARAM>(0x123456789)));
    EXPECT_EQ(0x5A5A, thunks.front()(-1, 3, -4));
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(&object, calls[0].Object);
    EXPECT_EQ(7, calls[0].Code);
    EXPECT_EQ(static_cast<WPARAM>(-2), calls[0].WParam);
    EXPECT_EQ(static_cast<LPARAM>(0x123456789), calls[0].LParam);
    EXPECT_EQ(-1, calls[1].Code);
    EXPECT_EQ(-4, calls[1].LParam);

    // Freed thunks come back last freed first.
    FreeMethodThunk(thunks[3]);
    FreeMethodThunk(thunks[5]);
    FreeMethodThunk(nullptr);
    EXPECT_EQ(thunks[5], AllocMethodThunk({&Record, &object}));
    EXPECT_EQ(thunks[3], AllocMethodThunk({&Record, &object}));
    FreeThunkPages();
    EXPECT_EQ(0, ThunkPageCount());
}

namespace {

// The object behind a window procedure thunk: the window it serves and the procedure it replaced.
struct TReplacedProc {
    HWND Window = nullptr;
    WNDPROC Previous = nullptr;
    std::vector<UINT> Seen;
    static LRESULT Proc(void* object, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = static_cast<TReplacedProc*>(object);
        self->Seen.push_back(message);
        if (message == WM_APP + 7)
            return static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam));
        return CallWindowProcA(self->Previous, self->Window, message, wParam, lParam);
    }
};

} // namespace

TEST(MethodThunkTest, WindowProcedureThunkReachesItsObjectWithAllArguments)
{
    HWND window = CreateWindowExA(0, "STATIC", "thunk", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    TReplacedProc object;
    object.Window = window;
    WNDPROC thunk = AllocWndProcThunk({&TReplacedProc::Proc, &object});
    object.Previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(thunk)));
    EXPECT_EQ(SendMessageA(window, WM_APP + 7, 0x100000000, 5), static_cast<LRESULT>(0x100000005));
    SetWindowTextA(window, "passed on");
    char text[32] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "passed on");
    EXPECT_EQ(object.Seen.front(), UINT(WM_APP + 7));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object.Previous));
    DestroyWindow(window);
    FreeWndProcThunk(thunk);
    // The freed thunk serves as a hook thunk again.
    int hookObject = 0;
    THookProcThunk hook = AllocMethodThunk({&Record, &hookObject});
    EXPECT_EQ(reinterpret_cast<void*>(hook), reinterpret_cast<void*>(thunk));
    calls.clear();
    EXPECT_EQ(0x5A5A, hook(3, 4, 5));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Object, &hookObject);
    EXPECT_EQ(calls[0].LParam, 5);
    FreeMethodThunk(hook);
}

TEST(WindowHookTest, HookReachesItsObjectAndUnhooksOnce)
{
    int object = 0;
    TQPXWindowHookEx* hook =
        CreateWindowHookEx(WH_GETMESSAGE, nullptr, GetCurrentThreadId(), {&RecordMessage, &object});
    ASSERT_NE(nullptr, hook);
    calls.clear();
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 3, 11, 22);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(&object, calls.back().Object);
    EXPECT_EQ(WM_APP + 3u, lastMessage);
    EXPECT_TRUE(FreeWindowHookEx(hook));
    EXPECT_EQ(nullptr, hook);
    EXPECT_TRUE(FreeWindowHookEx(hook)); // null counts as done

    // A handle Windows no longer knows: the object still goes, the answer is False.
    hook = CreateWindowHookEx(WH_GETMESSAGE, nullptr, GetCurrentThreadId(), {&Record, &object});
    ASSERT_NE(nullptr, hook);
    UnhookWindowsHookEx(hook->Hook());
    EXPECT_FALSE(FreeWindowHookEx(hook));
    EXPECT_EQ(nullptr, hook);

    EXPECT_EQ(nullptr, CreateWindowHookEx(WH_GETMESSAGE, nullptr, 0xFFFFFFF0, {&Record, &object}));
}

namespace {

// A control that answers CM_HINTSHOW with its own verdict.
class THintPanel : public forms::TPanel {
public:
    using TPanel::TPanel;
    LRESULT HintShowAnswer = 0;
    int HintShows = 0;
    // What the handler writes into the hint's info, when set.
    std::function<void(forms::THintInfo&)> ChangeInfo;

protected:
    void Dispatch(forms::TMessage& message) override
    {
        if (message.Msg == forms::CM_HINTSHOW) {
            ++HintShows;
            if (ChangeInfo)
                ChangeInfo(*reinterpret_cast<forms::THintInfo*>(message.LParam));
            message.Result = HintShowAnswer;
            return;
        }
        TPanel::Dispatch(message);
    }
};

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 5000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

} // namespace

TEST(ThreadHintsTest, WorkerThreadShowsAndCancelsItsOwnHints)
{
    // The cursor is the display's: other test programs running at the same time move it.
    if (GetEnvironmentVariableA("NEXORA_TEST_CURSOR", nullptr, 0) == 0)
        GTEST_SKIP() << "moves the display's cursor; runs alone as test_foundation_cursor";
    InstallThreadHintHooks();
    forms::Application().SetHintPause(30);
    bool shown = false, refused = false, cancelled = false, noContextAfter = false;
    bool noContextBefore = false, quiet = false;
    std::string text;
    std::thread worker([&] {
        noContextBefore = GetThreadHintContext() == nullptr;
        RegisterThreadHints();
        RegisterThreadHints(); // counted
        TThreadedHint* context = GetThreadHintContext();
        auto* form = new forms::TForm(nullptr);
        form->SetBounds(100, 100, 300, 200);
        auto* panel = new THintPanel(form);
        panel->SetParent(form);
        panel->SetBounds(20, 20, 150, 100);
        panel->SetHint("Short text|long text");
        panel->SetShowHint(true);
        form->Show();
        SetForegroundWindow(form->Handle());
        const forms::TPoint center = panel->ClientToScreen({75, 50});
        SetCursorPos(center.x, center.y);
        auto move = [&] {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(panel->Handle(), &p);
            SendMessageA(panel->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        };
        move();
        shown = PumpUntil([&] {
            return context->HintWindow != nullptr && IsWindowVisible(context->HintWindow->Handle());
        });
        if (!shown) {
            delete form;
            UnregisterThreadHints();
            UnregisterThreadHints();
            return;
        }
        text = context->HintWindow->Text();
        // Moving within the hint's area restarts nothing.
        const int shows = panel->HintShows;
        move();
        PumpUntil([] { return false; }, 150);
        quiet = panel->HintShows == shows;
        // Leaving every window of ours cancels within a polling period.
        SetCursorPos(1270, 1015);
        cancelled =
            PumpUntil([&] { return !IsWindowVisible(context->HintWindow->Handle()); }, 1000);
        // A control that refuses the hint shows nothing.
        panel->HintShowAnswer = 1;
        SetCursorPos(center.x, center.y);
        move();
        PumpUntil([&] { return panel->HintShows > shows; });
        PumpUntil([] { return false; }, 100);
        refused = !IsWindowVisible(context->HintWindow->Handle());
        delete form;
        UnregisterThreadHints();
        UnregisterThreadHints();
        noContextAfter = GetThreadHintContext() == nullptr;
    });
    worker.join();
    forms::Application().SetThreadHintHooks({});
    forms::Application().SetHintPause(500);
    EXPECT_TRUE(noContextBefore);
    EXPECT_TRUE(shown);
    EXPECT_EQ("Short text", text);
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(noContextAfter);
}

namespace {

class TMarkedHintWindow : public forms::THintWindow {
public:
    using THintWindow::THintWindow;
};

} // namespace

// The hint window is of the class the hint asks for, takes the control's reading order and, when
// aligned from the right, stands left of the cursor by the text's width and 5 pixels.
TEST(ThreadHintsTest, HintWindowTakesTheRequestedClassAndReadingOrder)
{
    if (GetEnvironmentVariableA("NEXORA_TEST_CURSOR", nullptr, 0) == 0)
        GTEST_SKIP() << "needs the active window; runs alone as test_foundation_cursor";
    forms::SetHintWindowClass(forms::HintWindowClassOf<TMarkedHintWindow>());
    struct TShown {
        bool Marked = false;
        forms::TBiDiMode BiDiMode = forms::bdLeftToRight;
        int Shift = 0;
        int TextWidth = 0;
    };
    std::vector<TShown> shown;
    std::thread worker([&] {
        RegisterThreadHints();
        TThreadedHint* context = GetThreadHintContext();
        context->HintWindow = new forms::THintWindow(context); // of another class
        auto* form = new forms::TForm(nullptr);
        form->SetBounds(400, 100, 300, 200);
        auto* panel = new THintPanel(form);
        panel->SetParent(form);
        panel->SetBounds(20, 20, 150, 100);
        panel->SetHint("A hint of some width");
        panel->SetShowHint(true);
        form->Show();
        SetForegroundWindow(form->Handle());
        const forms::TPoint at = panel->ClientToScreen({75, 50});
        for (const bool middleEast : {false, true}) {
            const auto locale =
                rt::ScopedSeam(forms::SetMiddleEastOverride, [=] { return middleEast; });
            panel->SetBiDiMode(middleEast ? forms::bdRightToLeft : forms::bdLeftToRight);
            context->HintControl = panel;
            ActivateThreadHint(context, at);
            TShown entry;
            forms::THintWindow* window = context->HintWindow;
            entry.Marked = dynamic_cast<TMarkedHintWindow*>(window) != nullptr;
            entry.BiDiMode = window->BiDiMode();
            RECT rect{};
            GetWindowRect(window->Handle(), &rect);
            entry.Shift = at.x - rect.left;
            const rt::TWindowDC dc;
            const rt::TSelectObject font(dc.Get(), window->Font().Handle());
            SIZE size{};
            GetTextExtentPoint32A(dc.Get(), "A hint of some width", 20, &size);
            entry.TextWidth = size.cx;
            shown.push_back(entry);
            CancelThreadHint(context);
        }
        delete form;
        UnregisterThreadHints();
    });
    worker.join();
    forms::SetHintWindowClass({});
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].Marked);
    EXPECT_EQ(shown[0].BiDiMode, forms::bdLeftToRight);
    EXPECT_EQ(shown[0].Shift, 0);
    EXPECT_TRUE(shown[1].Marked);
    EXPECT_EQ(shown[1].BiDiMode, forms::bdRightToLeft);
    EXPECT_GT(shown[1].TextWidth, 20);
    EXPECT_EQ(shown[1].Shift, shown[1].TextWidth + 5);
}

// A CM_HINTSHOW handler may narrow the area in which the hint stays and ask for the hint to be
// shown again after a while: the context keeps that area, and the reshow timeout wins over the
// hide timeout.
TEST(ThreadHintsTest, HandlerCursorRectangleAndReshowTimeoutAreKept)
{
    if (GetEnvironmentVariableA("NEXORA_TEST_CURSOR", nullptr, 0) == 0)
        GTEST_SKIP() << "needs the active window; runs alone as test_foundation_cursor";
    forms::TRect kept{}, expected{};
    bool shown = false, timerOn = false;
    int mode = -1;
    unsigned interval = 0;
    std::thread worker([&] {
        RegisterThreadHints();
        TThreadedHint* context = GetThreadHintContext();
        auto* form = new forms::TForm(nullptr);
        form->SetBounds(100, 100, 300, 200);
        auto* panel = new THintPanel(form);
        panel->SetParent(form);
        panel->SetBounds(20, 20, 150, 100);
        panel->SetHint("Narrow");
        panel->SetShowHint(true);
        panel->ChangeInfo = [](forms::THintInfo& info) {
            info.CursorRect = {10, 12, 40, 30};
            info.ReshowTimeout = 700;
            info.HideTimeout = 2500;
        };
        form->Show();
        SetForegroundWindow(form->Handle());
        const forms::TPoint at = panel->ClientToScreen({20, 20});
        const forms::TPoint origin = panel->ClientToScreen({0, 0});
        expected = {origin.x + 10, origin.y + 12, origin.x + 40, origin.y + 30};
        context->HintControl = panel;
        ActivateThreadHint(context, at);
        shown = context->HintWindow != nullptr && IsWindowVisible(context->HintWindow->Handle());
        kept = context->HintCursorRect;
        if (context->HintTimer != nullptr) {
            timerOn = context->HintTimer->Enabled();
            interval = context->HintTimer->Interval();
        }
        mode = context->TimerMode;
        CancelThreadHint(context);
        delete form;
        UnregisterThreadHints();
    });
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(kept.left, expected.left);
    EXPECT_EQ(kept.top, expected.top);
    EXPECT_EQ(kept.right, expected.right);
    EXPECT_EQ(kept.bottom, expected.bottom);
    EXPECT_TRUE(timerOn);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(interval, 700u);
}

namespace {

// A cursor of 32 x 32 whose AND mask shows pixels down to row andLowest (-1: none), with a
// monochrome XOR mask showing pixels down to row xorLowest, or a colour bitmap.
HCURSOR MakeCursor(bool colour, int andLowest, int xorLowest, int hotY)
{
    const int rows = colour ? 32 : 64;
    std::vector<unsigned char> mask(static_cast<size_t>(4 * rows), 0x00);
    for (int row = 0; row < 32; ++row)
        for (int x = 0; x < 4; ++x)
            mask[static_cast<size_t>(row * 4 + x)] = row <= andLowest && x == 1 ? 0x0F : 0xFF;
    if (!colour)
        for (int row = 0; row <= xorLowest; ++row)
            mask[static_cast<size_t>((32 + row) * 4 + 2)] = 0xF0;
    const rt::TGdiObject<HBITMAP> maskBitmap(CreateBitmap(32, rows, 1, 1, mask.data()));
    std::vector<uint32_t> pixels(32 * 32, 0x00FF0000);
    const rt::TGdiObject<HBITMAP> colourBitmap(colour ? CreateBitmap(32, 32, 1, 32, pixels.data())
                                                      : nullptr);
    ICONINFO info{FALSE, 3, static_cast<DWORD>(hotY), maskBitmap.Get(), colourBitmap.Get()};
    return CreateIconIndirect(&info);
}

} // namespace

// The hint stands below the cursor's lowest visible row: the AND mask of any cursor is measured,
// and a monochrome cursor's XOR mask when its AND mask shows nothing.
TEST(CursorHintOffsetTest, MeasuresTheMaskOfMonochromeAndColourCursors)
{
    struct {
        const char* Name;
        bool Colour;
        int AndLowest, XorLowest, HotY, Offset;
    } const cases[] = {
        {"monochrome", false, 18, 25, 2, 16},
        {"monochrome, blank AND mask", false, -1, 9, 1, 8},
        {"colour", true, 20, -1, 4, 16},
        {"colour, hot spot low", true, 11, -1, 11, 0},
        {"colour, blank AND mask", true, -1, -1, 4, GetSystemMetrics(SM_CYCURSOR)},
    };
    const HCURSOR before = GetCursor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const HCURSOR cursor = MakeCursor(c.Colour, c.AndLowest, c.XorLowest, c.HotY);
        ASSERT_NE(cursor, nullptr);
        SetCursor(cursor);
        EXPECT_EQ(GetCursorHintOffset(), c.Offset);
        SetCursor(before);
        DestroyCursor(cursor);
    }
}

}  // namespace threadhints_test
