// The runner of a batch-job list for a wizard run: the interactive modes drive it from the job
// page's worker thread and record what fails in the setup manager's errors.
#pragma once

#include "installer/jobs/batchjobs.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

class TSetupManager;

// The lock taken while a runner switches its current job (created at start-up).
std::mutex& BatchJobSwitchLock();

// Runs a job list the way every interactive runner does: sorted by order key, forward or
// backward as the manager's Direction says (any other direction runs nothing), the bar shared
// by weight, failures recorded in the manager's Errors. A cancelled job is skipped, its weight
// still counted. Whatever a job throws is recorded as a fatal error. Run is called on the thread
// that runs the jobs; Cancel and Stop may come from another thread.
class TSetupBatchJobRunner {
public:
    // Position 0..100 of the whole bar; unset for a run without a bar. A total weight of 0
    // leaves the bar where it is.
    std::function<void(int Position)> OnProgress;
    // A job is about to run (or to be skipped): its part Low..High of the bar (both 0 when the
    // weights add up to 0).
    std::function<void(TSetupBatchJob& Job, int Low, int High)> OnJobStart;
    // Fills Lines with the call stack of the exception being handled, taken where it was
    // raised; unset, the handler's own frames are taken.
    std::function<void(rt::TStrings& Lines)> OnCaptureCallStack;
    // The run ends after the first job that throws.
    bool StopAtFatalError = false;

    // False when any job failed (a False result or an exception).
    bool Run(TSetupBatchJobList& List, TSetupManager& Manager);
    // Cancel of every job of the list being run.
    void Cancel();
    // The run ends after the current job; a job that raises ends it at once.
    void Stop() { stopRequested_ = true; }
    // The job running now; nil between jobs.
    TSetupBatchJob* CurrentJob() const;

private:
    void RecordFatalError(TSetupBatchJob& Job, uint8_t Direction, TSetupManager& Manager,
                          std::exception_ptr Error);

    TSetupBatchJobList* list_ = nullptr;
    TSetupBatchJob* current_ = nullptr;
    std::atomic<bool> stopRequested_ = false;
};

// Writes every recorded batch-job error to the installer log, in order.
void LogBatchJobErrors(TSetupManager& SetupManager);
