// The steps after a mode handler returned, on a scratch run: the install report and the welcome
// page against the build last run, the restart, the other edition's removal and the start of the
// application or the service, each with its dialog and error level.
#include "installer/tools/installercommontools.h"
#include "installer/installerprogram.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/uninstallsplash.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"
#include "tests/installer/installerfixture.h"

#include <vector>

namespace endofrun_test {

using namespace installertest;

namespace {

// Records the later layers' end-of-run calls, with the last build run as the report saw it.
class TEndServices : public IInstallerServices {
public:
    const TInstallerPageClasses& PageClasses() override { return pages_; }
    bool ShowWizard(TSetupManager&, bool) override { return false; }
    void PrepareSetupOptions() override {}
    void BuildFirstTimeSetupJobList(TSetupBatchJobList&) override {}
    void SendInstallReport() override
    {
        Calls.push_back("SendInstallReport");
        LastVersionRunAtReport = InstallerAppConfig().UserConfig().LastVersionRun();
    }
    void OpenWelcomePage(bool otherBrandRemoved) override
    {
        Calls.push_back(otherBrandRemoved ? "OpenWelcomePage(edition)" : "OpenWelcomePage");
    }
    void UninstallOtherEdition(const std::string& editionId) override
    {
        Calls.push_back("UninstallOtherEdition " + editionId);
        SplashShownDuringRemoval = UninstallSplash() != nullptr;
    }
    void SetUpErrorReporting() override {}
    bool IsShdocvwVersion5OrLater() override { return true; }
    void ReleaseApplicationObjects() override {}

    std::vector<std::string> Calls;
    int LastVersionRunAtReport = -1;
    bool SplashShownDuringRemoval = false;

private:
    TInstallerPageClasses pages_;
};

std::vector<std::string> shellStarts;
std::vector<UINT> restarts;

class EndOfRun : public InstallerRun {
protected:
    void SetUp() override
    {
        InstallerRun::SetUp();
        shellStarts.clear();
        restarts.clear();
        shellExecute_.emplace(SetShellExecuteHook, [](const std::string&, const std::string& file,
                                                      const std::string& parameters, int) {
            shellStarts.push_back(rt::ExtractFileName(file) + " " + parameters);
        });
        exitWindows_.emplace(SetExitWindowsHook, [](UINT flags, DWORD) -> BOOL {
            restarts.push_back(flags);
            return TRUE;
        });
        SetInstallerServices(&services_);
        SetInstallerErrorLevel(0);
        root_ = folder_ + "\\Root\\";
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
        Start(isInstall);
    }
    void TearDown() override
    {
        SetInstallerServices(nullptr);
        shellExecute_.reset();
        exitWindows_.reset();
        SetInstallerErrorLevel(0);
        InstallerRun::TearDown();
    }
    std::optional<rt::TScopedSeam<TShellExecuteHook>> shellExecute_;
    std::optional<rt::TScopedSeam<TExitWindowsHook>> exitWindows_;

    // A fresh run record in the mode, the installed programs' folder at root_.
    void Start(TInstallerState state)
    {
        StartRun({{"NexoraRunningEventName", brandingId_ + "_Running"}});
        InstallerInformation().SetInstallerState(state);
        InstallerInformation().BuildNumber = 120;
        config_->GlobalConfig().SetRootFolder(root_);
    }
    std::string AppExe() const { return "Nexora-" + brandingId_ + ".exe"; }
    std::string ServiceExe() const { return "NexoraService-" + brandingId_ + ".exe"; }

    TEndServices services_;
    std::string root_;
};

TEST_F(EndOfRun, TheReportComesBeforeTheBuildNumberIsSavedAndIsSkippedForTheSameBuild)
{
    struct TCase {
        const char* name;
        TInstallerState state;
        bool report;
        bool uninstalled;
        int lastRun;
        bool otherBrandRemoved;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> none;
    const std::vector<std::string> reported = {"SendInstallReport", "OpenWelcomePage"};
    const TCase cases[] = {
        {"first run", isInstall, true, false, 0, false, reported},
        {"same build again", isInstall, true, false, 120, false, none},
        {"same build after a removal", isSetup, true, true, 120, false, reported},
        {"same build, other brand removed",
         isRegister,
         true,
         false,
         120,
         true,
         {"SendInstallReport", "OpenWelcomePage(edition)"}},
        {"older build", isSetup, true, false, 100, false, reported},
        {"not asked for", isInstall, false, true, 0, false, none},
        {"removal", isUninstall, true, true, 0, false, none},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.state);
        services_.Calls.clear();
        services_.LastVersionRunAtReport = -1;
        TInstallerInformation& run = InstallerInformation();
        run.Choices.ReportInstall = c.report;
        run.OtherBrandRemoved = c.otherBrandRemoved;
        run.SetSaveBuildNumber(true);
        TAppUserConfigSection& user = InstallerAppConfig().UserConfig();
        user.SetAppUninstalled(c.uninstalled);
        user.SetLastVersionRun(c.lastRun);

        RunEndOfRunSteps();
        EXPECT_EQ(services_.Calls, c.calls);
        if (!c.calls.empty()) {
            EXPECT_EQ(services_.LastVersionRunAtReport, c.lastRun);
        }
        // Saved in every mode but the removal, reported or not.
        const bool saved = c.state != isUninstall;
        EXPECT_EQ(user.LastVersionRun(), saved ? 120 : c.lastRun);
        EXPECT_EQ(user.AppUninstalled(), saved ? false : c.uninstalled);
        EXPECT_EQ(GetInstallerErrorLevel(), 0);
    }

    // Without the post-setup job's word nothing is saved.
    Start(isSetup);
    TAppUserConfigSection& user = InstallerAppConfig().UserConfig();
    user.SetAppUninstalled(true);
    user.SetLastVersionRun(7);
    RunEndOfRunSteps();
    EXPECT_EQ(user.LastVersionRun(), 7);
    EXPECT_TRUE(user.AppUninstalled());
}

TEST_F(EndOfRun, OnlyAnInteractiveInstallRestarts)
{
    struct TCase {
        TInstallerState state;
        bool silent;
        bool requested;
        bool restarts;
    };
    const TCase cases[] = {
        {isInstall, false, true, true},    {isInstall, true, true, false},
        {isInstall, false, false, false},  {isSetup, false, true, false},
        {isUninstall, false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.silent << c.requested);
        Start(c.state);
        restarts.clear();
        InstallerInformation().SetSilent(c.silent);
        InstallerInformation().Choices.RestartRequested = c.requested;
        RunEndOfRunSteps();
        EXPECT_EQ(restarts, c.restarts ? std::vector<UINT>{EWX_REBOOT} : std::vector<UINT>{});
        EXPECT_EQ(LogHas("System restart initiated by user."), c.restarts);
    }
}

TEST_F(EndOfRun, TheOtherEditionIsRemovedUnderTheSplash)
{
    for (TInstallerState state : {isInstall, isRegister, isSetup, isUninstall}) {
        SCOPED_TRACE(state);
        Start(state);
        services_.Calls.clear();
        services_.SplashShownDuringRemoval = false;
        TInstallerInformation& run = InstallerInformation();
        run.Choices.OtherEditionId = "Delta";
        run.Choices.OtherEditionName = "Delta Edition";
        run.Choices.RemoveOtherEditionAtEnd = true;
        RunEndOfRunSteps();
        const bool removes = state != isUninstall;
        EXPECT_EQ(services_.Calls, removes ? std::vector<std::string>{"UninstallOtherEdition Delta"}
                                           : std::vector<std::string>{});
        EXPECT_EQ(services_.SplashShownDuringRemoval, removes);
        EXPECT_EQ(UninstallSplash(), nullptr);
    }
    // Not chosen: nothing is removed.
    Start(isSetup);
    services_.Calls.clear();
    InstallerInformation().Choices.OtherEditionId = "Delta";
    RunEndOfRunSteps();
    EXPECT_TRUE(services_.Calls.empty());
}

TEST_F(EndOfRun, StartingTheApplicationOrTheService)
{
    struct TCase {
        const char* name;
        bool service;
        bool present;
        bool silent;
        TSetupState setupState;
        bool running;
        const char* started; // the program the shell was asked for, or none
        const char* code;    // the component message's code, or none
        int level;
    };
    const TCase cases[] = {
        {"application", false, true, false, ssNoSetup, false, "app /WAITFORINSTALLER", nullptr, 0},
        {"application missing", false, false, false, ssNoSetup, false, nullptr, "00CA", 1},
        {"application missing, silent", false, false, true, ssDefaultConfig, false, nullptr,
         nullptr, 1},
        {"application missing, silent wizard", false, false, true, ssShowSetup, false, nullptr,
         "00CA", 1},
        {"service", true, true, false, ssNoSetup, false, "service /tray /NOREGLCKCHK", nullptr, 0},
        {"service missing", true, false, false, ssNoSetup, false, nullptr, "00CB", 1},
        {"service missing, silent", true, false, true, ssNoSetup, false, nullptr, nullptr, 1},
        {"service missing, silent wizard", true, false, true, ssShowSetup, false, nullptr, "00CB",
         1},
        {"service missing but running", true, false, false, ssNoSetup, true, nullptr, nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(isSetup);
        shellStarts.clear();
        SetInstallerErrorLevel(0);
        const std::string exe = c.service ? ServiceExe() : AppExe();
        DeleteFileA((root_ + AppExe()).c_str());
        DeleteFileA((root_ + ServiceExe()).c_str());
        if (c.present)
            WriteFileBytes(root_ + exe, "MZ");
        TInstallerInformation& run = InstallerInformation();
        run.SetSilent(c.silent);
        run.SetSetupState(c.setupState);
        (c.service ? run.Choices.StartServiceAtEnd : run.Choices.StartApplicationAtEnd) = true;
        rt::TKernelHandle running(
            c.running ? CreateEventA(nullptr, TRUE, FALSE, (brandingId_ + "_Running").c_str())
                      : nullptr);

        TDialogSeam dialogs;
        if (c.code)
            dialogs.Answer(forms::mrOk);
        RunEndOfRunSteps();

        std::vector<std::string> expected;
        if (c.started) {
            const std::string started = c.started;
            const size_t blank = started.find(' ');
            expected.push_back(exe + started.substr(blank) + (c.silent ? " /silentinstall" : ""));
        }
        EXPECT_EQ(shellStarts, expected);
        ASSERT_EQ(dialogs.Asked.size(), c.code ? 1u : 0u);
        if (c.code) {
            EXPECT_EQ(dialogs.Asked[0].Text,
                      std::string("One or more components are missing. Try reinstalling the "
                                  "application. If the problem persists, contact our technical "
                                  "support. (") +
                          c.code + ")");
        }
        EXPECT_EQ(GetInstallerErrorLevel(), c.level);
        // A program that could not start is not left to start with Windows.
        EXPECT_EQ(LogHas("Successfully removed MS Windows startup registry entry"), c.level == 1);
    }
}

// The clean-up of the setup package's temporary files, run on every way out of an install: a
// package that cannot be started says so, and that its folder stays, instead of announcing it.
TEST_F(EndOfRun, ASetupPackageCleanUpThatCannotStartSaysTheFolderStays)
{
    // Only a package beside the running program is started: this test's, which is no program.
    // Named by where it really lies, as the clean-up names the package it vouched for.
    char program[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    const std::string folder = FinalPathOf(rt::ExtractFilePath(program));
    const std::string package = folder + Unique("setup_") + ".exe";
    WriteFileBytes(package, "no program");
    struct TRemove {
        std::string path;
        ~TRemove() { DeleteFileA(path.c_str()); }
    } remove{package};
    for (bool wait : {false, true}) {
        SCOPED_TRACE(wait);
        Start(isInstall);
        InstallerInformation().SetInstallerPath(package);
        InstallerInformation().Choices.RestartRequested = wait;
        CleanUpInstallerPackage();
        EXPECT_TRUE(LogHas("Could not start the setup package's clean-up: " + package +
                           " | The folder stays: " + folder));
        EXPECT_FALSE(LogHas("Deleting temporary files located in"));
    }
}

} // namespace

}  // namespace endofrun_test
