// The installer program's process start: every step runs at its place in the order, and the
// objects the steps make eagerly are there from their step on and gone at the end.
#include "foundation/streams/classrepository.h"
#include "foundation/system/browser.h"
#include "foundation/system/pages.h"
#include "foundation/system/redirectionguard.h"
#include "installer/run/installerinformation.h"
#include "installer/jobs/stoppercontrols.h"
#include "mail/mapieventlogger.h"
#include "forms/standardcontrols/dialogs.h"
#include "network/errors/errordialogcontrols.h"
#include "network/errors/errormanager.h"
#include "network/errors/errortracer.h"
#include "network/transfer/urlmoniker.h"
#include "programs/installer/startup.h"
#include "runtime/core/seam.h"
#include "tests/support.h"
#include "ui/controls/dialogcontrols.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace startup_test {

namespace {

// Whether COM is initialised for the calling thread.
bool ComInitialized()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == S_FALSE || result == RPC_E_CHANGED_MODE;
}

// What the three eagerly made things look like now: the filter classes, the URL moniker class
// and the MAPI binding's event logger, each 1 when there; and COM on this thread.
std::string EagerObjects()
{
    const TClassRepository& repository = GetClassRepository();
    bool filters = true;
    for (const char* name : {"TFilterItem", "TCompositeFilter", "TAndFilter", "TOrFilter",
                             "TNotFilter", "TSubclassOfFilter"})
        filters = filters && repository.GetClass(name) != nullptr;
    const bool moniker = repository.GetClass("TUrlMoniker") == &TUrlMoniker::StaticClassInfo();
    return std::string("filters=") + (filters ? "1" : "0") + " moniker=" + (moniker ? "1" : "0") +
           " logger=" + (MapiEventLogger() != nullptr ? "1" : "0") +
           " com=" + (ComInitialized() ? "1" : "0");
}

TEST(InstallerStartup, EagerObjectsAreMadeAtTheirPlaceInTheOrder)
{
    rt::TUnitRegistry registry;
    RegisterInstallerUnits("NexoraInstaller.exe", registry);
    // A probe registered after the program's steps runs after those of its own number.
    std::vector<std::string> seen;
    for (int order : {0, 1, 13, 14, 15, 16, 19, 20, 28})
        registry.Register(
            "probe " + std::to_string(order), order,
            [&seen, order] { seen.push_back(std::to_string(order) + ": " + EagerObjects()); },
            nullptr);

    registry.InitializeUnits();
    // Nothing initialises COM for the main thread before the order does, from its OLE step on.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0: filters=0 moniker=0 logger=0 com=0",
                        "1: filters=1 moniker=0 logger=0 com=0",
                        "13: filters=1 moniker=0 logger=0 com=0",
                        "14: filters=1 moniker=1 logger=0 com=0",
                        "15: filters=1 moniker=1 logger=0 com=0",
                        "16: filters=1 moniker=1 logger=0 com=1",
                        "19: filters=1 moniker=1 logger=0 com=1",
                        "20: filters=1 moniker=1 logger=1 com=1",
                        "28: filters=1 moniker=1 logger=1 com=1",
                    }));
    // The logger is made with the program's own file.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    ASSERT_NE(MapiEventLogger(), nullptr);
    EXPECT_EQ(MapiEventLogger()->FileName(), program);
    // The URL moniker is no persistent class: the repository keeps it, as a stream moniker.
    const rt::TClassInfo& moniker = FindRepositoryClass("turlmoniker");
    EXPECT_TRUE(moniker.InheritsFrom(TStreamMoniker::StaticClassInfo()));
    EXPECT_TRUE(moniker.InheritsFrom(TMoniker::StaticClassInfo()));
    EXPECT_EQ(rt::GetClass("TUrlMoniker"), nullptr);

    EXPECT_TRUE(registry.FinalizeUnits().empty());
    EXPECT_EQ(MapiEventLogger(), nullptr);
    EXPECT_FALSE(ComInitialized());
}

// The mitigation-policy calls in the system's place: each call is written down with the policy,
// the flags word it carries and its length, and what any step had made by then.
class RedirectionGuard : public ::testing::Test {
protected:
    struct TAnswers {
        bool Missing = false;
        DWORD SetError = 0;   // the set fails with it
        DWORD ReadError = 0;  // the read-back fails with it
        DWORD ReadFlags = 1;  // what the read-back gives
    };

    // Runs the program's steps for the command line until a probe of order 0 registered after
    // them, which stops the start-up, and logs what the guard came to. Answers the calls seen,
    // then the log line ("" for none).
    std::string Start(const std::string& commandLine, const TAnswers& answers)
    {
        TMitigationPolicyCalls calls;
        if (!answers.Missing) {
            calls.Set = [this, answers](int policy, void* buffer, SIZE_T length) {
                seen_.push_back("set " + std::to_string(policy) + " flags=" +
                                std::to_string(*static_cast<DWORD*>(buffer)) + " length=" +
                                std::to_string(length) + " " + EagerObjects());
                SetLastError(answers.SetError);
                return answers.SetError == 0 ? TRUE : FALSE;
            };
            calls.Get = [this, answers](int policy, void* buffer, SIZE_T length) {
                seen_.push_back("get " + std::to_string(policy) + " length=" +
                                std::to_string(length));
                *static_cast<DWORD*>(buffer) = answers.ReadFlags;
                SetLastError(answers.ReadError);
                return answers.ReadError == 0 ? TRUE : FALSE;
            };
        }
        const auto seam = rt::ScopedSeam(SetMitigationPolicyCallsOverride, calls);
        rt::TUnitRegistry registry;
        RegisterInstallerUnits(commandLine, registry);
        registry.Register(
            "probe", 0,
            [this] {
                seen_.push_back("probe " + EagerObjects());
                throw std::runtime_error("stop");
            },
            nullptr);
        before_ = EagerObjects();
        EXPECT_THROW(registry.InitializeUnits(), std::runtime_error);
        const size_t before = InstallerInformation().PendingLogLines().size();
        LogRedirectionGuard();
        const std::vector<std::string> lines = InstallerInformation().PendingLogLines();
        // A second call logs nothing more: the line is written once.
        LogRedirectionGuard();
        EXPECT_EQ(InstallerInformation().PendingLogLines().size(), lines.size());
        InstallerInformation().WriteLogBesideProgram = false;
        FreeInstallerInformation();
        if (lines.size() == before)
            return {};
        EXPECT_EQ(lines.size(), before + 1);
        // After the time stamp ("hh:mm:ss AM: ").
        const std::string& line = lines.back();
        const size_t text = line.find(": ");
        return text == std::string::npos ? line : line.substr(text + 2);
    }
    std::vector<std::string> seen_;
    // What the steps make eagerly, as it was before the start-up (an earlier test may have made
    // it already).
    std::string before_;
};

// The first step, before any other has made anything or opened a file, sets the policy with the
// enforce flag and reads it back.
TEST_F(RedirectionGuard, IsSetBeforeEveryOtherStepWithTheEnforceFlag)
{
    EXPECT_EQ(Start("NexoraInstaller.exe /INSTALL /SILENT", {}),
              "Redirection guard in force: links that users other than administrators made are "
              "not followed");
    // The probe of order 0 stops the start-up: no later step ran, and none ran before the guard.
    EXPECT_EQ(seen_, (std::vector<std::string>{
                         "set 16 flags=1 length=4 " + before_,
                         "get 16 length=4",
                         "probe " + before_,
                     }));
}

// Every mode that may run elevated asks for it, also through the bootstrapper; the first-run
// setup (the user's own run) and a run without a mode do not.
TEST_F(RedirectionGuard, IsAskedForInTheModesThatMayRunElevated)
{
    for (const char* command :
         {"/INSTALL", "/UNINSTALL /S", "/REGISTERFILES", "/REPAIR", "/BOOTSTRAP /UNINSTALL",
          "-install"}) {
        seen_.clear();
        Start(std::string("\"C:\\Program Files\\NexoraInstaller.exe\" ") + command, {});
        ASSERT_FALSE(seen_.empty()) << command;
        EXPECT_EQ(seen_[0].rfind("set 16 flags=1", 0), 0u) << command;
    }
    for (const char* command : {"/SETUP", "/SETUP /INSTALL", "", "/INSTAL", "INSTALL"}) {
        seen_.clear();
        EXPECT_EQ(Start(std::string("NexoraInstaller.exe ") + command, {}), "") << command;
        EXPECT_EQ(seen_.size(), 1u) << command;
    }
}

// What the log says for each answer of the system: only a read-back with the flag counts as in
// force (Wine's set answers TRUE and its read-back gives 0).
TEST_F(RedirectionGuard, LogsWhatTheSystemReadsBack)
{
    struct TCase {
        TAnswers Answers;
        const char* Line;
    };
    TAnswers refused;
    refused.SetError = ERROR_INVALID_PARAMETER;
    TAnswers off;
    off.ReadFlags = 0;
    TAnswers auditOnly;
    auditOnly.ReadFlags = 2;
    TAnswers unreadable;
    unreadable.ReadError = ERROR_ACCESS_DENIED;
    TAnswers missing;
    missing.Missing = true;
    for (const TCase& test : {
             TCase{refused, "Redirection guard not in force: the system refused it (error 87)"},
             TCase{off, "Redirection guard not in force: the system reads it back as off"},
             TCase{auditOnly, "Redirection guard not in force: the system reads it back as off"},
             TCase{unreadable,
                   "Redirection guard not in force: the system cannot read it back (error 5)"},
             TCase{missing, "Redirection guard not in force: the system does not offer it"},
         })
        EXPECT_EQ(Start("NexoraInstaller.exe /UNINSTALL", test.Answers), test.Line);
}

int* volatile nowhere = nullptr;

std::string ShutdownChildFolder()
{
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("NEXORA_SHUTDOWN_CHILD", value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? value : "";
}

// The child of the test below: the program's steps, an error manager that writes its reports
// silently into the folder and whose own filter is off (as while its dialog is up), and a step of
// the end, run after the program's last, that faults on the main thread. Getting through the end
// is the failure the parent looks for (77).
TEST(InstallerShutdown, Child)
{
    const std::string folder = ShutdownChildFolder();
    if (folder.empty())
        GTEST_SKIP() << "runs as a child of AFaultWhileTheUnitsEndIsReported";
    rt::TUnitRegistry registry;
    RegisterInstallerUnits("NexoraInstaller.exe", registry);
    registry.Register("faulting end", 28, nullptr, [] { *nowhere = 1; });
    registry.InitializeUnits();
    const auto dialogs =
        rt::ScopedSeam(forms::SetDialogHook, [folder](const forms::TDialogRequest& request) {
            std::ofstream(folder + "asked.txt", std::ios::app | std::ios::binary)
                << request.Caption << "\n";
            return forms::TDialogAnswer{forms::mrOk, {}};
        });
    TBaseAppErrorManager& manager = GetErrorManager();
    GetExceptionTracer().Install();
    manager.ShowErrorForm = false;
    manager.ShowSimpleMessage = true;
    manager.SavePath = folder;
    GetExceptionTracer().SetFilterEnabled(manager.Filter.Get(), false);
    (void)registry.FinalizeUnits();
    ExitProcess(77);
}

// The end steps mark the error manager first: a fault that no filter takes while the units end
// reaches the manager's last-chance report, which writes the silent error log with the fault's
// call stack, tells the user and ends the process with 1.
TEST(InstallerShutdown, AFaultWhileTheUnitsEndIsReported)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder =
        std::string(temp) + "shutdown_" + std::to_string(GetCurrentProcessId()) + "\\";
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    SetEnvironmentVariableA("NEXORA_SHUTDOWN_CHILD", folder.c_str());
    const int code =
        RunChildProcess(std::string("\"") + program + "\" --gtest_filter=InstallerShutdown.Child",
                        folder + "output.txt");
    SetEnvironmentVariableA("NEXORA_SHUTDOWN_CHILD", nullptr);
    EXPECT_EQ(code, 1) << ReadAll(folder + "output.txt");
    std::string report;
    ForEachFolderEntry(folder, [&](const std::string& name, bool) {
        if (name.rfind("ErrorLog", 0) == 0)
            report = ReadAll(folder + name);
    });
    EXPECT_TRUE(std::regex_search(report, std::regex("Error Stack:\r\n  Base Address: 0x[0-9A-F]+"
                                                     "\r\n(  .*\r\n)*  test_programs\\.exe\\+0x")))
        << report;
    EXPECT_EQ(ReadAll(folder + "asked.txt"), "An error has occurred\n");
    RemoveTree(folder);
}

// The dialogs of the engine and of error reporting get the toolkit's controls from the program.
TEST(InstallerStartup, HandsTheToolkitsControlsToTheDialogsBelowIt)
{
    HandInServices();
    IStopperControls* stopper = SetStopperControls(nullptr);
    IErrorDialogControls* errors = SetErrorDialogControls(nullptr);
    ShutdownServices();
    EXPECT_NE(dynamic_cast<ui::TStopperControls*>(stopper), nullptr);
    EXPECT_NE(dynamic_cast<ui::TErrorDialogControls*>(errors), nullptr);
}

// A page the elevated run could not give to the desktop's user is a line of the run's log.
TEST(InstallerStartup, APageNotOpenedIsALineOfTheRunsLog)
{
    const auto noShell =
        rt::ScopedSeam(SetDesktopShellOverride, std::optional<HRESULT>(REGDB_E_CLASSNOTREG));
    HandInServices();
    const size_t before = InstallerInformation().PendingLogLines().size();
    OpenUrl(rt::Variant("nexorapagetest:survey"), false, true);
    const std::vector<std::string> lines = InstallerInformation().PendingLogLines();
    ShutdownServices();
    ASSERT_EQ(lines.size(), before + 1);
    // After the line's time.
    const std::string expected = "Page not opened: the run is elevated, and the desktop's shell "
                                 "windows cannot be reached (0x80040154), so it cannot open as the "
                                 "desktop's user: nexorapagetest:survey";
    ASSERT_GE(lines.back().size(), expected.size());
    EXPECT_EQ(lines.back().substr(lines.back().size() - expected.size()), expected)
        << lines.back();
}

} // namespace

}  // namespace startup_test
