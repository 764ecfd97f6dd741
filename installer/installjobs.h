// The install and uninstall as lists of batch jobs: the legacy (1.x) removal, the pre-install
// tasks, the previous version's own removal, the package's file copy and the post-install tasks;
// the pre-uninstall tasks, the package's file removal and the post-uninstall tasks. The jobs run
// the packages, turn their progress into the job's progress and report outcomes through the
// callbacks of the page or the silent installer. Execute always answers True; a callback may
// raise, and its exception leaves Execute after the job has put back what it took (the group
// event, the log).
//
// The jobs wait for a package on the thread that runs them, dispatching its window messages: the
// package runner's window belongs to that thread.
#pragma once

#include "installer/setupbatchjobs.h"
#include "installer/setupmanager.h"

#include <functional>
#include <string>

using TJobCallback = std::function<void()>;

class TInstallBatchJob : public TSetupBatchJob {
public:
    bool Rollback() override { return true; }
    void GetDescription(uint8_t Direction, std::string& Text) override;

protected:
    explicit TInstallBatchJob(const char* Description) : description_(Description) {}

private:
    const char* description_;
};

class TUninstallMVR1xTasks : public TInstallBatchJob {
public:
    TUninstallMVR1xTasks() : TInstallBatchJob("Removing previous version...") {}
    bool Execute() override;
    TJobCallback OnFailed;
};

class TInstallDoPreInstallTasks : public TInstallBatchJob {
public:
    TInstallDoPreInstallTasks() : TInstallBatchJob("Preparing installation process...") {}
    bool Execute() override;
    TJobCallback OnFailed;
};

class TRemovePreviousVersionTasks : public TInstallBatchJob {
public:
    TRemovePreviousVersionTasks()
        : TInstallBatchJob("Removing files from previous installation...")
    {
    }
    bool Execute() override;
};

class TInstallCopyFilesTasks : public TInstallBatchJob {
public:
    TInstallCopyFilesTasks() : TInstallBatchJob("Copying application files...") {}
    bool Execute() override;
    TJobCallback OnFailed;
};

class TInstallDoPostInstallTasks : public TInstallBatchJob {
public:
    TInstallDoPostInstallTasks() : TInstallBatchJob("Registering files...") {}
    bool Execute() override;
    TJobCallback OnRestartRequired;
    TJobCallback OnCompleted;
    TJobCallback OnFailed;
};

class TInstallRegisterFilesTasks : public TInstallBatchJob {
public:
    TInstallRegisterFilesTasks() : TInstallBatchJob("Registering files...") {}
    bool Execute() override;
    TJobCallback OnCompleted;
    TJobCallback OnFailed;
};

class TUninstallDoPreUninstallTasks : public TInstallBatchJob {
public:
    TUninstallDoPreUninstallTasks()
        : TInstallBatchJob("Unregistering files from the current installation...")
    {
    }
    bool Execute() override;
    TJobCallback OnFailed;
};

class TUninstallRemoveFilesTasks : public TInstallBatchJob {
public:
    TUninstallRemoveFilesTasks() : TInstallBatchJob("Removing application files...") {}
    bool Execute() override;
    TJobCallback OnFailed;
};

class TUninstallDoPostUninstallTasks : public TInstallBatchJob {
public:
    TUninstallDoPostUninstallTasks() : TInstallBatchJob("Deleting application configuration...")
    {
    }
    bool Execute() override;
    TJobCallback OnSucceeded;
    TJobCallback OnFailed;
};

// Empties the list and appends the install jobs the run's state asks for, each weighing 100.
void BuildInstallJobs(TSetupBatchJobList& List, const TJobCallback& OnLegacyRemovalFailed,
                      const TJobCallback& OnFailed, const TJobCallback& OnCompleted,
                      const TJobCallback& OnRestartRequired);
void BuildUninstallJobs(TSetupBatchJobList& List, const TJobCallback& OnFailed,
                        const TJobCallback& OnSucceeded);

// Writes every recorded batch-job error to the installer log, in order.
void LogBatchJobErrors(TSetupManager& SetupManager);
