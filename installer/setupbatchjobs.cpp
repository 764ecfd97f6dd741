// Jobs, job lists, error records and the runner of the interactive modes.
#include "installer/setupbatchjobs.h"

#include "installer/setupmanager.h"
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
    void* frames[100];
    const USHORT count = RtlCaptureStackBackTrace(1, 100, frames, nullptr);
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
    const int count = List.GetCount();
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
        if (OnProgress && total > 0) {
            const int start = static_cast<int>(done * 100 / total);
            const int end = static_cast<int>((done + weight) * 100 / total);
            job.OnProgress = [this, start, end](TSetupBatchJob*, int position) {
                OnProgress(start + static_cast<int>(int64_t(position) * (end - start) / 100));
            };
        }
        job.OnError = [&Manager](uint8_t severity, const std::string& additional,
                                 const std::string& description, const std::string& message) {
            TSetupBatchJobError& error = Manager.Errors.AddError();
            error.Message = message;
            error.Description = description;
            error.SetSeverity(severity);
            error.AdditionalInformation = additional;
        };
        const int errorsBefore = Manager.Errors.GetCount();
        bool jobFailedHard = false;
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
        } catch (const std::exception& e) {
            succeeded = false;
            jobFailedHard = true;
            WriteCallStack(job.Details);
            TSetupBatchJobError& error = Manager.Errors.AddError();
            error.CallStack.Assign(job.Details);
            error.Message = SFatalBatchJobError;
            error.Description = rt::Format(SUnknownBatchJobError, {DescriptionOf(job, direction)});
            const auto* known = dynamic_cast<const rt::Exception*>(&e);
            error.ExceptionMessage = known != nullptr ? known->Message() : e.what();
            error.ExceptionClassName = known != nullptr ? known->ClassName() : "std::exception";
            error.SetSeverity(kSeverityFatal);
        }
        job.OnProgress = nullptr;
        job.OnError = nullptr;
        done += weight;
        {
            std::lock_guard lock(BatchJobSwitchLock());
            current_ = nullptr;
        }
        if (jobFailedHard && stopRequested_)
            break;
    }
    std::lock_guard lock(BatchJobSwitchLock());
    list_ = nullptr;
    return succeeded;
}
