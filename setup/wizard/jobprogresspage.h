// The page of every wizard step that does work instead of asking: a descendant fills a
// TSetupBatchJobList and the page runs it on TSetupExecutionThread, showing the running job's
// description and one progress bar shared by the jobs' weights. Failures are recorded in the
// setup manager's error list. When the run ends the page tells its descendant (JobsEnded,
// JobsFailed, AfterJobs), gives the wizard's buttons back and moves the wizard on by itself.
#pragma once

#include "forms/standardcontrols/comctrls.h"
#include "forms/standardcontrols/extctrls.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "installer/wizard/batchjobrunner.h"
#include "runtime/threads/threads.h"
#include "setup/wizard/mvrsetupbasepage.h"

#include <atomic>
#include <functional>
#include <string>

// Runs a job list through TSetupBatchJobRunner in its own COM apartment. Created suspended and
// not freed on termination; the page that made it frees it.
class TSetupExecutionThread : public rt::TThread {
public:
    TSetupExecutionThread() : rt::TThread(true) {}
    ~TSetupExecutionThread() override;

    // Neither is owned; both must outlive the run.
    TSetupBatchJobList* JobList = nullptr;
    TSetupManager* SetupManager = nullptr;
    // Called in the main thread: a job starts (show its description) and the bar moves.
    std::function<void()> OnDescription;
    std::function<void(int Position)> OnProgress;
    bool StopAtFatalError = false;

    // The job being run; nil between jobs.
    TSetupBatchJob* CurrentJob() const { return runner_.CurrentJob(); }
    // The current job's part of the bar and the last position reported.
    std::atomic<int> ProgressLow = 0;
    std::atomic<int> ProgressHigh = 0;
    std::atomic<int> ProgressPosition = 0;

protected:
    void Execute() override;

private:
    void ReportJobProgress(int Position);

    TSetupBatchJobRunner runner_;
};

class TSetupBatchJobExecutionFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupBatchJobExecutionFrm(forms::TComponent* Owner, TSetupManager* Manager);
    ~TSetupBatchJobExecutionFrm() override;

    forms::TLabel* DescriptionLabel;
    forms::TBevel* Spacer;
    forms::TProgressBar* ProgressBar;
    forms::TTimer* OnThreadTerminateTimer;

    // Shown when the page is first entered.
    std::string InitialDescription;
    // The jobs; owned by the descendant, which keeps them until the run has ended.
    TSetupBatchJobList* JobList = nullptr;
    bool JobsStarted = false;
    // The page holds one lock on Next and one on Back.
    bool NavigationLocked = false;
    // Move the wizard on after the run (set by EnterPage).
    bool AdvanceWhenDone = false;
    bool JobsRunning = false;
    // Stop the run at the first job that throws.
    bool StopAtFatalError = false;
    // Every page with loaded settings saves them before the first job runs.
    bool SaveAllPagesFirst = true;

    // Told in the main thread when the run has ended: always, after a run with errors, and
    // 300 ms later when the buttons are given back.
    virtual void JobsEnded() {}
    virtual void JobsFailed() {}
    virtual void AfterJobs() {}

    int GetLogoFlags() override { return 3; }
    // Cancels every job; a running job is expected to look at its Cancelled flag.
    void Cancel() override;
    void PreparePage() override;
    // Locks Next and Back and starts the run.
    void EnterPage() override;

    // Starts the run once (also for descendants that start it without being entered).
    void StartJobs();
    TSetupExecutionThread* ExecutionThread() const { return executionThread_.get(); }
    TSetupBatchJob* GetCurrentJob() const;

    // The thread's callbacks and the end of the run, in the main thread.
    void UpdateDescription();
    void SetProgress(int Position);
    void ThreadTerminated();
    void OnThreadTerminateTimerTimer();

protected:
    // Cancels the jobs and waits for the thread. A descendant whose job list dies with it calls
    // this in its own destructor.
    void EndJobs();

private:
    void CancelJobs();

    rt::TThreadPtr<TSetupExecutionThread> executionThread_;
    bool destroying_ = false;
};
