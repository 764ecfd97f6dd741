// Batch jobs: the installer's work cut into jobs that run in a list, forward (Execute) or
// backward (Rollback, in reverse order), sharing one progress bar by weight and recording their
// errors in one list. The runner that every interactive run uses is TSetupBatchJobRunner
// (wizard/batchjobrunner.h).
#pragma once

#include "runtime/lists/stringlist.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// 0 forward (the jobs execute), 1 backward (they roll back).
inline constexpr uint8_t kDirectionForward = 0;
inline constexpr uint8_t kDirectionBackward = 1;

// Severity of an error record: 1 error, 2 fatal (an exception escaped the job).
inline constexpr uint8_t kSeverityError = 1;
inline constexpr uint8_t kSeverityFatal = 2;

inline constexpr const char* SUnknownBatchJobError =
    "An unknown error occurred. Current operation: %s";
inline constexpr const char* SFatalBatchJobError = "A fatal error occurred";
// Frames kept in a fatal error's call stack.
inline constexpr int kMaxBatchJobCallStack = 100;

class TSetupBatchJob {
public:
    using TProgressEvent = std::function<void(TSetupBatchJob* Sender, int Position)>;
    using TErrorEvent =
        std::function<void(uint8_t Severity, const std::string& AdditionalInformation,
                           const std::string& Description, const std::string& Message)>;

    TSetupBatchJob() = default;
    virtual ~TSetupBatchJob() = default;
    TSetupBatchJob(const TSetupBatchJob&) = delete;
    TSetupBatchJob& operator=(const TSetupBatchJob&) = delete;

    virtual void Cancel() { Cancelled = true; }
    // True on success.
    virtual bool Execute() = 0;
    virtual bool Rollback() { return true; }
    // What the job does in that direction.
    virtual void GetDescription(uint8_t Direction, std::string& Text) = 0;

    // Stores the sub-range of the job's positions and reports position 0.
    void SetRange(double Start, double End);
    // X is a percentage 0..100 of the job's work, shown at RangeStart..RangeEnd.
    void ReportProgress(double X);
    // Reports an error through OnError; nothing when no runner listens.
    void ReportError(uint8_t Severity, const std::string& AdditionalInformation,
                     const std::string& Description, const std::string& Message);

    // Written by Cancel from another thread while the job runs.
    std::atomic<bool> Cancelled = false;
    TProgressEvent OnProgress;
    double RangeStart = 0;
    double RangeEnd = 100;
    TErrorEvent OnError;
    rt::TStringList Details;
};

// An owning list of jobs with their order keys and weights.
class TSetupBatchJobList {
public:
    TSetupBatchJobList() = default;
    TSetupBatchJobList(const TSetupBatchJobList&) = delete;
    TSetupBatchJobList& operator=(const TSetupBatchJobList&) = delete;

    void Add(std::unique_ptr<TSetupBatchJob> Job, int OrderKey, int Weight = 100);
    void Clear() { items_.clear(); }
    int GetCount() const { return static_cast<int>(items_.size()); }
    TSetupBatchJob* GetJob(int Index) const
    {
        return items_.at(static_cast<size_t>(Index)).Job.get();
    }
    int GetWeight(int Index) const { return items_.at(static_cast<size_t>(Index)).Weight; }
    // Ascending order keys; equal keys keep the order of adding.
    void Sort();

private:
    struct TItem {
        std::unique_ptr<TSetupBatchJob> Job;
        int OrderKey = 0;
        int Weight = 100;
    };
    std::vector<TItem> items_;
};

class TSetupBatchJobError {
public:
    virtual ~TSetupBatchJobError() = default;

    virtual bool HasInformation() const;
    virtual bool HasAdditionalInformation() const { return !AdditionalInformation.empty(); }
    uint8_t Severity() const { return Severity_; }
    void SetSeverity(uint8_t Value)
    {
        if (Severity_ != Value)
            Severity_ = Value;
    }

    int Code = 0;
    std::string Message;
    std::string AdditionalInformation;
    std::string Description;
    rt::TStringList CallStack;
    std::string ExceptionMessage;
    std::string ExceptionClassName;
    rt::TStringList Lines;

private:
    uint8_t Severity_ = kSeverityError;
};

class TSetupBatchJobErrorList {
public:
    // A new empty record (severity 1), appended.
    TSetupBatchJobError& AddError();
    int GetCount() const { return static_cast<int>(errors_.size()); }
    TSetupBatchJobError& GetError(int Index) const
    {
        return *errors_.at(static_cast<size_t>(Index));
    }
    int CountBySeverity(const std::set<uint8_t>& Severities) const;
    int SevereErrorCount() const { return CountBySeverity({kSeverityError, kSeverityFatal}); }
    bool HasNoSevereErrors() const { return SevereErrorCount() == 0; }
    void Clear() { errors_.clear(); }

private:
    std::vector<std::unique_ptr<TSetupBatchJobError>> errors_;
};
