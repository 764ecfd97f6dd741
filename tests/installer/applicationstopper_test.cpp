// Stopping what blocks setup: the desktop-search stand-in (its running program, asked to close
// through the stand-in COM server's service class), a stand-in "firefox.exe" process for the
// close-programs dialog, and the progress form, all under the display of the test run.
#include "installer/jobs/applicationstopper.h"

#include "config/appconfig.h"
#include "forms/framework/application.h"
#include "foundation/files/filetools.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerintegration.h"
#include "installer/silentinstaller.h"
#include "installer/uninstallflow.h"
#include "installer/tools/installertools.h"
#include "installerfixture.h"
#include "runtime/com/com.h"
#include "runtime/files/files.h"
#include "runtime/core/seam.h"
#include "setup/integration/integrationcalls.h"
#include "setup/integration/mozilladetect.h"
#include "setup/firstrun/setupservices.h"
#include "tests/setup/setupservicesscope.h"
#include "standins/nexoraapp/contract.h"
#include "tests/forms/dialog_seam.h"
#include "tests/forms/formscript.h"
#include "tests/screenshot.h"
#include "tests/testpaths.h"
#include "ui/controls/dialogcontrols.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/qpxpanels.h"

#include <shlwapi.h>

#include <optional>

namespace applicationstopper_test {

using namespace installertest;

namespace {

// The setup layer's own probes, as the program hands them in; counted, so that a test can see
// that nothing was probed.
class TSetupProbes : public IApplicationStopperProbes {
public:
    bool IsFirefoxRunning() override
    {
        ++Calls;
        return setup::IsFirefoxRunning();
    }
    bool ComServerFileExists(const std::string& ClassID, int Kinds) override
    {
        ++Calls;
        return setup::ComServerFileExists(ClassID, Kinds);
    }
    int Calls = 0;
};

class TComScope {
public:
    TComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~TComScope() { CoUninitialize(); }
};

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

class ApplicationStopper : public InstallerRun {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(
            Wide(std::string(NEXORA_STANDINS_BIN) + "\\NexoraApp.dll"));
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(registration_->Registered());
        InstallerRun::SetUp();
        redirect_.emplace(UniqueTestKey());
        dialogs_.emplace(forms::SetDialogHook, UnexpectedDialogHook());
        SetApplicationStopperProbes(&probes_);
        runningEvent_ = Unique("NexoraRunning");
        callLog_ = folder_ + "\\calls.txt";
        SetEnvironmentVariableA("NEXORAAPP_RUNNINGEVENT", runningEvent_.c_str());
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", callLog_.c_str());
        StartPackage(
            CoreValues({{"NexoraRunningEventName", runningEvent_},
                        {"ServiceClassID", "{9F7F0828-AD91-4C31-A471-BAE17772DDBA}"}}),
            {{"SShortApplicationName", "Nexora"}, {"SLongApplicationName", "Nexora Search"}});
        exe_ = folder_ + "\\NexoraService-" + brandingId_ + ".exe";
    }
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
    void TearDown() override
    {
        if (service_.hProcess) {
            TerminateProcess(service_.hProcess, 0);
            WaitForSingleObject(service_.hProcess, 5000);
            CloseHandle(service_.hProcess);
            CloseHandle(service_.hThread);
        }
        SetEnvironmentVariableA("NEXORAAPP_RUNNINGEVENT", nullptr);
        SetEnvironmentVariableA("NEXORAAPP_CALLLOG", nullptr);
        SetApplicationStopperProbes(nullptr);
        SetInstallerIntegration(nullptr);
        SetFirefoxConnectorInstaller(nullptr);
        SetInstallerErrorLevel(0);
        dialogs_.reset();
        InstallerRun::TearDown();
        redirect_.reset();
    }

    // The application installed in the scratch folder: the stand-in's running program.
    void Install()
    {
        InstallerAppConfig().GlobalConfig().SetRootFolder(folder_ + "\\");
        const std::string program = std::string(NEXORA_STANDINS_BIN) + "\\NexoraAppService.exe";
        ASSERT_TRUE(CopyFileA(program.c_str(), exe_.c_str(), FALSE));
    }
    void StartService()
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        std::string command = "\"" + exe_ + "\"";
        ASSERT_TRUE(CreateProcessA(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, folder_.c_str(), &startup, &service_));
        const DWORD start = GetTickCount();
        while (!InstallerEventExists(runningEvent_) && GetTickCount() - start < 20000)
            Sleep(20);
        ASSERT_TRUE(InstallerEventExists(runningEvent_));
    }

    // An installed Firefox (under this test's registry): its profiles and its program, a copy of
    // the install helper. Its path.
    std::string InstallFirefox()
    {
        const std::string appData = folder_ + "\\AppData";
        WriteFileBytes(appData + "\\Mozilla\\Firefox\\profiles.ini", "[General]\r\n");
        SHSetValueA(HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                    "AppData", REG_SZ, appData.c_str(), static_cast<DWORD>(appData.size() + 1));
        const std::string firefox = folder_ + "\\Firefox\\firefox.exe";
        CreateDirectoryA((folder_ + "\\Firefox").c_str(), nullptr);
        EXPECT_TRUE(CopyFileA(HelperPath().c_str(), firefox.c_str(), FALSE));
        const std::string key = "SOFTWARE\\Mozilla\\Mozilla Firefox";
        SHSetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "CurrentVersion", REG_SZ, "3.0", 4);
        SHSetValueA(HKEY_LOCAL_MACHINE, (key + "\\3.0\\Main").c_str(), "PathToExe", REG_SZ,
                    firefox.c_str(), static_cast<DWORD>(firefox.size() + 1));
        return firefox;
    }
    // The program runs for a minute at most: the probe looks for its name on the whole machine.
    static PROCESS_INFORMATION StartFirefox(const std::string& firefox)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION browser{};
        std::string command = "\"" + firefox + "\" /sleep=60000";
        EXPECT_TRUE(CreateProcessA(firefox.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &browser));
        return browser;
    }
    static int LogCount(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : InstallerInformation().PendingLogLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    static void StopFirefox(PROCESS_INFORMATION& browser)
    {
        if (browser.hProcess == nullptr)
            return;
        TerminateProcess(browser.hProcess, 0);
        WaitForSingleObject(browser.hProcess, 5000);
        CloseHandle(browser.hThread);
        CloseHandle(browser.hProcess);
        browser = {};
    }

    static nexoraapp::TNexoraAppRegistration* registration_;
    TComScope com_;
    std::optional<TRegistryRedirect> redirect_;
    TSetupProbes probes_;
    std::string runningEvent_;
    std::string callLog_;
    std::string exe_;
    PROCESS_INFORMATION service_{};
};

nexoraapp::TNexoraAppRegistration* ApplicationStopper::registration_ = nullptr;

TEST_F(ApplicationStopper, NothingInstalledOrNotRunningNeedsNoStop)
{
    EXPECT_EQ(GetApplicationExecutablePath(), "");
    EXPECT_TRUE(StopRunningApplication());
    EXPECT_EQ(probes_.Calls, 0);

    // Installed, and its file held by something else, but the application does not run.
    Install();
    EXPECT_EQ(GetApplicationExecutablePath(), exe_);
    SetFileAttributesA(exe_.c_str(), FILE_ATTRIBUTE_READONLY);
    auto holder = StartReadyHelper("/lock=\"" + exe_ + "\" /sleep=20000");
    EXPECT_TRUE(IsFileLocked(exe_));
    EXPECT_TRUE(StopRunningApplication());
    EXPECT_EQ(probes_.Calls, 0);
    EXPECT_EQ(GetFileAttributesA(exe_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(ApplicationStopper, SilentStopAsksTheServerAndWaitsForTheProgramToEnd)
{
    Install();
    StartService();
    InstallerInformation().SetSilent(true);
    EXPECT_TRUE(IsApplicationRunning());
    EXPECT_TRUE(StopRunningApplication());
    EXPECT_EQ(WaitForSingleObject(service_.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    GetExitCodeProcess(service_.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    const std::string calls = ReadAll(callLog_);
    EXPECT_NE(calls.find("INexoraService.CloseNexoraService"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Service.Closed"), std::string::npos) << calls;
    EXPECT_FALSE(IsFileLocked(exe_));
    EXPECT_EQ(GetInstallerErrorLevel(), 0);
}

TEST_F(ApplicationStopper, AFailedCloseRequestIsReportedAndStopsTheFlow)
{
    Install();
    StartService();
    // The installed branding's service class is not registered.
    TInstallerInformation& run = InstallerInformation();
    run.SetInstallerState(isInstall);
    run.SetUpgradeFromOlderVersion(true);
    run.Installed.InstalledServicePath = exe_;
    run.Installed.InstalledServiceEventName = runningEvent_;
    run.Installed.InstalledServiceClassID = "{00000000-0000-0000-0000-0000000000AB}";
    TDialogSeam seam;
    seam.Answer(forms::mrOk);
    EXPECT_FALSE(StopRunningApplication());
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Text,
              "Cannot close Nexora.\r\nPlease close the program and try again.");
    EXPECT_EQ(seam.Asked[0].Type, forms::mtError);
    EXPECT_TRUE(LogHas("Call to CloseNexoraService() failed. Cannot stop application."));
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(WaitForSingleObject(service_.hProcess, 0), WAIT_TIMEOUT);
}

TEST_F(ApplicationStopper, StopperFormWaitsForTheFileAndCannotBeClosedMeanwhile)
{
    Install();
    {
        auto holder = StartReadyHelper("/lock=\"" + exe_ + "\" /sleep=60000");
        TFormScript script;
        bool closedEarly = false;
        script.Then([] { return TFormScript::FindForm<TApplicationStopperFrm>() != nullptr; },
                    [&closedEarly] {
                        TApplicationStopperFrm* form =
                            TFormScript::FindForm<TApplicationStopperFrm>();
                        PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
                        closedEarly = !form->CloseQuery();
                    });
        const DWORD start = GetTickCount();
        EXPECT_FALSE(RunStopperDialog(exe_, 1000));
        const DWORD elapsed = GetTickCount() - start;
        EXPECT_TRUE(closedEarly);
        // Two ticks of 500 ms, then the full bar for 750 ms; the file would come free only
        // after a minute.
        EXPECT_GE(elapsed, 1500u);
        EXPECT_LT(elapsed, 30000u) << "the dialog waited for the file";
    }
    // Released: the first tick sees it, long before the dialog's limit.
    const DWORD start = GetTickCount();
    EXPECT_TRUE(RunStopperDialog(exe_, 60000));
    EXPECT_LT(GetTickCount() - start, 30000u);
    EXPECT_TRUE(WaitForFileUnlocked(exe_, 100));
}

TEST_F(ApplicationStopper, InteractiveStopGivesUpWhenTheUserSaysNo)
{
    Install();
    // A running application whose program never lets go of its file.
    const HANDLE running = CreateEventA(nullptr, TRUE, FALSE, runningEvent_.c_str());
    auto holder = StartReadyHelper("/lock=\"" + exe_ + "\" /sleep=60000");
    TDialogSeam seam;
    seam.Answer(forms::mrNo);
    TFormScript script;
    // The stopper form shows after the first two seconds; the test ends its wait early.
    script.Then([] { return TFormScript::FindForm<TApplicationStopperFrm>() != nullptr; },
                [] {
                    TApplicationStopperFrm* form = TFormScript::FindForm<TApplicationStopperFrm>();
                    EXPECT_EQ(form->ClientWidth(), 412);
                    form->ShutdownDelayTimer->SetEnabled(false);
                    form->Close();
                });
    EXPECT_FALSE(StopRunningApplication());
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Text, "Could not close Nexora.\r\nWould you like to try again?");
    EXPECT_TRUE(LogHas("Could not stop application in required delay."));
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_NE(ReadAll(callLog_).find("INexoraService.CloseNexoraService"), std::string::npos);
    CloseHandle(running);
}

// With the toolkit's controls, as the program hands them in at start-up: the close-programs
// dialog's header is the toolkit's header panel showing the application's long name and the
// branding's icon over its shaded band; the stopper form's background is the toolkit's panel.
TEST_F(ApplicationStopper, StoppingDialogsUseTheToolkitsPanels)
{
    ui::TStopperControls toolkit;
    const rt::TScopedSeam<IStopperControls*> controls(SetStopperControls, &toolkit);
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\Branding\\Resources").c_str(), nullptr));
    ASSERT_TRUE(
        CopyFileA((NEXORA_SOURCE_DIR +
                   std::string("\\samples\\branding\\Branding\\Resources\\ApplicationIcon.ico"))
                      .c_str(),
                  (folder_ + "\\Branding\\Resources\\ApplicationIcon.ico").c_str(), FALSE));
    {
        TCloseProcessesFrm form(nullptr);
        auto* header = dynamic_cast<ui::TQPXPanel2004*>(form.ProcessesPanel);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->Caption(), "Nexora Search");
        EXPECT_FALSE(header->Icon().Empty());
        form.Show();
        for (int i = 0; i < 5; ++i)
            forms::Application().ProcessMessages();
        auto shot = CaptureWithChildren(form.Handle(), "installer_close_programs");
        RECT client{};
        GetClientRect(form.Handle(), &client);
        MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT frame{};
        GetWindowRect(form.Handle(), &frame);
        const int x0 = client.left - frame.left, y0 = client.top - frame.top;
        // The band's shade right of the caption, the window colour under the band, and the
        // icon's pixels in its place.
        EXPECT_EQ(PixelAt(*shot, x0 + 340, y0 + 14), forms::ColorToRGB(header->BandColorRight()));
        EXPECT_EQ(PixelAt(*shot, x0 + 340, y0 + 35), forms::ColorToRGB(forms::clWindow));
        bool iconDrawn = false;
        for (int y = y0 + 5; y < y0 + 37 && !iconDrawn; ++y)
            for (int x = x0 + 5; x < x0 + 37 && !iconDrawn; ++x) {
                const forms::TColor pixel = PixelAt(*shot, x, y);
                iconDrawn = pixel != forms::ColorToRGB(header->BandColorLeft()) &&
                            pixel != forms::ColorToRGB(forms::clWindow);
            }
        EXPECT_TRUE(iconDrawn);
        // The description shows both its lines, between the header and the list.
        const forms::TRect text = form.DescriptionLbl->BoundsRect();
        EXPECT_GE(text.top, header->Top() + header->Height());
        EXPECT_LE(text.bottom, form.ProcessesList->Top());
        const TTextInCapture shown =
            TextInCapture(*shot, {x0, y0}, *form.DescriptionLbl, form.Color());
        EXPECT_GT(shown.painted, 200);
        EXPECT_EQ(shown.missing, 0);
    }
    TApplicationStopperFrm stopper(nullptr, exe_, 1000);
    EXPECT_NE(dynamic_cast<ui::TQPXPanel*>(stopper.BackgroundPanel), nullptr);
    EXPECT_EQ(stopper.DescriptionLbl->Parent(), stopper.BackgroundPanel);
}

// With the setup layer's probes, as the program hands them in at start-up.
TEST_F(ApplicationStopper, CloseProgramsDialogListsFirefoxUntilItIsClosed)
{
    const TSetupServicesScope services;
    EXPECT_FALSE(AskCloseBlockingPrograms());
    const std::string firefox = InstallFirefox();
    EXPECT_FALSE(AskCloseBlockingPrograms());
    PROCESS_INFORMATION browser = StartFirefox(firefox);
    ASSERT_NE(browser.hProcess, nullptr);

    // Cancel with Firefox still running.
    {
        TFormScript script;
        script.Then([] { return TFormScript::FindForm<TCloseProcessesFrm>() != nullptr; },
                    [] {
                        TCloseProcessesFrm* form = TFormScript::FindForm<TCloseProcessesFrm>();
                        EXPECT_EQ(form->ProcessesList->Count(), 1);
                        EXPECT_EQ(form->ProcessesList->Items().Strings(0), "Firefox");
                        EXPECT_EQ(form->ClientWidth(), 365);
                        TFormScript::Click(form->CancelBtn);
                    });
        EXPECT_TRUE(AskCloseBlockingPrograms());
    }
    // "Try Again" while it runs keeps the dialog; after Firefox was closed it ends with OK.
    {
        TFormScript script;
        script.Then(
            [] { return TFormScript::FindForm<TCloseProcessesFrm>() != nullptr; },
            [] { TFormScript::Click(TFormScript::FindForm<TCloseProcessesFrm>()->TryAgainBtn); });
        script.Then([&browser] {
            EXPECT_NE(TFormScript::FindForm<TCloseProcessesFrm>(), nullptr);
            StopFirefox(browser);
            TFormScript::Click(TFormScript::FindForm<TCloseProcessesFrm>()->TryAgainBtn);
        });
        EXPECT_FALSE(AskCloseBlockingPrograms());
    }
    StopFirefox(browser);
}

// Nobody answers a silent run: with Firefox running, the silent install and the silent removal
// end at once, with no window, naming the program in the log, at error level 1.
TEST_F(ApplicationStopper, SilentRunsWithFirefoxRunningFailWithoutAWindow)
{
    setup::InstallSetupServices();
    PROCESS_INFORMATION browser = StartFirefox(InstallFirefox());
    ASSERT_NE(browser.hProcess, nullptr);
    InstallerInformation().SetSilent(true);
    const std::string target = folder_ + "\\Target";
    // A window that comes anyway is counted and cancelled, so that the test ends.
    int windows = 0;
    TFormScript script;
    auto cancelWindows = [&] {
        script.Then([] { return TFormScript::FindForm<TCloseProcessesFrm>() != nullptr; },
                    [&windows] {
                        ++windows;
                        TFormScript::Click(TFormScript::FindForm<TCloseProcessesFrm>()->CancelBtn);
                    });
    };

    cancelWindows();
    SilentInstall(ParseInstallerCommandLine("setup.exe /INSTALL /SILENT \"/INSTALLFOLDER=" +
                                            target + "\""));
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(LogCount("Setup cannot continue while this program runs: Firefox"), 1);
    EXPECT_EQ(LogCount("User cancelled uninstall process."), 1);
    EXPECT_FALSE(rt::DirectoryExists(target));

    SetInstallerErrorLevel(0);
    if (script.Finished())
        cancelWindows();
    SilentUninstall();
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_EQ(LogCount("Setup cannot continue while this program runs: Firefox"), 2);
    EXPECT_EQ(LogCount("User cancelled uninstall process."), 2);
    StopFirefox(browser);
}

} // namespace

}  // namespace applicationstopper_test
