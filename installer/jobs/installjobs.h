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

#include "installer/run/installplan.h"
#include "installer/jobs/batchjobs.h"

#include <functional>
#include <string>

using TJobCallback = std::function<void()>;

class TInstallBatchJob : public TSetupBatchJob {
public:
    bool Rollback() override { return true; }
    void GetDescription(uint8_t Direction, std::string& Text) override;

protected:
    TInstallBatchJob(const char* Description, const TInstallPlan& Plan)
        : plan_(Plan), description_(Description)
    {
    }

    // What the job works on, fixed when the list was built.
    const TInstallPlan plan_;

private:
    const char* description_;
};

class TUninstallMVR1xTasks : public TInstallBatchJob {
public:
    explicit TUninstallMVR1xTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Removing previous version...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnFailed;
};

class TInstallDoPreInstallTasks : public TInstallBatchJob {
public:
    explicit TInstallDoPreInstallTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Preparing installation process...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnFailed;
};

class TRemovePreviousVersionTasks : public TInstallBatchJob {
public:
    explicit TRemovePreviousVersionTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Removing files from previous installation...", Plan)
    {
    }
    bool Execute() override;
};

class TInstallCopyFilesTasks : public TInstallBatchJob {
public:
    explicit TInstallCopyFilesTasks(const TInstallPlan& Plan);
    bool Execute() override;
    TJobCallback OnFailed;

private:
    // Whether the folder held this product's installation when the job list was made: the
    // previous version's removal, which runs before the copy, takes its marker away.
    bool installationFound_;
};

class TInstallDoPostInstallTasks : public TInstallBatchJob {
public:
    explicit TInstallDoPostInstallTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Registering files...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnRestartRequired;
    TJobCallback OnCompleted;
    TJobCallback OnFailed;
};

class TInstallRegisterFilesTasks : public TInstallBatchJob {
public:
    explicit TInstallRegisterFilesTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Registering files...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnCompleted;
    TJobCallback OnFailed;
};

class TUninstallDoPreUninstallTasks : public TInstallBatchJob {
public:
    explicit TUninstallDoPreUninstallTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Unregistering files from the current installation...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnFailed;
};

class TUninstallRemoveFilesTasks : public TInstallBatchJob {
public:
    explicit TUninstallRemoveFilesTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Removing application files...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnFailed;
};

class TUninstallDoPostUninstallTasks : public TInstallBatchJob {
public:
    explicit TUninstallDoPostUninstallTasks(const TInstallPlan& Plan)
        : TInstallBatchJob("Deleting application configuration...", Plan)
    {
    }
    bool Execute() override;
    TJobCallback OnSucceeded;
    TJobCallback OnFailed;
};

// Empties the list and appends the install jobs the plan asks for, each weighing 100.
void BuildInstallJobs(TSetupBatchJobList& List, const TInstallPlan& Plan,
                      const TJobCallback& OnLegacyRemovalFailed, const TJobCallback& OnFailed,
                      const TJobCallback& OnCompleted, const TJobCallback& OnRestartRequired);
void BuildUninstallJobs(TSetupBatchJobList& List, const TInstallPlan& Plan,
                        const TJobCallback& OnFailed, const TJobCallback& OnSucceeded);
