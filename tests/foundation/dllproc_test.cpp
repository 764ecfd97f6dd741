#include "foundation/system/dllproc.h"
#include "tests/support.h"
#include "tests/testpaths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace dllproc_test {

namespace {

const char* const kLibrary = "version.dll";
const char* const kExport = "GetFileVersionInfoSizeA";

// A system library that nothing else in the test program loads (user32 keeps version.dll loaded
// under Wine), so whether it is still loaded shows whether a bind leaked or lost a reference.
const char* const kUnusedLibrary = "sensapi.dll";
const char* const kUnusedExport = "IsNetworkAlive";

bool UnusedLibraryIsLoaded()
{
    return GetModuleHandleA(kUnusedLibrary) != nullptr;
}

} // namespace

TEST(LoadDllProcOnce, MissingLibraryIsAFalseResult)
{
    void* volatile handle = nullptr;
    void* volatile proc = nullptr;
    EXPECT_FALSE(LoadDllProcOnce("nexora-no-such-library.dll", handle, kExport, proc));
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(proc, nullptr);
}

TEST(LoadDllProcOnce, MissingExportKeepsTheLibraryAndIsTriedAgain)
{
    void* volatile handle = nullptr;
    void* volatile proc = nullptr;
    EXPECT_FALSE(LoadDllProcOnce(kLibrary, handle, "NexoraNoSuchExport", proc));
    EXPECT_EQ(proc, nullptr);
    void* const loaded = handle;
    ASSERT_NE(loaded, nullptr);

    // The same cells with an export that exists: the lookup runs again on the loaded library.
    EXPECT_TRUE(LoadDllProcOnce(kLibrary, handle, kExport, proc));
    EXPECT_EQ(handle, loaded);
    EXPECT_EQ(proc, reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(loaded), kExport)));
    // Bound once: a later call returns at once, whatever the library name says.
    EXPECT_TRUE(LoadDllProcOnce("nexora-no-such-library.dll", handle, kExport, proc));

    FreeLibrary(static_cast<HMODULE>(handle));
}

// A name without a folder is a system library's: a file of that name in the current folder (or
// beside the program) is not taken. A path is loaded as it names the file.
TEST(LoadDllProcOnce, ANameWithoutAFolderIsTakenFromSystem32Only)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "dllproc_" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    const std::string planted = folder + "\\nexoraplantedproc.dll";
    ASSERT_TRUE(CopyFileA((std::string(NEXORA_STANDINS_BIN) + "\\plantedlib.dll").c_str(),
                          planted.c_str(), FALSE));
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    void* volatile byName = nullptr;
    void* volatile byNameProc = nullptr;
    LoadDllProcOnce("nexoraplantedproc.dll", byName, "DllMain", byNameProc);
    SetCurrentDirectoryA(previous);
    void* volatile byPath = nullptr;
    void* volatile byPathProc = nullptr;
    LoadDllProcOnce(planted.c_str(), byPath, "DllMain", byPathProc);

    EXPECT_EQ(byName, nullptr);
    EXPECT_NE(byPath, nullptr);
    if (byPath)
        FreeLibrary(static_cast<HMODULE>(byPath));
    RemoveTree(folder);
}

TEST(LoadDllProcOnce, ThreadsRacingTheFirstLoadKeepOneReference)
{
    ASSERT_FALSE(UnusedLibraryIsLoaded()) << kUnusedLibrary << " is loaded by something else";
    for (int round = 0; round < 20; ++round) {
        void* volatile handle = nullptr;
        void* volatile proc = nullptr;
        bool results[2] = {};
        // Both threads spin on one flag so that they reach the first load together.
        std::atomic<bool> start = false;
        auto bind = [&](int i) {
            while (!start)
                std::this_thread::yield();
            results[i] = LoadDllProcOnce(kUnusedLibrary, handle, kUnusedExport, proc);
        };
        std::thread first(bind, 0), second(bind, 1);
        start = true;
        first.join();
        second.join();

        EXPECT_TRUE(results[0] && results[1]);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(proc, reinterpret_cast<void*>(
                            GetProcAddress(static_cast<HMODULE>(handle), kUnusedExport)));
        // Exactly one reference is left: freeing it unloads the library.
        FreeLibrary(static_cast<HMODULE>(handle));
        ASSERT_FALSE(UnusedLibraryIsLoaded()) << "round " << round;
    }
}

TEST(DynamicDLLProc, BindsOnFirstUseAndFreesTheLibrary)
{
    ASSERT_FALSE(UnusedLibraryIsLoaded());
    {
        TDynamicDLLProc unused(kUnusedLibrary, kUnusedExport);
        EXPECT_FALSE(UnusedLibraryIsLoaded());
        EXPECT_NE(unused.GetProc(), nullptr);
        EXPECT_TRUE(UnusedLibraryIsLoaded());
    }
    EXPECT_FALSE(UnusedLibraryIsLoaded());
    {
        TDynamicDLLProc proc(kLibrary, kExport);
        EXPECT_FALSE(proc.Loaded());
        void* address = proc.GetProc();
        EXPECT_TRUE(proc.Loaded());
        ASSERT_NE(address, nullptr);
        using SizeFunc = DWORD(WINAPI*)(LPCSTR, LPDWORD);
        DWORD dummy = 0;
        EXPECT_EQ(reinterpret_cast<SizeFunc>(address)("C:\\nexora-no-such-file.dll", &dummy), 0u);
        EXPECT_EQ(proc.GetProc(), address);
    }

    TDynamicDLLProc missingExport(kLibrary, "NexoraNoSuchExport");
    EXPECT_EQ(missingExport.GetProc(), nullptr);
    EXPECT_FALSE(missingExport.Load());
    TDynamicDLLProc missingLibrary("nexora-no-such-library.dll", kExport);
    EXPECT_EQ(missingLibrary.GetProc(), nullptr);
    EXPECT_TRUE(missingLibrary.Loaded());
}

}  // namespace dllproc_test
