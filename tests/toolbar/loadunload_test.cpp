#include "tests/toolbar/tracefixture.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

namespace {

// The open handles of the process, found by asking each possible handle value
// (GetProcessHandleCount answers nothing useful under Wine).
int CountHandles()
{
    int count = 0;
    for (uintptr_t value = 4; value < 0x40000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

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
    // The first rounds let the system set up what it keeps for the process (COM, caches).
    for (int i = 0; i < 3; ++i)
        cycle();
    const int before = CountHandles();
    EXPECT_GT(before, 0);
    for (int i = 0; i < cycles; ++i)
        cycle();
    return CountHandles() - before;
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
    const int toolbar = LeftBehind(folder + "tblibprobe.dll", 50);
    EXPECT_EQ(GetModuleHandleA("tblibprobe.dll"), nullptr);
    EXPECT_LE(toolbar, runtime + 20) << "left behind by the runtime alone " << runtime
                                     << ", with the toolbar library " << toolbar;
    EXPECT_NE(server.Log().find("trace 0 probe"), std::string::npos);
    CoUninitialize();
}

// Controls made and destroyed on this thread, which outlives the library: afterwards nothing of
// the freed library may be left on it; a mouse hook left in would call freed code.
TEST(LoadUnload, ControlsLeaveNoHookOnTheirThreadWhenTheLibraryGoes)
{
    const std::string library = std::string(NEXORA_BUILD_DIR) + "\\tests\\toolbar\\tblibprobe.dll";
    for (int i = 0; i < 3; ++i) {
        const HMODULE module = LoadLibraryA(library.c_str());
        ASSERT_NE(module, nullptr);
        using TProbe = int (*)(HHOOK*);
        const auto probe = reinterpret_cast<TProbe>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProbeToolbarControls")));
        ASSERT_NE(probe, nullptr);
        HHOOK hook = nullptr;
        EXPECT_EQ(probe(&hook), 1);
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleA("tblibprobe.dll"), nullptr);
        // Already unhooked by the control: unhooking again fails.
        EXPECT_FALSE(UnhookWindowsHookEx(hook));
    }
}

} // namespace
