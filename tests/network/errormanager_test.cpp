#include "config/appconfig.h"
#include "config/brandingmanager.h"
#include "foundation/files/filetools.h"
#include "network/errors/errordialogs.h"
#include "network/errors/errormanager.h"
#include "network/errors/errorreporting.h"
#include "network/errors/errortracer.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/datetime.h"
#include "tests/brandingpackage.h"
#include "tests/installer/hostlinks.h"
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
    // "unwritable": the silent log's folder does not exist.
    manager.SavePath = mode == "unwritable" ? folder + "missing\\" : folder;
    manager.ShowErrorForm = mode == "dialog";
    manager.ShowSimpleMessage = mode == "silent" || mode == "crash" || mode == "unwritable";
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

// The silent log's name reads as free but cannot be made (a link to nothing, today's and
// tomorrow's, should the child pass midnight): the log goes under the next name and the message
// follows; with no name to be made there is no log and no message, and the process still ends
// with 1.
TEST_F(ErrorManagerTest, TheSilentErrorLogTakesTheFirstNameItCanMake)
{
    const struct {
        const char* name;
        int refused;
        bool written;
    } cases[] = {{"its first name refused", 1, true},
                 {"every name refused", kNumberedNameTries, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int day = 0; day < 2; ++day)
            ASSERT_TRUE(installertest::MakeHostLinksToNothingAtNumberedNames(
                folder, "ErrorLog" + rt::FormatDateTime("yy-mm-dd", rt::Date() + day), ".err",
                c.refused));
        EXPECT_EQ(RunChild("silent", folder), 1u);
        ASSERT_TRUE(installertest::RemoveHostLinksIn(folder, "ErrorLog*"));
        const std::vector<std::string> files = ErrorLogFiles(folder);
        EXPECT_EQ(Exists(folder + "asked.txt"), c.written);
        if (!c.written) {
            EXPECT_TRUE(files.empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].substr(files[0].size() - 7), "(1).err") << files[0];
        EXPECT_NE(ReadAll(folder + files[0]).find("Error:\r\n  Disk full.\r\n"), std::string::npos);
        for (const std::string& name : {folder + files[0], folder + "asked.txt"})
            DeleteFileA(name.c_str());
    }
}

TEST_F(ErrorManagerTest, WithoutDialogAndMessageTheProcessEndsAtOnceWithOne)
{
    EXPECT_EQ(RunChild("quiet", folder), 1u);
    EXPECT_TRUE(ErrorLogFiles(folder).empty());
    EXPECT_FALSE(Exists(folder + "asked.txt"));
}

TEST_F(ErrorManagerTest, ASilentLogThatCannotBeWrittenStillEndsWithOne)
{
    EXPECT_EQ(RunChild("unwritable", folder), 1u);
    EXPECT_TRUE(ErrorLogFiles(folder).empty());
    EXPECT_FALSE(Exists(folder + "missing"));
    EXPECT_FALSE(Exists(folder + "asked.txt")); // no message box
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

// The child of the test below, run beside its own branding: the program's error reporting as the
// start-up sets it up, a report of the manager written to "report.txt", then an error whose
// dialog is closed.
TEST(ErrorReportingChild, Run)
{
    if (Env("NEXORA_ERROR_CHILD") != "setup")
        GTEST_SKIP() << "runs as a child of SetUpAttachesEarlierLogsAndDeletesThemOnClose";
    const std::string folder = Env("NEXORA_ERROR_DIR");
    InitBrandingManagerLock();
    InitAppConfigLock();
    ASSERT_TRUE(IsBrandingLoaded());
    SetUpErrorReporting();
    ASSERT_TRUE(ErrorManagerExists());
    {
        rt::TMemoryStream report;
        GetErrorManager().GenerateFullReport(report);
        std::ofstream(folder + "report.txt", std::ios::binary)
            .write(static_cast<const char*>(report.Memory()),
                   static_cast<std::streamsize>(report.Size()));
    }
    TDialogScript script;
    script.Then(
        [] { return TDialogScript::FindForm<TBaseAppErrorFrm>() != nullptr; },
        [] { TDialogScript::Click(TDialogScript::FindForm<TBaseAppErrorFrm>()->DontSendBtn); });
    try {
        ThrowDiskFull();
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    ExitProcess(77);
}

// The start-up's error reporting, set up from the branding: a report carries the silent error
// logs of earlier failures, each under its name, and closing the error dialog deletes them (and
// nothing else of their folder).
TEST_F(ErrorManagerTest, SetUpAttachesEarlierLogsAndDeletesThemOnClose)
{
    const std::string keyParts = UniqueTestKey();
    const std::string logs = folder + "Logs\\";
    std::string core;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HighLevelRegistryKeyPart", keyParts},
             {"BrandingRegistryKeyPart", "ErrorSetup"},
             {"GlobalNexoraConfigKeyLocation", "Global"},
             {"UserNexoraConfigKey", "User"},
             {"EnableErrorHandling", "-1"},
             {"EnableErrorFormDisplay", "-1"},
             {"DisplaySimpleErrorMessage", "0"},
             {"NexoraErrorLogFolder", logs},
         })
        core += name + "=\"" + value + "\"\r\n";
    WriteBrandingFolder(folder.substr(0, folder.size() - 1),
                        {{"ApplicationCore.ini", "[ApplicationCore]\r\n" + core},
                         {"Config.ini", "[Config]\r\n"},
                         {"DynamicButtons.ini", "[DynamicButtons]\r\n"},
                         {"InstallerConfig.ini", "[InstallerConfig]\r\n"}});
    WriteFileBytes(logs + "ErrorLog26-01-02.err", "Disk full at step 3\r\n");
    WriteFileBytes(logs + "ErrorLog26-01-02(1).err", "Second failure\r\n");
    WriteFileBytes(logs + "notes.txt", "kept\r\n");
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    ASSERT_TRUE(CopyFileA(program, (folder + "child.exe").c_str(), FALSE));

    SetEnvironmentVariableA("NEXORA_ERROR_CHILD", "setup");
    SetEnvironmentVariableA("NEXORA_ERROR_DIR", folder.c_str());
    const int code =
        RunChildProcess("\"" + folder + "child.exe\" --gtest_filter=ErrorReportingChild.Run",
                        folder + "output.txt");
    SetEnvironmentVariableA("NEXORA_ERROR_CHILD", nullptr);
    SetEnvironmentVariableA("NEXORA_ERROR_DIR", nullptr);
    RegDeleteTreeA(HKEY_CURRENT_USER, keyParts.c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, keyParts.c_str());

    EXPECT_EQ(code, 1) << ReadAll(folder + "output.txt");
    const std::string report = ReadAll(folder + "report.txt");
    for (const std::string& attached :
         {std::string("Error Log File (ErrorLog26-01-02.err)\r\n"
                      "-------------------------------------------\r\n"
                      "Disk full at step 3\r\n"
                      "-------------------------------------------\r\n"),
          std::string("Error Log File (ErrorLog26-01-02(1).err)\r\n"
                      "-------------------------------------------\r\n"
                      "Second failure\r\n"
                      "-------------------------------------------\r\n")})
        EXPECT_NE(report.find(attached), std::string::npos) << report;
    EXPECT_EQ(report.find("kept"), std::string::npos);
    EXPECT_TRUE(ErrorLogFiles(logs).empty());
    EXPECT_TRUE(Exists(logs + "notes.txt"));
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
