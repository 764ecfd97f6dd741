#include "network/errors/errordialogs.h"
#include "network/errors/errormanager.h"
#include "network/errors/errorreporting.h"
#include "network/errors/errortracer.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "tests/network/errortestsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace errormanager_test {

using namespace forms;

namespace {

std::string Env(const char* name)
{
    char value[1024] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? value : "";
}

// Runs this program's child case in a mode; its exit code.
DWORD RunChild(const std::string& mode, const std::string& folder)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=ErrorManagerChild.Run";
    SetEnvironmentVariableA("NEXORA_ERROR_CHILD", mode.c_str());
    SetEnvironmentVariableA("NEXORA_ERROR_DIR", folder.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA("NEXORA_ERROR_CHILD", nullptr);
    SetEnvironmentVariableA("NEXORA_ERROR_DIR", nullptr);
    if (!started)
        return 0xFFFFFFFF;
    rt::TKernelHandle processHandle(process.hProcess);
    rt::TKernelHandle threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        return 0xFFFFFFFE;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
}

std::vector<std::string> ErrorLogFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    rt::TFindHandle find(FindFirstFileA((folder + "ErrorLog*.err").c_str(), &data));
    if (find.Get() == INVALID_HANDLE_VALUE) {
        (void)find.Release();
        return names;
    }
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

__attribute__((noinline)) void ThrowDiskFull()
{
    throw rt::Exception("Disk full");
}

__attribute__((noinline)) void WriteThroughNull()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

// The process side of the tests below: sets up the manager as the mode says, then meets an
// error that nothing handles. Returning from here is the failure the parent looks for (77).
TEST(ErrorManagerChild, Run)
{
    const std::string mode = Env("NEXORA_ERROR_CHILD");
    if (mode.empty())
        GTEST_SKIP() << "runs as a child of the error manager tests";
    const std::string folder = Env("NEXORA_ERROR_DIR");
    // Every dialog is answered and written down where the parent reads it.
    const auto dialogs = rt::ScopedSeam(SetDialogHook, [folder](const TDialogRequest& request) {
        std::ofstream(folder + "asked.txt", std::ios::app | std::ios::binary)
            << request.Caption << "|" << request.Text << "\n";
        return TDialogAnswer{mrOk, {}};
    });
    GetErrorReport().SetProductInformation(std::make_unique<TFixedProductInformation>());
    TBaseAppErrorManager& manager = GetErrorManager();
    GetExceptionTracer().Install();
    manager.SavePath = folder;
    manager.ShowErrorForm = mode == "dialog";
    manager.ShowSimpleMessage = mode == "silent" || mode == "crash";
    manager.OnFormClosing = [folder](TBaseAppErrorManager&) {
        std::ofstream(folder + "closing.txt") << "closed";
    };
    std::unique_ptr<TDialogScript> script;
    if (mode == "dialog") {
        script = std::make_unique<TDialogScript>();
        script->Then(
            [] { return TDialogScript::FindForm<TBaseAppErrorFrm>() != nullptr; },
            [] { TDialogScript::Click(TDialogScript::FindForm<TBaseAppErrorFrm>()->DontSendBtn); });
    }
    if (mode == "crash") {
        WriteThroughNull();
    } else {
        try {
            ThrowDiskFull();
        } catch (...) {
            // What the application's message loop does with an exception nobody caught.
            Application().HandleException(std::current_exception());
        }
    }
    ExitProcess(77);
}

class ErrorManagerTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder("ErrorManager"); }
    void TearDown() override { RemoveTree(folder); }
    std::string folder;
};

TEST_F(ErrorManagerTest, SilentErrorLogFileThenMessageThenExitCodeOne)
{
    ASSERT_EQ(RunChild("silent", folder), 1u);
    ASSERT_EQ(RunChild("silent", folder), 1u);
    const std::vector<std::string> files = ErrorLogFiles(folder);
    ASSERT_EQ(files.size(), 2u);
    // "ErrorLog26-12-13(1).err" sorts before "ErrorLog26-12-13.err".
    EXPECT_TRUE(std::regex_match(files[1], std::regex("ErrorLog\\d\\d-\\d\\d-\\d\\d\\.err")))
        << files[1];
    EXPECT_EQ(files[0], files[1].substr(0, files[1].size() - 4) + "(1).err");
    const std::string report = ReadAll(folder + files[1]);
    EXPECT_EQ(report.rfind("Error occurred on ", 0), 0u);
    EXPECT_NE(report.find("Error:\r\n  Disk full.\r\n"), std::string::npos) << report;
    // The call stack of the throw, module and offset.
    EXPECT_TRUE(std::regex_search(report, std::regex("Error Stack:\r\n  Base Address: 0x[0-9A-F]+"
                                                     "\r\n(  .*\r\n)*  test_network\\.exe\\+0x")))
        << report;
    EXPECT_NE(report.find("Registers:\r\n  RAX="), std::string::npos);
    EXPECT_NE(report.find("System Information:"), std::string::npos);
    EXPECT_EQ(ReadAll(folder + "asked.txt"),
              "An error has occurred|Nexora has encountered a problem and must close. We "
              "apologize for any inconvenience this may cause.\n"
              "An error has occurred|Nexora has encountered a problem and must close. We "
              "apologize for any inconvenience this may cause.\n");
}

TEST_F(ErrorManagerTest, WithoutDialogAndMessageTheProcessEndsAtOnceWithOne)
{
    EXPECT_EQ(RunChild("quiet", folder), 1u);
    EXPECT_TRUE(ErrorLogFiles(folder).empty());
    EXPECT_FALSE(Exists(folder + "asked.txt"));
}

TEST_F(ErrorManagerTest, AFaultIsReportedLikeAnException)
{
    EXPECT_EQ(RunChild("crash", folder), 1u);
    const std::vector<std::string> files = ErrorLogFiles(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string report = ReadAll(folder + files[0]);
    EXPECT_NE(report.find("Access violation (C0000005)"), std::string::npos) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex("Error Stack:\r\n  Base Address: 0x[0-9A-F]+"
                                                     "\r\n  test_network\\.exe\\+0x")))
        << report;
}

TEST_F(ErrorManagerTest, ClosingTheErrorDialogEndsTheProcessWithOne)
{
    EXPECT_EQ(RunChild("dialog", folder), 1u);
    EXPECT_EQ(ReadAll(folder + "closing.txt"), "closed");
    EXPECT_TRUE(ErrorLogFiles(folder).empty());
    EXPECT_FALSE(Exists(folder + "asked.txt"));
}

TEST(ErrorReporting, StaysOffOnWindows2000WhateverTheSettings)
{
    const auto windows2000 = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                            TRunningWindowsVersion{OSVersionWindows2000, true});
    EXPECT_FALSE(IsErrorReportingEnabled());
    const bool existed = ErrorManagerExists();
    SetUpErrorReporting();
    EXPECT_EQ(ErrorManagerExists(), existed);
}

} // namespace

}  // namespace errormanager_test
