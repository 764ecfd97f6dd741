#include "installer/silentinstaller.h"

#include "config/appconfig.h"
#include "foundation/system/sysinfo.h"
#include "installer/base/folderchecks.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/jobs/installjobs.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/setupflow.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <objbase.h>

namespace {

// After a silent install or registration that needs no restart.
void FollowSilentRun()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.ElevatedPrivileges)
        return;
    if (IsWindowsVersionAtLeast(OSVersionWindowsVista))
        SetInstallerErrorLevel(2);
    else if (InstallerAppConfig().UserConfig().AppConfigured())
        PrepareStartServiceAtEnd();
    else
        RunSetupByState();
}

// COM for the thread that runs a job list, uninitialised again when this initialised it.
class TThreadCom {
public:
    TThreadCom() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TThreadCom()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    TThreadCom(const TThreadCom&) = delete;
    TThreadCom& operator=(const TThreadCom&) = delete;

private:
    HRESULT result_;
};

// Sorted, then in order while Running stays set; a job answering False raises.
void RunJobs(TSetupBatchJobList& List, const bool& Running)
{
    const TThreadCom com;
    List.Sort();
    for (int i = 0; i < List.GetCount() && Running; ++i)
        if (!List.GetJob(i)->Execute())
            throw EInstallerError("Unhandled error");
}

bool IsFixedDrive(const std::string& Folder)
{
    const std::string drive = rt::ExtractFileDrive(Folder);
    return !drive.empty() && GetDriveTypeA((drive + "\\").c_str()) == DRIVE_FIXED;
}

} // namespace

void RunJobListSilently(TSetupBatchJobList& List)
{
    RunJobs(List, true);
}

void SilentInstall(const TInstallerCommandLine& Command)
{
    TInstallerInformation& run = InstallerInformation();
    std::string folder;
    if (run.UpgradeFromOlderVersion())
        folder = run.InstallFolder();
    else
        folder = Command.InstallFolder;
    if (folder.empty())
        folder = GetDefaultInstallFolder();

    auto fail = [] { SetInstallerErrorLevel(1); };
    // Before anything is made or written for the folder: the probes below write there. What it
    // finds is what the copy holds to.
    TFolderFound found;
    const std::string refusal = InstallationFolderRefusal(folder, &found);
    if (!refusal.empty()) {
        installer::Log(refusal);
        return fail();
    }
    if (IsFixedDrive(folder) && rt::DirectoryExists(rt::ExcludeTrailingBackslash(folder)) &&
        !CanWriteToFolder(folder)) {
        installer::Log(
            rt::Format("Cannot install. User does not have access rights to: %s", {folder}));
        return fail();
    }
    folder = rt::IncludeTrailingBackslash(folder);
    std::string trialRefusal;
    if (!CanCreateFolder(folder, found, &trialRefusal)) {
        installer::Log(trialRefusal.empty()
                           ? rt::Format("Invalid installation folder: %s", {folder})
                           : trialRefusal);
        return fail();
    }
    if (!run.UpgradeFromOlderVersion() &&
        (!CheckFolderFreeOfLegacyProduct(folder) || !CheckFolderFreeOfOtherBranding(folder))) {
        SetInstallerErrorLevel(1);
        return;
    }
    const std::string drive = rt::ExtractFileDrive(folder);
    if (!HasEnoughDiskSpace(drive)) {
        installer::Log(rt::Format("Not enough disk space on %s", {drive}));
        return fail();
    }
    // Nobody is there to close them: the run ends as if the user had cancelled.
    if (BlockingProgramsRunSilently()) {
        installer::Log("User cancelled uninstall process.");
        return fail();
    }
    run.SetInstallFolder(folder, found);
    if (!SilentInstallFiles())
        return;
    try {
        FollowSilentRun();
    } catch (const EInstallerError& error) {
        LogDefaultConfigurationFailure(error);
    }
}

bool SilentInstallFiles()
{
    TInstallerInformation& run = InstallerInformation();
    try {
        TSilentInstallTask task;
        task.Install(MakeInstallPlan(run));
        return !task.RestartRequired;
    } catch (const EInstallerError& error) {
        SetInstallerErrorLevel(1);
        installer::Log(error.Message());
        RemoveStartupEntries();
        return false;
    }
}

void SilentRegisterFiles()
{
    try {
        ExecuteRegisterFiles(InstallerInformation().InstallFolder(), {});
        FollowSilentRun();
    } catch (const EInstallerError& error) {
        SetInstallerErrorLevel(1);
        installer::Log(error.Message());
        RemoveStartupEntries();
    }
}

void TSilentInstallTask::Install(const TInstallPlan& Plan)
{
    auto failed = [this] {
        CancelAll();
        throw EInstallerError("Silent installation failed.");
    };
    BuildInstallJobs(
        Jobs, Plan, failed, failed,
        [this] {
            RestartRequired = false;
            installer::Log("Silent install successful.");
        },
        [this] {
            RestartRequired = true;
            SetInstallerErrorLevel(3);
            installer::Log("Silent install successful.");
        });
    Run();
}

void TSilentInstallTask::Uninstall(const TInstallPlan& Plan)
{
    BuildUninstallJobs(
        Jobs, Plan,
        [this] {
            CancelAll();
            SendUpgradeProgress(1, 1);
            throw EInstallerError("Silent removal failed.");
        },
        [] { installer::Log("Silent removal successful."); });
    Run();
}

void TSilentInstallTask::FinishUninstall(const std::string& UninstallerPath,
                                         const std::string& Folder)
{
    CleanUpUninstaller(UninstallerPath, Folder);
}

void TSilentInstallTask::CancelAll()
{
    for (int i = 0; i < Jobs.GetCount(); ++i)
        Jobs.GetJob(i)->Cancel();
    Running = false;
}

void TSilentInstallTask::Run()
{
    RunJobs(Jobs, Running);
}
