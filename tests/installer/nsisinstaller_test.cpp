// The package runner against a real NSIS package that speaks the progress protocol.
#include "installer/tools/nsisinstaller.h"
#include "runtime/core/seam.h"
#include "tests/installer/installerfixture.h"

#include <cstdlib>

namespace nsisinstaller_test {

using namespace installertest;

namespace {

std::string PackagePath()
{
    const char* path = std::getenv("NEXORA_TEST_NSIS_PROTOCOL_PACKAGE");
    return path != nullptr ? path : "";
}

// Dispatches this thread's messages until the condition holds or the time is up.
template <class TCondition> bool PumpUntil(TCondition condition, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(50);
    }
    return true;
}

class NSISRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(PackagePath().empty());
        folder_ = TempFolder() + Unique("nsis_");
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr));
        runner_ = std::make_unique<TNSISInstaller>();
        runner_->PackagePath = PackagePath();
        runner_->DestinationFolder = folder_;
        runner_->OnInstallProgress = [this](int p) {
            events_.push_back("install " + std::to_string(p));
        };
        runner_->OnUninstallProgress = [this](int p) {
            events_.push_back("uninstall " + std::to_string(p));
        };
        runner_->OnInstallSucceeded = [this] { events_.push_back("install succeeded"); };
        runner_->OnInstallFailed = [this] { events_.push_back("install failed"); };
        runner_->OnUninstallSucceeded = [this] { events_.push_back("uninstall succeeded"); };
        runner_->OnUninstallFailed = [this] { events_.push_back("uninstall failed"); };
        runner_->OnError = [this](int code) { events_.push_back("error " + std::to_string(code)); };
    }
    void TearDown() override
    {
        runner_.reset();
        RemoveTree(folder_);
    }

    void Behave(const std::string& behaviour)
    {
        WriteFileBytes(folder_ + "\\behaviour.txt", behaviour);
    }
    bool WaitForEnd(DWORD timeoutMs = 30000)
    {
        return PumpUntil([this] { return !runner_->Running(); }, timeoutMs);
    }

    std::string folder_;
    std::unique_ptr<TNSISInstaller> runner_;
    std::vector<std::string> events_;
};

} // namespace

TEST_F(NSISRunner, InstallReportsProgressAndSuccess)
{
    ASSERT_TRUE(runner_->RunInstall());
    EXPECT_TRUE(runner_->Running());
    EXPECT_TRUE(runner_->IsInstall());
    ASSERT_TRUE(WaitForEnd());
    // 0, 150 and an unknown wParam are ignored; a message after the end is too.
    EXPECT_EQ(events_,
              (std::vector<std::string>{"install 50", "install 100", "install succeeded"}));
    EXPECT_FALSE(runner_->IsProcessRunning());
    const std::string parameters = ReadAll(folder_ + "\\parameters.txt");
    const std::string expected =
        "/INSTFILES /PROGRESSHANDLE=" +
        std::to_string(reinterpret_cast<intptr_t>(runner_->WindowHandle())) +
        " /MESSAGENUMBER=32769";
    EXPECT_EQ(parameters.substr(0, expected.size()), expected) << parameters;
    EXPECT_TRUE(rt::SameText(parameters.substr(parameters.rfind('|') + 1), folder_)) << parameters;
}

TEST_F(NSISRunner, UninstallFailureHandsTheErrorCodeOn)
{
    Behave("fail");
    ASSERT_TRUE(runner_->RunUninstall());
    EXPECT_FALSE(runner_->IsInstall());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(events_, (std::vector<std::string>{"uninstall 30", "error 7", "uninstall failed"}));
    EXPECT_EQ(ReadAll(folder_ + "\\parameters.txt").substr(0, 42).find("/UNINSTFILES"), 0u);
    EXPECT_NE(ReadAll(folder_ + "\\parameters.txt").find("/MESSAGENUMBER=32770"),
              std::string::npos);
}

TEST_F(NSISRunner, TheMessageNumberSelectsTheHandler)
{
    Behave("cross");
    ASSERT_TRUE(runner_->RunInstall());
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(events_,
              (std::vector<std::string>{"uninstall 50", "uninstall 100", "uninstall succeeded"}));
}

TEST_F(NSISRunner, SilenceFailsTheRunInWatchdogSteps)
{
    Behave("silent");
    const auto silence = rt::ScopedSeam(TNSISInstaller::SetSilenceLimitOverride, 1500);
    ASSERT_TRUE(runner_->RunInstall());
    ASSERT_TRUE(PumpUntil([this] { return Exists(folder_ + "\\parameters.txt"); }, 20000));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(events_, (std::vector<std::string>{"install failed"}));
    EXPECT_EQ(runner_->SilenceElapsed(), 1500u);
    // A message after the end resets the silence but changes nothing else.
    SendMessageA(runner_->WindowHandle(), kNSISInstallMessage, 1, 0);
    EXPECT_EQ(runner_->SilenceElapsed(), 0u);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(NSISRunner, FreeingARunningPackageKillsIt)
{
    Behave("silent");
    ASSERT_TRUE(runner_->RunUninstall());
    ASSERT_TRUE(PumpUntil([this] { return Exists(folder_ + "\\parameters.txt"); }, 20000));
    ASSERT_TRUE(runner_->IsProcessRunning());
    HANDLE process = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), runner_->ExecuteInfo().hProcess,
                                GetCurrentProcess(), &process, SYNCHRONIZE, FALSE, 0));
    const rt::TKernelHandle owner(process);
    runner_->TerminateOnFree = true;
    runner_.reset();
    EXPECT_EQ(WaitForSingleObject(process, 3000), WAIT_OBJECT_0);
    EXPECT_TRUE(events_.empty());
}

TEST_F(NSISRunner, AMissingPackageFailsAtOnce)
{
    runner_->PackagePath = folder_ + "\\missing.exe";
    EXPECT_FALSE(runner_->RunInstall());
    EXPECT_FALSE(runner_->Running());
    TUpgradeUninstaller upgrade;
    upgrade.PackagePath = folder_ + "\\missing.exe";
    bool failed = false;
    upgrade.OnUninstallFailed = [&] { failed = true; };
    EXPECT_FALSE(upgrade.Run());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(runner_->RunUninstall());
    EXPECT_EQ(events_, (std::vector<std::string>{"install failed", "uninstall failed"}));
}

TEST_F(NSISRunner, FinalizeRuns)
{
    EXPECT_TRUE(runner_->RunFinalize(true));
    EXPECT_TRUE(runner_->TerminateOnFree);
    EXPECT_TRUE(runner_->FinalizeInBackground());
    EXPECT_FALSE(runner_->TerminateOnFree);
    ASSERT_TRUE(PumpUntil([this] { return Exists(folder_ + "\\finalized.txt"); }, 20000));
    EXPECT_NE(ReadAll(folder_ + "\\finalized.txt").find("/FINALIZE"), std::string::npos);
}

// A package that dies is reported within a second or two instead of after the five-minute
// silence, killed by someone or ended without reporting; an older version's removal, which may
// end without a word, is left to its caller's wait.
TEST_F(NSISRunner, APackageThatEndsWithoutReportingFailsTheRunAtOnce)
{
    struct TCase {
        const char* name;
        const char* behaviour;
        bool install;
        bool kill;
        std::vector<std::string> events;
    };
    const TCase cases[] = {
        {"install killed", "stall", true, true, {"install 30", "install failed"}},
        {"uninstall killed", "stall", false, true, {"uninstall 30", "uninstall failed"}},
        {"install ended", "vanish", true, false, {"install 30", "install failed"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        RemoveTree(folder_ + "\\bin");
        Behave(c.behaviour);
        ASSERT_TRUE(c.install ? runner_->RunInstall() : runner_->RunUninstall());
        ASSERT_TRUE(PumpUntil([this] { return !events_.empty(); }, 20000));
        if (c.kill) {
            ASSERT_TRUE(::TerminateProcess(runner_->ProcessHandle(), 1));
        }
        // Far sooner than the five minutes of silence the watchdog would wait.
        ASSERT_TRUE(WaitForEnd(20000));
        EXPECT_EQ(events_, c.events);
        EXPECT_EQ(runner_->ProcessHandle(), nullptr);
    }

    // The pre-upgrade removal (its behaviour beside the package: it works in its own folder).
    const std::string package = folder_ + "\\upgrade\\uninst.exe";
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\upgrade").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(PackagePath().c_str(), package.c_str(), FALSE));
    WriteFileBytes(folder_ + "\\upgrade\\behaviour.txt", "stall");
    bool failed = false;
    TUpgradeUninstaller upgrade;
    upgrade.PackagePath = package;
    upgrade.OnUninstallFailed = [&] { failed = true; };
    ASSERT_TRUE(upgrade.Run());
    ASSERT_TRUE(PumpUntil([&] { return upgrade.IsProcessRunning(); }, 20000));
    Sleep(500);
    ASSERT_TRUE(upgrade.TerminateProcess());
    ASSERT_TRUE(PumpUntil([&] { return !upgrade.IsProcessRunning(); }, 20000));
    PumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(upgrade.Running());
    EXPECT_FALSE(failed);
}

}  // namespace nsisinstaller_test
