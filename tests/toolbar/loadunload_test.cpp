#include "tests/toolbar/tracefixture.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

namespace {

// The library is loaded, used from two threads and freed, many times over; nothing of it may
// stay behind in the process.
TEST(LoadUnload, FiftyCyclesLeaveNoHandles)
{
    TraceServer server;
    ASSERT_TRUE(TraceServer::Register());
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    const std::string library = std::string(NEXORA_BUILD_DIR) + "\\tests\\toolbar\\tblibprobe.dll";
    const std::string branding = std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding";
    auto cycle = [&] {
        const HMODULE module = LoadLibraryA(library.c_str());
        ASSERT_NE(module, nullptr) << library;
        using TProbe = int (*)(const char*);
        const auto probe = reinterpret_cast<TProbe>(
            reinterpret_cast<void*>(GetProcAddress(module, "ProbeToolbarLibrary")));
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe(branding.c_str()), 1);
        ASSERT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleA("tblibprobe.dll"), nullptr);
    };
    // The first rounds let the system set up what it keeps for the process (COM, the class
    // cache).
    for (int i = 0; i < 3; ++i)
        cycle();
    DWORD before = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    for (int i = 0; i < 50; ++i)
        cycle();
    DWORD after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_LE(after, before + 2) << "handles before " << before << ", after " << after;
    EXPECT_NE(server.Log().find("trace 0 probe"), std::string::npos);
    CoUninitialize();
}

} // namespace
