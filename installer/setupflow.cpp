#include "installer/setupflow.h"

#include "config/appconfig.h"
#include "config/gpostorage.h"
#include "foundation/system/sysinfo.h"
#include "installer/applicationstopper.h"
#include "installer/brandingdocumentation.h"
#include "installer/installercommontools.h"
#include "installer/installerenvironment.h"
#include "installer/installerlog.h"
#include "installer/installerservices.h"
#include "installer/installertools.h"
#include "installer/installflows.h"
#include "installer/installjobs.h"
#include "installer/installchecks.h"
#include "installer/mvr1xbrandings.h"
#include "installer/uninstalltasks.h"
#include "runtime/files.h"
#include "runtime/sysutils.h"

#include <objbase.h>

namespace {

bool AppConfigured()
{
    return InstallerAppConfig().UserConfig().AppConfigured();
}

// After a silent install or registration that needs no restart.
void FollowSilentRun()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.ElevatedPrivileges)
        return;
    if (IsWindowsVersionAtLeast(OSVersionWindowsVista))
        SetInstallerErrorLevel(2);
    else if (AppConfigured())
        PrepareStartServiceAtEnd();
    else
        RunSetupByState();
}

// Configured, and the service is to start with Windows.
bool StartAtEndAllowed()
{
    return AppConfigured() && InstallerAppConfig().GPOEnabledUserConfig().LoadServiceAtStartup();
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

void ShowInstallErrorWizard()
{
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr || services->PageClasses().InstallError == nullptr)
        return;
    TSetupManager manager;
    AddWizardPage(manager, services->PageClasses().InstallError, true);
    services->ShowWizard(manager, true);
}

void RunSetup()
{
    TInstallerInformation& run = InstallerInformation();
    TAppConfig& config = InstallerAppConfig();
    TQPXCachedGPOConfigStorage* policy = config.UserPolicyStorage();
    if (run.InstallerState() == isSetup && policy != nullptr &&
        policy->IsPolicyValue("GPOSilentDefaultConfig") &&
        config.GPOEnabledUserConfig().GPOSilentDefaultConfig())
        Log("Setup is set to silent default configuration by Group Policies Objects.");
    const std::string root = config.GlobalConfig().RootFolder();
    if (root.empty() || !rt::DirectoryExists(rt::ExcludeTrailingBackslash(root))) {
        Log(rt::Format("Cannot start setup. Invalid installation folder: %s",
                       {NameOr(root, "no installation found")}));
        SetInstallerErrorLevel(1);
        run.SetErrorCode(kErrorSetupRootInvalid);
        if (!run.Silent())
            ShowInstallErrorWizard();
        return;
    }
    run.SetInstallFolder(rt::IncludeTrailingBackslash(root));
    if (rt::FileExists(run.InstallFolder() + kStartupLockFileName)) {
        Log("Cannot start setup. System must be restarted to complete the installation.");
        return;
    }
    if (rt::FileExists(run.InstallFolder() + kRegisterLockFileName) &&
        run.InstallerState() != isRegister) {
        Log("Cannot start setup. Application files must be registered before allowing "
            "application to run.");
        return;
    }
    if (!run.Silent()) {
        ShowSetupWizard();
        return;
    }
    switch (run.SetupState()) {
    case ssShowSetup:
        ShowSetupWizard();
        break;
    case ssDefaultConfig:
        SilentDefaultConfiguration();
        break;
    case ssNoSetup:
        break;
    }
}

bool ShowSetupWizard()
{
    Log("Starting application setup.");
    const bool configured = AppConfigured();
    if (!configured)
        DetectExistingUserConfig();
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr) {
        Log("No setup wizard: the setup cannot be shown.");
        SetInstallerErrorLevel(1);
        return false;
    }
    const TInstallerPageClasses& p = services->PageClasses();
    const bool existing = InstallerInformation().Choices.ExistingUserConfig;
    TSetupManager manager;
    auto add = [&manager](TSetupPageClass page, bool enabled) {
        if (page != nullptr)
            AddWizardPage(manager, page, enabled);
    };
    if (!configured) {
        add(p.SetupInstallType, !existing);
        add(p.SetupIndexingSettings, true);
        add(p.SetupInitialOperations, !existing);
        add(p.SetupFoldersSettings, true);
        add(p.SetupEmailsSettings, true);
        add(p.SetupIntegrationSettings, true);
        add(p.SetupApplicationSetup, true);
    }
    add(p.SetupFinished, true);
    add(p.InstallError, false);
    return services->ShowWizard(manager, false);
}

void RunSetupByState()
{
    switch (InstallerInformation().SetupState()) {
    case ssShowSetup:
        RunSetup();
        break;
    case ssDefaultConfig:
        SilentDefaultConfiguration();
        break;
    case ssNoSetup:
        break;
    }
}

void SilentDefaultConfiguration()
{
    TInstallerInformation& run = InstallerInformation();
    // A failed job is logged and fails the run here, whichever flow came here: the first design
    // let it reach the program's handler with the error level left at 0.
    try {
        IInstallerServices* services = GetInstallerServices();
        if (services == nullptr)
            throw EInstallerError("No setup services: the default configuration cannot run.");
        services->PrepareSetupOptions();
        CheckImportMVR1Profile();
        TSetupBatchJobList jobs;
        services->BuildFirstTimeSetupJobList(jobs);
        RunJobListSilently(jobs);
    } catch (const EInstallerError& error) {
        Log(error.Message());
        SetInstallerErrorLevel(1);
        return;
    }
    if (run.InstallerState() == isSetup && run.SetupState() == ssDefaultConfig)
        PrepareStartApplicationAtEnd();
    else
        PrepareStartServiceAtEnd();
}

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
    if (IsFixedDrive(folder) && rt::DirectoryExists(rt::ExcludeTrailingBackslash(folder)) &&
        !CanWriteToFolder(folder)) {
        Log(rt::Format("Cannot install. User does not have access rights to: %s", {folder}));
        return fail();
    }
    folder = rt::IncludeTrailingBackslash(folder);
    if (!CanCreateFolder(folder)) {
        Log(rt::Format("Invalid installation folder: %s", {folder}));
        return fail();
    }
    if (!run.UpgradeFromOlderVersion() &&
        (!CheckFolderFreeOfLegacyProduct(folder) || !CheckFolderFreeOfOtherBranding(folder))) {
        SetInstallerErrorLevel(1);
        return;
    }
    const std::string drive = rt::ExtractFileDrive(folder);
    if (!HasEnoughDiskSpace(drive)) {
        Log(rt::Format("Not enough disk space on %s", {drive}));
        return fail();
    }
    if (AskCloseBlockingPrograms()) {
        Log("User cancelled uninstall process.");
        return fail();
    }
    run.SetInstallFolder(folder);
    if (SilentInstallFiles())
        FollowSilentRun();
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
        Log(error.Message());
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
        Log(error.Message());
        RemoveStartupEntries();
    }
}

void PrepareStartServiceAtEnd()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.StartServiceAtEnd = run.Choices.ReportInstall = StartAtEndAllowed();
}

void PrepareStartApplicationAtEnd()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.StartApplicationAtEnd = run.Choices.ReportInstall = StartAtEndAllowed();
}

void CheckImportMVR1Profile()
{
    TInstallerInformation& run = InstallerInformation();
    if (!run.ImportMVR1Profile)
        return;
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    run.Choices.ImportMVR1ProfileAllowed = IsPreviousVersionConfigured(
        global.LegacyRegistryKey(), global.LegacyLastVersionInstalled());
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
            Log("Silent install successful.");
        },
        [this] {
            RestartRequired = true;
            SetInstallerErrorLevel(3);
            Log("Silent install successful.");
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
        [] { Log("Silent removal successful."); });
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
