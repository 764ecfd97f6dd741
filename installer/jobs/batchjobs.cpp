// Jobs, job lists, error records and the runner of the interactive modes.
#include "installer/jobs/batchjobs.h"

#include "installer/wizard/setupmanager.h"
#include "runtime/sysutils.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

void TSetupBatchJob::SetRange(double Start, double End)
{
    RangeStart = Start;
    RangeEnd = End;
    ReportProgress(0);
}

void TSetupBatchJob::ReportProgress(double X)
{
    if (!OnProgress)
        return;
    OnProgress(this, static_cast<int>(RangeStart + (RangeEnd - RangeStart) * X / 100));
}

void TSetupBatchJob::ReportError(uint8_t Severity, const std::string& AdditionalInformation,
                                 const std::string& Description, const std::string& Message)
{
    if (OnError)
        OnError(Severity, AdditionalInformation, Description, Message);
}

void TSetupBatchJobList::Add(std::unique_ptr<TSetupBatchJob> Job, int OrderKey, int Weight)
{
    items_.push_back({std::move(Job), OrderKey, Weight});
}

void TSetupBatchJobList::Sort()
{
    std::stable_sort(items_.begin(), items_.end(),
                     [](const TItem& a, const TItem& b) { return a.OrderKey < b.OrderKey; });
}

bool TSetupBatchJobError::HasInformation() const
{
    return Code > 0 || !Message.empty() || !Description.empty() || !AdditionalInformation.empty();
}

TSetupBatchJobError& TSetupBatchJobErrorList::AddError()
{
    errors_.push_back(std::make_unique<TSetupBatchJobError>());
    return *errors_.back();
}

int TSetupBatchJobErrorList::CountBySeverity(const std::set<uint8_t>& Severities) const
{
    return static_cast<int>(std::count_if(errors_.begin(), errors_.end(), [&](const auto& e) {
        return Severities.count(e->Severity()) != 0;
    }));
}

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
