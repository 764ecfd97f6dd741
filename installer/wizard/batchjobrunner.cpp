#include "installer/wizard/batchjobrunner.h"

#include "installer/run/installerlog.h"
#include "installer/wizard/setupmanager.h"
#include "runtime/text/sysutils.h"

#include <windows.h>

#include <cstdio>

std::mutex& BatchJobSwitchLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

// The frames above the handler, as addresses: the runtime has no symbol reader of its own.
void WriteCallStack(rt::TStrings& Lines)
{
    void* frames[kMaxBatchJobCallStack];
    const USHORT count = RtlCaptureStackBackTrace(1, kMaxBatchJobCallStack, frames, nullptr);
    for (USHORT i = 0; i < count; ++i) {
        char line[32];
        std::snprintf(line, sizeof(line), "%p", frames[i]);
        Lines.Add(line);
    }
}

std::string DescriptionOf(TSetupBatchJob& Job, uint8_t Direction)
{
    std::string text;
    try {
        Job.GetDescription(Direction, text);
    } catch (...) {
        // The text only labels the job's error record, which is kept without it.
    }
    return text;
}

} // namespace

TSetupBatchJob* TSetupBatchJobRunner::CurrentJob() const
{
    std::lock_guard lock(BatchJobSwitchLock());
    return current_;
}

void TSetupBatchJobRunner::Cancel()
{
    std::lock_guard lock(BatchJobSwitchLock());
    if (list_ == nullptr)
        return;
    for (int i = 0; i < list_->GetCount(); ++i)
        list_->GetJob(i)->Cancel();
}

bool TSetupBatchJobRunner::Run(TSetupBatchJobList& List, TSetupManager& Manager)
{
    {
        std::lock_guard lock(BatchJobSwitchLock());
        list_ = &List;
    }
    List.Sort();
    const uint8_t direction = Manager.Direction;
    const bool known = direction == kDirectionForward || direction == kDirectionBackward;
    const int count = known ? List.GetCount() : 0;
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += List.GetWeight(i);

    bool succeeded = true;
    int64_t done = 0;
    for (int step = 0; step < count && !stopRequested_; ++step) {
        const int index = direction == kDirectionBackward ? count - 1 - step : step;
        TSetupBatchJob& job = *List.GetJob(index);
        const int weight = List.GetWeight(index);
        {
            std::lock_guard lock(BatchJobSwitchLock());
            current_ = &job;
        }
        // With no weight at all there is nothing to share out.
        const int low = total > 0 ? static_cast<int>(done * 100 / total) : 0;
        const int high = total > 0 ? static_cast<int>((done + weight) * 100 / total) : 0;
        job.OnError = [&Manager](uint8_t severity, const std::string& additional,
                                 const std::string& description, const std::string& message) {
            TSetupBatchJobError& error = Manager.Errors.AddError();
            error.Message = message;
            error.Description = description;
            error.SetSeverity(severity);
            error.AdditionalInformation = additional;
        };
        if (OnProgress && total > 0) {
            job.OnProgress = [this, low, high](TSetupBatchJob*, int position) {
                OnProgress(low + static_cast<int>(int64_t(position) * (high - low) / 100));
            };
        }
        if (OnJobStart)
            OnJobStart(job, low, high);
        bool jobFailedHard = false;
        if (!job.Cancelled) {
            const int errorsBefore = Manager.Errors.GetCount();
            try {
                const bool ok = direction == kDirectionBackward ? job.Rollback() : job.Execute();
                if (!ok) {
                    succeeded = false;
                    if (Manager.Errors.GetCount() == errorsBefore) {
                        TSetupBatchJobError& error = Manager.Errors.AddError();
                        error.Message =
                            rt::Format(SUnknownBatchJobError, {DescriptionOf(job, direction)});
                    }
                }
            } catch (...) {
                succeeded = false;
                jobFailedHard = true;
                RecordFatalError(job, direction, Manager, std::current_exception());
            }
        }
        job.OnProgress = nullptr;
        job.OnError = nullptr;
        done += weight;
        {
            std::lock_guard lock(BatchJobSwitchLock());
            current_ = nullptr;
        }
        if (jobFailedHard && (stopRequested_ || StopAtFatalError))
            break;
    }
    std::lock_guard lock(BatchJobSwitchLock());
    list_ = nullptr;
    return succeeded;
}

void TSetupBatchJobRunner::RecordFatalError(TSetupBatchJob& Job, uint8_t Direction,
                                            TSetupManager& Manager, std::exception_ptr Error)
{
    // The stack first: describing the job may raise and overwrite the thread's last raise.
    Job.Details.Clear();
    if (OnCaptureCallStack)
        OnCaptureCallStack(Job.Details);
    else
        WriteCallStack(Job.Details);
    while (Job.Details.Count() > kMaxBatchJobCallStack)
        Job.Details.Delete(Job.Details.Count() - 1);
    TSetupBatchJobError& error = Manager.Errors.AddError();
    error.CallStack.Assign(Job.Details);
    error.Message = SFatalBatchJobError;
    error.Description = rt::Format(SUnknownBatchJobError, {DescriptionOf(Job, Direction)});
    try {
        std::rethrow_exception(Error);
    } catch (const rt::Exception& e) {
        error.ExceptionMessage = e.Message();
        error.ExceptionClassName = e.ClassName();
    } catch (const std::exception& e) {
        error.ExceptionMessage = e.what();
        error.ExceptionClassName = "std::exception";
    } catch (...) {
        // A thrown object that is no exception still ends the job as a fatal error.
        error.ExceptionClassName = "unknown exception";
    }
    error.SetSeverity(kSeverityFatal);
}

namespace {

// The list's lines as the list's text joins them, each one line of the report (a line break within
// one shown escaped).
std::string ReportLines(const rt::TStringList& Lines)
{
    std::string text;
    for (int i = 0; i < Lines.Count(); ++i)
        text += OneLogLine(Lines.Strings(i)) + "\r\n";
    return text;
}

} // namespace

void LogBatchJobErrors(TSetupManager& SetupManager)
{
    const TSetupBatchJobErrorList& errors = SetupManager.Errors;
    for (int i = 0; i < errors.GetCount(); ++i) {
        const TSetupBatchJobError& error = errors.GetError(i);
        // The report's lines are its own; each value in it stays on its line.
        std::string additional = OneLogLine(error.AdditionalInformation);
        if (error.Lines.Count() > 0)
            additional += (additional.empty() ? "" : "\r\n") + ReportLines(error.Lines);
        InstallerInformation().LogText(
            rt::Format("An unexpected error occurred. See information included below.\r\n\r\n"
                       "************************\r\n* Unexpected exception *\r\n"
                       "************************\r\nException class name: %0:s \r\n"
                       "Exception message: %1:s\r\nDetailed description: %2:s\r\n\r\n%3:s\r\n"
                       "Additional information:\r\n%4:s\r\n************************\r\n",
                       {OneLogLine(error.ExceptionClassName), OneLogLine(error.ExceptionMessage),
                        OneLogLine(error.Description), ReportLines(error.CallStack), additional}));
    }
}
