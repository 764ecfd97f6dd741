// Jobs, job lists and error records.
#include "installer/jobs/batchjobs.h"

#include <algorithm>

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
