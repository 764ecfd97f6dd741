#include "tests/toolbar/handlecount.h"
#include "tests/toolbar/tracefixture.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>

namespace loadunload_test {

namespace {

// Handles left behind by cycles of: load the library, let it run its probe, free it.
int LeftBehind(const std::string& library, int cycles)
{
    const std::string branding = std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding";
    auto cycle = [&] {
        const HMODULE module = LoadLibraryA(library.c_str());
        EXPECT_NE(module, nullptr) << library;
        if (module == nullptr)
            return;
        using TProbe = int (*)(const char*);
        const auto probe = reinterpret_cast<TProbe>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProbeToolbarLibrary")));
        EXPECT_NE(probe, nullptr);
        if (probe) {
            EXPECT_EQ(probe(branding.c_str()), 1);
        }
        EXPECT_TRUE(FreeLibrary(module));
    };
    return HandlesLeftBehind(cycle, cycles);
}

// The library is loaded, used from two threads and freed 50 times. The statically linked C++
// runtime and Wine keep a few handles of every loaded copy (a baseline library that uses only
// them shows how many); the toolbar library must leave nothing beyond that. The margin covers
// the count's noise; one handle a cycle of our own would pass it more than twice over.
TEST(LoadUnload, FiftyCyclesLeaveNoHandlesOfOurOwn)
{
    TraceServer server;
    ASSERT_TRUE(TraceServer::Register());
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string folder = std::string(NEXORA_BUILD_DIR) + "\\tests\\toolbar\\";
    const int runtime = LeftBehind(folder + "tblibbaseline.dll", 50);
    // The count is the whole process's: a thread the system starts meanwhile (COM's RPC threads
    // for the trace server, the thread pool) adds its handles to the round it falls into. A round
    // over the margin is measured again and the lowest round counts; a handle of our own each
    // cycle stays over the margin in every round.
    int toolbar = LeftBehind(folder + "tblibprobe.dll", 50);
    for (int round = 1; round < 3 && toolbar > runtime + 20; ++round)
        toolbar = std::min(toolbar, LeftBehind(folder + "tblibprobe.dll", 50));
    EXPECT_EQ(GetModuleHandleA("tblibprobe.dll"), nullptr);
    EXPECT_LE(toolbar, runtime + 20) << "left behind by the runtime alone " << runtime
                                     << ", with the toolbar library " << toolbar;
    EXPECT_NE(server.Log().find("trace 0 probe"), std::string::npos);
    CoUninitialize();
}

struct TControlsProbe {
    HHOOK Hooks[3];
    HWND Windows[3];
};

// The windows of this thread: top-level ones and message-only ones.
int CountThreadWindows()
{
    int count = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND, LPARAM counter) {
            ++*reinterpret_cast<int*>(counter);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
         window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr))
        if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
            ++count;
    return count;
}

// Three cycles of: load the library, make and destroy a drop-down button with an open panel and
// a hot-tracked tab control on this thread (which outlives the library), free the library.
// Afterwards none of the hooks is in and none of the windows is left.
void RunControlCycles()
{
    const std::string library = std::string(NEXORA_BUILD_DIR) + "\\tests\\toolbar\\tblibprobe.dll";
    const int windowsBefore = CountThreadWindows();
    for (int i = 0; i < 3; ++i) {
        const HMODULE module = LoadLibraryA(library.c_str());
        ASSERT_NE(module, nullptr);
        using TProbe = int (*)(TControlsProbe*);
        const auto probe = reinterpret_cast<TProbe>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProbeToolbarControls")));
        ASSERT_NE(probe, nullptr);
        TControlsProbe record{};
        EXPECT_EQ(probe(&record), 1);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleA("tblibprobe.dll"), nullptr);
        // Already unhooked by the controls: unhooking again fails; the windows are gone.
        for (HHOOK hook : record.Hooks)
            EXPECT_FALSE(UnhookWindowsHookEx(hook));
        for (HWND window : record.Windows)
            EXPECT_FALSE(IsWindow(window));
    }
    EXPECT_EQ(CountThreadWindows(), windowsBefore);
}

// Controls made and destroyed on this thread, which outlives the library: afterwards nothing of
// the freed library may be left on it; a mouse hook left in would call freed code.
TEST(LoadUnload, ControlsLeaveNoHookOrWindowOnTheirThreadWhenTheLibraryGoes)
{
    RunControlCycles();
}

// The same, then real mouse input over a window of this thread and its messages handled: a hook
// or a timer of the freed library would run freed code now. Needs the display to itself.
TEST(LoadUnloadRealInput, MouseInputAfterTheLibraryWentRunsNothingOfIt)
{
    if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
        GTEST_SKIP() << "moves the real cursor; runs alone as test_toolbar_focus";
    RunControlCycles();
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_NOTIFY, 20, 20,
                                        300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A hook of our own shows that the input passes through this thread's mouse hooks.
    static int seen = 0;
    seen = 0;
    const HHOOK ours = SetWindowsHookExA(
        WH_MOUSE,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HC_ACTION)
                ++seen;
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    SetForegroundWindow(window);
    auto pump = [](DWORD ms) {
        const DWORD start = GetTickCount();
        MSG msg;
        while (GetTickCount() - start < ms) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            Sleep(5);
        }
    };
    for (const POINT at : {POINT{60, 60}, POINT{200, 100}, POINT{100, 150}}) {
        SetCursorPos(at.x, at.y);
        INPUT input[2]{};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
        pump(100);
    }
    pump(200);
    EXPECT_GT(seen, 0) << "the input reached this thread";
    UnhookWindowsHookEx(ours);
    DestroyWindow(window);
}

} // namespace

}  // namespace loadunload_test
