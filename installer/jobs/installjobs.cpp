#include "installer/jobs/installjobs.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "installer/base/filerenamehelper.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "installer/tools/installationfolder.h"
#include "installer/jobs/installtasks.h"
#include "installer/legacy/mvr1xappconfig.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/legacy/mvr1xuninstaller.h"
#include "installer/tools/nsisinstaller.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/core/handles.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The install package's error code for a folder whose deepest file would not fit a path.
constexpr int kPackageFolderTooLong = 3;

void Call(const TJobCallback& callback)
{
    if (callback)
        callback();
}

// A callback raised while the runner reported from its window procedure, where no exception may
// pass: kept, the wait ends (the runner's end kills the package) and it is raised again then.
class TDeferredRaise {
public:
    template <typename F> void Guard(F&& call)
    {
        if (error_)
            return;
        try {
            call();
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    bool Raised() const { return error_ != nullptr; }
    void Rethrow() const
    {
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    std::exception_ptr error_;
};

// The package's window and watchdog need this thread's messages while it runs. Each round waits
// at most 50 ms and ends as soon as a message arrives: the package's reports are sent, so it
// stands still until they are dispatched. The removals that stop with the process also wake at
// its end.
void WaitForPackage(TNSISInstaller& runner, bool untilProcessEnds, const TDeferredRaise& raise)
{
    // A process that ended with code 259 (STILL_ACTIVE) still counts as running: once its handle
    // has been seen signalled, it is polled instead of waited for.
    bool ended = false;
    while (runner.Running() && !raise.Raised()) {
        if (untilProcessEnds && !runner.IsProcessRunning())
            break;
        const HANDLE process = untilProcessEnds && !ended ? runner.ProcessHandle() : nullptr;
        ended = WaitAndDispatchThreadMessages(50, process) || ended;
    }
}

// Outcomes of a package run, acted on after the wait: the runner reports them from its window
// procedure, where a raising callback must not go.
struct TOutcome {
    bool Failed = false;
    bool Succeeded = false;
};

std::string BrandingID()
{
    return InstallerBranding().ApplicationCore()->BrandingID();
}

// Takes the group event back when the legacy removal ends, however it ends.
class TGroupEventGuard {
public:
    TGroupEventGuard() { ReleaseBrandGroupEvent(); }
    ~TGroupEventGuard() { TakeBrandGroupEvent(BrandingID()); }
    TGroupEventGuard(const TGroupEventGuard&) = delete;
    TGroupEventGuard& operator=(const TGroupEventGuard&) = delete;
};

// The older installer writes to the same log file while it runs.
class TLogPause {
public:
    TLogPause() { InstallerInformation().CloseLog(); }
    ~TLogPause() { InstallerInformation().RestartLog(); }
    TLogPause(const TLogPause&) = delete;
    TLogPause& operator=(const TLogPause&) = delete;
};

// When a file or folder last changed (its content, size, times or entries); nullopt when absent.
// The change time moves even where a package sets a file's write time back to the one it stored.
std::optional<std::pair<LONGLONG, LONGLONG>> ChangeStamp(const std::string& Path)
{
    const rt::TKernelHandle file(CreateFileA(
        Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_BASIC_INFO info = {};
    if (!file || !GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &info, sizeof(info)))
        return std::nullopt;
    return std::make_pair(info.ChangeTime.QuadPart, info.LastWriteTime.QuadPart);
}

// The operations put off to the next restart that name something in the installation folder,
// noted before the package writes: after it, those naming the folder itself or what the package
// wrote are the package's own (an earlier removal's put-off deletions would take the new files),
// the others belong to other programs sharing the folder and stay.
class TPendingOperationsOfTheCopy {
public:
    explicit TPendingOperationsOfTheCopy(const std::string& Folder)
        : folder_(rt::ExcludeTrailingPathDelimiter(Folder))
    {
        if (folder_.empty())
            return;
        for (const std::string& name : PendingOperationNamesBelow(folder_))
            before_.emplace_back(name, ChangeStamp(name));
    }

    void ClearThePackagesOwn() const
    {
        std::vector<std::string> own;
        for (const auto& [name, stamp] : before_) {
            const auto now = ChangeStamp(name);
            if (rt::SameText(rt::ExcludeTrailingPathDelimiter(name), folder_) ||
                (now && now != stamp))
                own.push_back(name);
        }
        ClearPendingOperationsNaming(own);
    }

private:
    std::string folder_;
    std::vector<std::pair<std::string, std::optional<std::pair<LONGLONG, LONGLONG>>>> before_;
};

} // namespace

void TInstallBatchJob::GetDescription(uint8_t, std::string& Text)
{
    Text = description_;
}

bool TUninstallMVR1xTasks::Execute()
{
    TInstallerInformation& info = InstallerInformation();
    StoreLegacyKeyInfo();
    const TGroupEventGuard groupEvent;
    const std::string package = plan_.PackagePath;
    if (!rt::FileExists(package)) {
        installer::Log(rt::Format("Legacy application uninstaller file not found: %s", {package}));
        return true;
    }
    TOutcome outcome;
    TDeferredRaise raise;
    {
        TNSISMVR1xUninstaller runner;
        runner.PackagePath = package;
        runner.DestinationFolder = rt::ExtractFileDir(package);
        runner.TerminateOnFree = true;
        runner.OnUninstallFailed = [&] { outcome.Failed = true; };
        runner.OnUninstallSucceeded = [&] { outcome.Succeeded = true; };
        runner.OnUninstallProgress = [&, this](int percent) {
            raise.Guard([&] { ReportProgress(percent); });
        };
        runner.OnError = [&info](int code) {
            installer::Log(FormatLegacyRemovalError(info.LegacyBrandingInformationCopy(), code));
            info.SetLegacyUninstallerErrorCode(code);
        };
        if (runner.Run(BrandingID(), false, true)) {
            installer::Log(
                rt::Format("Starting removal of legacy application. Branding: %s", {BrandingID()}));
            WaitForPackage(runner, true, raise);
        } else {
            installer::Log(rt::Format("Could not start legacy application uninstaller: %s",
                                      {runner.DestinationFolder}));
        }
    }
    raise.Rethrow();
    if (outcome.Succeeded) {
        DeleteLegacyRegistryKeys();
        RemoveLegacyExplorerBar();
        InstallerAppConfig().GlobalConfig().SetMVR1xUninstalled(true);
        installer::Log("Legacy application removal succeeded.");
    } else if (outcome.Failed) {
        Call(OnFailed);
        installer::Log(
            rt::Format("An error occurred during legacy application removal. Error code %d",
                       {info.LegacyUninstallerErrorCode()}));
    }
    return true;
}

bool TInstallDoPreInstallTasks::Execute()
{
    if (!PreInstallTasks(plan_))
        Call(OnFailed);
    return true;
}

bool TRemovePreviousVersionTasks::Execute()
{
    const std::string path = rt::IncludeTrailingPathDelimiter(plan_.InstallFolder) + "uninst.exe";
    if (!rt::FileExists(path)) {
        installer::Log(rt::Format("Uninstaller file not found: %s", {path}));
        return true;
    }
    bool started = false;
    TDeferredRaise raise;
    {
        TUpgradeUninstaller runner;
        runner.PackagePath = path;
        runner.DestinationFolder = rt::ExtractFileDir(path);
        runner.TerminateOnFree = true;
        runner.OnUninstallFailed = [] {
            installer::Log("An error occurred during application pre-upgrade removal.");
        };
        runner.OnUninstallSucceeded = [] {
            installer::Log("Application pre-upgrade removal succeeded.");
        };
        runner.OnUninstallProgress = [&, this](int percent) {
            raise.Guard([&] { ReportProgress(percent); });
        };
        installer::Log("Removal of previous version started");
        const TLogPause pause;
        started = runner.Run();
        if (started)
            WaitForPackage(runner, true, raise);
    }
    raise.Rethrow();
    if (started)
        installer::Log("Removal of previous version finished");
    else
        installer::Log(rt::Format("Pre-upgrade removal failed in installation folder: %s",
                                  {plan_.InstallFolder}));
    return true;
}

TInstallCopyFilesTasks::TInstallCopyFilesTasks(const TInstallPlan& Plan)
    : TInstallBatchJob("Copying application files...", Plan),
      installationFound_(!Plan.InstallFolder.empty() &&
                         IsInstallationOfThisProduct(Plan.InstallFolder))
{
}

bool TInstallCopyFilesTasks::Execute()
{
    // A fresh install that fails takes the package's files away again; an installed version in
    // the folder is never touched.
    const bool freshFolder =
        !plan_.UpgradeFromOlderVersion && IsFolderFreeForPackage(plan_.InstallFolder);
    // A removal may have put files of this folder off to the next restart (a program held them):
    // that restart must not take the files written now.
    const TPendingOperationsOfTheCopy pending(plan_.InstallFolder);
    // The folder is made (or an installation found there protected) before the package writes:
    // what elevated runs later start, load and read there must be for administrators alone.
    TInstallationFolder target;
    if (!plan_.InstallFolder.empty() &&
        !target.Prepare(plan_.InstallFolder, installationFound_, plan_.InstallFolderFound)) {
        target.TakeBack();
        installer::Log("Application file copy failed.");
        Call(OnFailed);
        return true;
    }
    // Made or protected now: the log goes there, from the run's first line on.
    if (!plan_.InstallFolder.empty())
        InstallerInformation().LogIntoInstallationFolder(plan_.InstallFolder);
    TOutcome outcome;
    TDeferredRaise raise;
    {
        TNSISInstaller runner;
        runner.PackagePath = plan_.PackagePath;
        runner.DestinationFolder = plan_.InstallFolder;
        runner.TerminateOnFree = true;
        runner.OnInstallFailed = [&] {
            installer::Log("Application file copy failed.");
            outcome.Failed = true;
        };
        runner.OnInstallSucceeded = [] { installer::Log("Application file copy successful."); };
        runner.OnInstallProgress = [&, this](int percent) {
            raise.Guard([&] { ReportProgress(percent); });
        };
        // The package refused the folder before writing anything: its deepest file would not fit
        // a path of MAX_PATH.
        runner.OnError = [this](int code) {
            if (code == kPackageFolderTooLong)
                installer::Log(rt::Format(
                    "The installation folder is too long for the application's files: %s",
                    {plan_.InstallFolder}));
        };
        if (runner.RunInstall()) {
            installer::Log("File copy started");
            WaitForPackage(runner, false, raise);
        }
    }
    pending.ClearThePackagesOwn();
    raise.Rethrow();
    if (outcome.Failed && freshFolder && !plan_.InstallFolder.empty()) {
        installer::Log(rt::Format("Removing the files of the failed installation from: %s",
                                  {plan_.InstallFolder}));
        RemovePackageLeftovers(plan_.InstallFolder);
    }
    if (outcome.Failed) {
        // A folder this install made goes again, its log too (which is kept beside the program).
        target.TakeBack();
        Call(OnFailed);
    }
    return true;
}

bool TInstallDoPostInstallTasks::Execute()
{
    TInstallerInformation& info = InstallerInformation();
    const std::string folder = rt::IncludeTrailingPathDelimiter(plan_.InstallFolder);
    try {
        if (!PostInstallTasks(plan_))
            throw EInstallerError("The post-install tasks failed");
        if (rt::FileExists(folder + kStartupLockFileName)) {
            if (!rt::FileExists(folder + kRegisterLockFileName))
                CreateLockFile(folder + kRegisterLockFileName);
            RegisterFilesAfterRestart(plan_.InstallFolder);
            Call(OnRestartRequired);
            info.SetFilesReplacedAtRestart(true);
        } else {
            ExecuteRegisterFiles(plan_.InstallFolder,
                                 [this](int percent) { ReportProgress(percent); });
            Call(OnCompleted);
        }
    } catch (const EInstallerError&) {
        Call(OnFailed);
    }
    return true;
}

bool TInstallRegisterFilesTasks::Execute()
{
    try {
        ExecuteRegisterFiles(plan_.InstallFolder, [this](int percent) { ReportProgress(percent); });
    } catch (const EInstallerError& error) {
        installer::Log(error.Message());
        Call(OnFailed);
        return true;
    }
    Call(OnCompleted);
    return true;
}

bool TUninstallDoPreUninstallTasks::Execute()
{
    if (!PreUninstallTasks(plan_))
        Call(OnFailed);
    SendUpgradeProgress(0, 15);
    return true;
}

bool TUninstallRemoveFilesTasks::Execute()
{
    TOutcome outcome;
    TDeferredRaise raise;
    {
        TNSISInstaller runner;
        runner.PackagePath = plan_.PackagePath;
        runner.DestinationFolder = plan_.InstallFolder;
        runner.TerminateOnFree = true;
        runner.OnUninstallFailed = [&] {
            installer::Log("Application removal failed");
            outcome.Failed = true;
        };
        runner.OnUninstallSucceeded = [] { installer::Log("Application successfully removed"); };
        runner.OnUninstallProgress = [&, this](int percent) {
            raise.Guard([&] {
                ReportProgress(percent);
                // 75 % of the package's progress, its halves to the even neighbour (nearbyint
                // in the default rounding mode); p * 75 / 100 keeps a half exact.
                if (plan_.PreUpgradeRemoval)
                    SendUpgradeProgress(
                        0, static_cast<LPARAM>(std::nearbyint(percent * 75 / 100.0)) + 15);
            });
        };
        if (runner.RunUninstall()) {
            installer::Log("Starting to remove application files");
            WaitForPackage(runner, false, raise);
        }
    }
    raise.Rethrow();
    if (outcome.Failed)
        Call(OnFailed);
    return true;
}

bool TUninstallDoPostUninstallTasks::Execute()
{
    if (PostUninstallTasks(plan_))
        Call(OnSucceeded);
    else
        Call(OnFailed);
    if (plan_.PreUpgradeRemoval)
        InstallerInformation().CloseLog();
    SendUpgradeProgress(0, 100);
    return true;
}

void BuildInstallJobs(TSetupBatchJobList& List, const TInstallPlan& Plan,
                      const TJobCallback& OnLegacyRemovalFailed, const TJobCallback& OnFailed,
                      const TJobCallback& OnCompleted, const TJobCallback& OnRestartRequired)
{
    List.Clear();
    if (Plan.RemoveLegacyInstallation) {
        auto job = std::make_unique<TUninstallMVR1xTasks>(Plan);
        job->OnFailed = OnLegacyRemovalFailed;
        List.Add(std::move(job), List.GetCount(), 100);
    }
    {
        auto job = std::make_unique<TInstallDoPreInstallTasks>(Plan);
        job->OnFailed = OnFailed;
        List.Add(std::move(job), List.GetCount(), 100);
    }
    if (Plan.UpgradeFromOlderVersion && !Plan.Reinstall)
        List.Add(std::make_unique<TRemovePreviousVersionTasks>(Plan), List.GetCount(), 100);
    {
        auto job = std::make_unique<TInstallCopyFilesTasks>(Plan);
        job->OnFailed = OnFailed;
        List.Add(std::move(job), List.GetCount(), 100);
    }
    auto job = std::make_unique<TInstallDoPostInstallTasks>(Plan);
    job->OnRestartRequired = OnRestartRequired;
    job->OnCompleted = OnCompleted;
    job->OnFailed = OnFailed;
    List.Add(std::move(job), List.GetCount(), 100);
}

void BuildUninstallJobs(TSetupBatchJobList& List, const TInstallPlan& Plan,
                        const TJobCallback& OnFailed, const TJobCallback& OnSucceeded)
{
    List.Clear();
    auto pre = std::make_unique<TUninstallDoPreUninstallTasks>(Plan);
    pre->OnFailed = OnFailed;
    List.Add(std::move(pre), List.GetCount(), 100);
    auto remove = std::make_unique<TUninstallRemoveFilesTasks>(Plan);
    remove->OnFailed = OnFailed;
    List.Add(std::move(remove), List.GetCount(), 100);
    auto post = std::make_unique<TUninstallDoPostUninstallTasks>(Plan);
    post->OnFailed = OnFailed;
    post->OnSucceeded = OnSucceeded;
    List.Add(std::move(post), List.GetCount(), 100);
}
