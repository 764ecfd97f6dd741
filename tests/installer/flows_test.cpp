// The mode handlers inside this process, on a scratch package: the page sets the flows hand to
// the wizard (a recording double of the later layers' services), the answers of the interactive
// removal through the dialog seam, and the failures the flows must report through the error
// level rather than let pass.
#include "installer/installerprogram.h"
#include "installer/installerservices.h"
#include "installer/installflows.h"
#include "installer/run/installerevents.h"
#include "installer/setupflow.h"
#include "installer/silentinstaller.h"
#include "installer/uninstallflow.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"
#include "tests/installer/taskfixture.h"

#include <algorithm>

namespace flows_test {

using namespace installertest;

namespace {

template <int N> struct TPageTag {
};
template <int N> TSetupPageClass Page()
{
    static const TSetupPageClassInfo info{typeid(TPageTag<N>).name(), nullptr};
    return &info;
}

class TJob : public TSetupBatchJob {
public:
    explicit TJob(bool result) : result_(result) {}
    bool Execute() override { return result_; }
    bool Rollback() override { return true; }
    void GetDescription(uint8_t, std::string& text) override { text = "job"; }

private:
    bool result_;
};

// Records every wizard shown: its pages with their flags, and answers with Finished.
class TRecordingServices : public IInstallerServices {
public:
    TRecordingServices()
    {
        pages_ = {Page<1>(),  Page<2>(),  Page<3>(),  Page<4>(),  Page<5>(),  Page<6>(),
                  Page<7>(),  Page<8>(),  Page<9>(),  Page<10>(), Page<11>(), Page<12>(),
                  Page<13>(), Page<14>(), Page<15>(), Page<16>(), Page<17>()};
    }
    const TInstallerPageClasses& PageClasses() override { return pages_; }
    bool ShowWizard(TSetupManager& manager, bool cancelWithoutConfirmation) override
    {
        std::string shown;
        for (int i = 0; i < manager.PageCount(); ++i)
            for (int n = 1; n <= 17; ++n)
                if (manager.PageClasses[i] == Pages()[n - 1])
                    shown += std::to_string(n) + (manager.PageEnabled[i] ? "+ " : "- ");
        Wizards.push_back(shown + (cancelWithoutConfirmation ? "(no confirmation)" : ""));
        return Finished;
    }
    void PrepareSetupOptions() override
    {
        Calls.push_back("PrepareSetupOptions");
        // What the application's object gives when its classes are not registered.
        rt::OleCheck(PrepareResult, "CLSIDFromProgID(Missing.Kernel)");
    }
    void BuildFirstTimeSetupJobList(TSetupBatchJobList& list) override
    {
        list.Add(std::make_unique<TJob>(true), 1);
        list.Add(std::make_unique<TJob>(JobsSucceed), 2);
    }
    void SendInstallReport() override { Calls.push_back("SendInstallReport"); }
    void OpenWelcomePage(bool) override { Calls.push_back("OpenWelcomePage"); }
    void UninstallOtherEdition(const std::string&) override {}
    void SetUpErrorReporting() override {}
    bool IsShdocvwVersion5OrLater() override { return true; }
    void ReleaseApplicationObjects() override {}

    std::vector<TSetupPageClass> Pages() const
    {
        const TInstallerPageClasses& p = pages_;
        return {p.InstallWelcome,        p.InstallLicense,        p.InstallFolder,
                p.InstallProgress,       p.InstallFinished,       p.InstallFileRegistration,
                p.InstallError,          p.UninstallMVR1Error,    p.UninstallProgress,
                p.SetupInstallType,      p.SetupIndexingSettings, p.SetupInitialOperations,
                p.SetupFoldersSettings,  p.SetupEmailsSettings,   p.SetupIntegrationSettings,
                p.SetupApplicationSetup, p.SetupFinished};
    }

    std::vector<std::string> Wizards;
    std::vector<std::string> Calls;
    bool Finished = true;
    bool JobsSucceed = true;
    HRESULT PrepareResult = S_OK;

private:
    TInstallerPageClasses pages_;
};

class Flows : public TaskRun {
protected:
    void SetUp() override
    {
        TaskRun::SetUp();
        SetInstallerServices(&services_);
        SetInstallerErrorLevel(0);
        StartInstall();
    }
    void TearDown() override
    {
        SetInstallerServices(nullptr);
        SetInstallerErrorLevel(0);
        TaskRun::TearDown();
    }
    TRecordingServices services_;
};

TEST_F(Flows, TheWizardsGetTheirPagesInOrder)
{
    services_.Finished = false;
    EXPECT_FALSE(ShowInstallWizard());
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_FALSE(ShowRegisterFilesWizard());
    ShowInstallErrorWizard();
    ASSERT_EQ(services_.Wizards.size(), 3u);
    EXPECT_EQ(services_.Wizards[0], "1+ 2+ 3+ 4+ 5+ 10- 11- 12- 13- 14- 15- 16- 17- 7- 8- ");
    EXPECT_EQ(services_.Wizards[1], "6+ 10- 11- 12- 13- 14- 15- 16- 17- 7- ");
    EXPECT_EQ(services_.Wizards[2], "7+ (no confirmation)");

    // The setup wizard of a user who ran the application before: no install type, no initial
    // operations.
    InstallerAppConfig().UserConfig().SetLastVersionRun(5);
    services_.Finished = true;
    EXPECT_TRUE(ShowSetupWizard());
    EXPECT_EQ(services_.Wizards.back(), "10- 11+ 12- 13+ 14+ 15+ 16+ 17+ 7- ");
    EXPECT_TRUE(InstallerInformation().Choices.KeepCurrentConfiguration);
}

// The removal goes on (here to its first question, answered no) on a folder holding this
// product's marker, with the folder's own uninstaller however the command line names it; the run
// then knows that uninstaller by the installation's name for it.
TEST_F(Flows, TheInteractiveRemovalAnsweredNoRemovesNothing)
{
    InstallerAppConfig().GlobalConfig().SetRootFolder(app_);
    WriteFileBytes(app_ + "uninst.ini", "[Package]\r\nProduct=nx" + brandingId_ + "\r\n");
    WriteFileBytes(app_ + "uninst.exe", "MZ");
    const std::string folderName = rt::ExtractFileName(rt::ExcludeTrailingBackslash(app_));
    for (const std::string& uninstaller :
         {app_ + "uninst.exe", rt::UpperCase(app_) + "UNINST.EXE",
          app_ + "..\\" + folderName + "\\uninst.exe"}) {
        SCOPED_TRACE(uninstaller);
        SetInstallerErrorLevel(0);
        InstallerInformation().SetInstallerPath(uninstaller);
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrNo);
        UninstallApplication();
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_TRUE(LogHas("User canceled removal process."));
        EXPECT_FALSE(LogHas("holds no installation"));
        EXPECT_FALSE(LogHas("not the installation's own"));
        EXPECT_EQ(InstallerInformation().InstallerPath(), app_ + "uninst.exe");
        EXPECT_TRUE(services_.Wizards.empty());
        EXPECT_TRUE(rt::FileExists(app_ + "uninst.exe"));
    }
}

TEST_F(Flows, RefusedRunsSetTheirCodesAndLevels)
{
    TInstallerInformation& run = InstallerInformation();
    run.SetSilent(true);
    run.SetInstallerPath(folder_ + "\\missing.exe");
    UninstallApplication();
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(run.ErrorCode(), kErrorUninstallerPathMissing);
    EXPECT_TRUE(LogHas("Removal failed. Invalid installer path: " + folder_ + "\\missing.exe"));

    // A recorded folder that is no installation of this product, whatever uninstaller runs: no
    // package marker (the package refuses such a folder too), or another product's marker, or
    // one naming none. Then this product's installation with an uninstaller that is not its own
    // uninst.exe: a program elsewhere, another program of the folder, a copy of it elsewhere.
    InstallerAppConfig().GlobalConfig().SetRootFolder(app_);
    WriteFileBytes(app_ + "uninst.exe", "MZ");
    WriteFileBytes(app_ + "notes.exe", "MZ");
    WriteFileBytes(folder_ + "\\uninst.exe", "MZ");
    const std::string ours = "[Package]\r\nProduct=nx" + brandingId_ + "\r\n";
    const std::string folderLine =
        "Removal failed. The installation folder holds no installation of this product: " + app_;
    const std::string uninstallerLine =
        "Removal failed. The uninstaller is not the installation's own uninst.exe: ";
    struct TCase {
        const char* name;
        std::string marker; // none when empty
        std::string uninstaller;
        bool folderRefused;
    };
    const TCase cases[] = {
        {"no marker, an uninstaller elsewhere", "", HelperPath(), true},
        {"no marker, another program of the folder", "", app_ + "notes.exe", true},
        {"no marker, the folder's own uninstaller", "", app_ + "uninst.exe", true},
        {"another product's marker", "[Package]\r\nProduct=Nexora\r\n", HelperPath(), true},
        {"another product's marker, the folder's uninstaller", "[Package]\r\nProduct=Nexora\r\n",
         app_ + "uninst.exe", true},
        {"a marker naming no product", "[Package]\r\nProduct=\r\n", app_ + "uninst.exe", true},
        {"an uninstaller elsewhere", ours, HelperPath(), false},
        {"another program of the folder", ours, app_ + "notes.exe", false},
        {"an uninst.exe elsewhere", ours, folder_ + "\\uninst.exe", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA((app_ + "uninst.ini").c_str());
        if (!c.marker.empty())
            WriteFileBytes(app_ + "uninst.ini", c.marker);
        const std::string line = c.folderRefused ? folderLine : uninstallerLine + c.uninstaller;
        const auto refusals = [&line] {
            const std::vector<std::string> lines = InstallerInformation().PendingLogLines();
            return std::count_if(lines.begin(), lines.end(), [&line](const std::string& logged) {
                return logged.find(line) != std::string::npos;
            });
        };
        const auto before = refusals();
        SetInstallerErrorLevel(0);
        run.SetErrorCode(0);
        run.SetInstallerPath(c.uninstaller);
        UninstallApplication();
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        EXPECT_EQ(run.ErrorCode(),
                  c.folderRefused ? kErrorUninstallRootInvalid : kErrorUninstallerPathMissing);
        EXPECT_EQ(refusals(), before + 1);
        EXPECT_EQ(run.InstallerPath(), c.uninstaller);
        EXPECT_TRUE(rt::FileExists(app_ + "uninst.exe"));
    }

    // An install whose setup package does not lie beside the running program (this test's):
    // refused before the first change it makes.
    InstallerAppConfig().GlobalConfig().SetMVR1xUninstalled(true);
    SetInstallerErrorLevel(0);
    run.SetErrorCode(0);
    run.SetInstallerPath(HelperPath());
    InstallApplication(ParseInstallerCommandLine("setup.exe /INSTALL /SILENT /SPACEREQUIRED=10"));
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(run.ErrorCode(), kErrorInstallerPathMissing);
    EXPECT_TRUE(LogHas("Installation refused. The setup package does not lie in the installer's "
                       "own folder: " +
                       HelperPath()));
    EXPECT_TRUE(InstallerAppConfig().GlobalConfig().MVR1xUninstalled());

    // An install without the space it needs named, or with text for it.
    for (const char* space : {"", " /SPACEREQUIRED=lots", " /SPACEREQUIRED=12x"}) {
        SetInstallerErrorLevel(0);
        run.SetInstallerPath(HelperPath());
        InstallApplication(
            ParseInstallerCommandLine(std::string("setup.exe /INSTALL /SILENT") + space));
        EXPECT_EQ(GetInstallerErrorLevel(), 1) << space;
    }
    EXPECT_TRUE(LogHas("Invalid required space"));
}

// A failed default configuration (a job answering False, or the application's classes missing)
// ends the run with level 1 and its reason in the log, whichever flow reached it; after the silent
// file registration the startup Run values are removed as well.
TEST_F(Flows, AFailedDefaultConfigurationEndsWithLevelOneAndItsReason)
{
    const std::string runName = Unique("Quillfen Tray ");
    TValues texts = Texts();
    texts["LoadServiceAtStartupRegistryKey_DisplayName"] = runName;
    StartPackage(AppValues(), texts, {{"InstallerCommands.ini", ""}});
    TInstallerInformation& run = InstallerInformation();
    ASSERT_TRUE(run.LoadInstallerCommands());
    run.SetInstallFolder(app_);
    InstallerAppConfig().GlobalConfig().SetRootFolder(app_);
    run.SetSilent(true);
    run.SetSetupState(ssDefaultConfig);
    // Before Vista the silent registration goes on to the setup itself.
    const auto windowsXP = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                          TRunningWindowsVersion{OSVersionWindowsXP, true});
    const std::string missingClass =
        "The application could not be configured: CLSIDFromProgID(Missing.Kernel)";
    struct TCase {
        const char* name;
        TInstallerState state;
        bool classMissing;
        bool runValueRemoved;
    };
    const TCase cases[] = {
        {"setup mode, a failed job", isSetup, false, false},
        {"setup mode, the application's class missing", isSetup, true, false},
        {"silent file registration, a failed job", isRegister, false, true},
        {"silent file registration, the application's class missing", isRegister, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetInstallerErrorLevel(0);
        run.SetInstallerState(c.state);
        services_.JobsSucceed = c.classMissing;
        services_.PrepareResult = c.classMissing ? CO_E_CLASSSTRING : S_OK;
        ASSERT_TRUE(AddTrayLauncher(app_));
        const size_t logged = run.PendingLogLines().size();
        if (c.state == isSetup)
            RunSetup();
        else
            SilentRegisterFiles();
        EXPECT_EQ(GetInstallerErrorLevel(), 1);
        std::string lines;
        const std::vector<std::string> all = run.PendingLogLines();
        for (size_t i = logged; i < all.size(); ++i)
            lines += all[i] + "\n";
        EXPECT_NE(lines.find(c.classMissing ? missingClass : ": Unhandled error"),
                  std::string::npos)
            << lines;
        EXPECT_EQ(ReadText(HKEY_CURRENT_USER, kRunKeyPath, runName) == "<missing>",
                  c.runValueRemoved)
            << lines;
        RemoveTrayLauncher();
    }

    // Configured without a failure, the level stays.
    SetInstallerErrorLevel(0);
    services_.JobsSucceed = true;
    services_.PrepareResult = S_OK;
    run.SetInstallerState(isSetup);
    RunSetup();
    EXPECT_EQ(GetInstallerErrorLevel(), 0);
}

TEST_F(Flows, ASilentRunLogsAMissingVersionCheckProgram)
{
    // No dialog seam answers: a dialog here fails the test.
    StartPackage(AppValues({{"VersionCheckCmdLine", "missing.exe  /versioncheck"}}), Texts());
    InstallerInformation().SetSilent(true);
    InstallerAppConfig().GlobalConfig().SetRootFolder(app_);
    RunVersionCheck();
    EXPECT_TRUE(LogHas("Version check program not found: " + app_ + "missing.exe"));
}

} // namespace

} // namespace flows_test
