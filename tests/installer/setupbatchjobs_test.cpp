// Batch jobs: range mapping, list order, error records and the runner's contract.
#include "installer/setupbatchjobs.h"
#include "installer/setupmanager.h"
#include "runtime/exceptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TTrace {
    std::vector<std::string> calls;
};

class TTestJob : public TSetupBatchJob {
public:
    TTestJob(TTrace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
    bool Execute() override { return Act("execute"); }
    bool Rollback() override { return Act("rollback"); }
    void GetDescription(uint8_t Direction, std::string& Text) override
    {
        Text = name_ + (Direction == kDirectionForward ? " forward" : " backward");
    }

    bool result = true;
    bool raise = false;
    bool reportError = false;
    std::vector<double> progress;

private:
    bool Act(const char* what)
    {
        trace_.calls.push_back(name_ + " " + what);
        for (double p : progress)
            ReportProgress(p);
        if (reportError)
            ReportError(7, "more", "what failed", "it failed");
        if (raise)
            throw rt::EConvertError("bad value");
        return result;
    }

    TTrace& trace_;
    std::string name_;
};

TTestJob* AddJob(TSetupBatchJobList& list, TTrace& trace, const std::string& name, int key,
                 int weight = 100)
{
    auto job = std::make_unique<TTestJob>(trace, name);
    TTestJob* raw = job.get();
    list.Add(std::move(job), key, weight);
    return raw;
}

} // namespace

TEST(SetupBatchJob, ReportProgressMapsIntoTheRangeAndNeedsAListener)
{
    TTrace trace;
    TTestJob job(trace, "a");
    job.ReportProgress(50); // no listener: nothing happens, no crash
    std::vector<int> seen;
    job.OnProgress = [&](TSetupBatchJob* sender, int position) {
        EXPECT_EQ(sender, &job);
        seen.push_back(position);
    };
    job.SetRange(20, 60);
    job.ReportProgress(50);
    job.ReportProgress(99.9); // 59.96 truncates
    EXPECT_EQ(seen, (std::vector<int>{20, 40, 59}));
}

TEST(SetupBatchJobList, SortKeepsTheOrderOfEqualKeysAndFreesJobs)
{
    TTrace trace;
    TSetupBatchJobList list;
    AddJob(list, trace, "c", 2);
    AddJob(list, trace, "a", 0, 5);
    AddJob(list, trace, "b1", 1);
    AddJob(list, trace, "b2", 1);
    list.Sort();
    std::string order;
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string text;
        list.GetJob(i)->GetDescription(kDirectionForward, text);
        order += text.substr(0, text.find(' ')) + ",";
    }
    EXPECT_EQ(order, "a,b1,b2,c,");
    EXPECT_EQ(list.GetWeight(0), 5);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(SetupBatchJobError, InformationAndSeverityCounts)
{
    TSetupBatchJobErrorList errors;
    TSetupBatchJobError& first = errors.AddError();
    EXPECT_EQ(first.Severity(), kSeverityError);
    EXPECT_FALSE(first.HasInformation());
    first.AdditionalInformation = "x";
    EXPECT_TRUE(first.HasInformation());
    EXPECT_TRUE(first.HasAdditionalInformation());
    TSetupBatchJobError& second = errors.AddError();
    second.Code = 3;
    EXPECT_TRUE(second.HasInformation());
    second.SetSeverity(kSeverityFatal);
    errors.AddError().SetSeverity(5);
    EXPECT_EQ(errors.SevereErrorCount(), 2);
    EXPECT_EQ(errors.CountBySeverity({5}), 1);
    EXPECT_FALSE(errors.HasNoSevereErrors());
    TSetupBatchJobErrorList none;
    none.AddError().SetSeverity(3);
    EXPECT_TRUE(none.HasNoSevereErrors());
}

TEST(SetupBatchJobRunner, SharesTheBarByWeight)
{
    TTrace trace;
    TSetupBatchJobList list;
    AddJob(list, trace, "a", 0, 100)->progress = {100};
    AddJob(list, trace, "b", 1, 200)->progress = {0, 50, 100};
    AddJob(list, trace, "c", 2, 100)->progress = {100};
    TSetupManager manager;
    TSetupBatchJobRunner runner;
    std::vector<int> bar;
    runner.OnProgress = [&](int position) { bar.push_back(position); };
    EXPECT_TRUE(runner.Run(list, manager));
    // The second job owns 25..75 of the bar.
    EXPECT_EQ(bar, (std::vector<int>{25, 25, 50, 75, 100}));
    EXPECT_EQ(manager.Errors.GetCount(), 0);
}

TEST(SetupBatchJobRunner, RecordsUnknownAndFatalErrorsAndGoesOn)
{
    TTrace trace;
    TSetupBatchJobList list;
    AddJob(list, trace, "quiet", 0)->result = false;
    TTestJob* reported = AddJob(list, trace, "reported", 1);
    reported->result = false;
    reported->reportError = true;
    AddJob(list, trace, "raising", 2)->raise = true;
    AddJob(list, trace, "last", 3);
    TSetupManager manager;
    TSetupBatchJobRunner runner;
    EXPECT_FALSE(runner.Run(list, manager));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"quiet execute", "reported execute",
                                                     "raising execute", "last execute"}));
    ASSERT_EQ(manager.Errors.GetCount(), 3);
    const TSetupBatchJobError& unknown = manager.Errors.GetError(0);
    EXPECT_EQ(unknown.Message, "An unknown error occurred. Current operation: quiet forward");
    EXPECT_EQ(unknown.Severity(), kSeverityError);
    // A job that reported its own error gets no unknown-error record.
    const TSetupBatchJobError& own = manager.Errors.GetError(1);
    EXPECT_EQ(own.Message, "it failed");
    EXPECT_EQ(own.Description, "what failed");
    EXPECT_EQ(own.AdditionalInformation, "more");
    EXPECT_EQ(own.Severity(), 7);
    const TSetupBatchJobError& fatal = manager.Errors.GetError(2);
    EXPECT_EQ(fatal.Message, "A fatal error occurred");
    EXPECT_EQ(fatal.Description, "An unknown error occurred. Current operation: raising forward");
    EXPECT_EQ(fatal.ExceptionMessage, "bad value");
    EXPECT_EQ(fatal.ExceptionClassName, "EConvertError");
    EXPECT_EQ(fatal.Severity(), kSeverityFatal);
    EXPECT_GT(fatal.CallStack.Count(), 0);
    EXPECT_LE(fatal.CallStack.Count(), 100);
    EXPECT_EQ(fatal.Code, 0);
    EXPECT_EQ(fatal.Lines.Count(), 0);
}

TEST(SetupBatchJobRunner, BackwardRollsBackInReverseOrder)
{
    TTrace trace;
    TSetupBatchJobList list;
    AddJob(list, trace, "b", 1);
    AddJob(list, trace, "a", 0);
    AddJob(list, trace, "c", 2)->result = false;
    TSetupManager manager;
    manager.Direction = kDirectionBackward;
    TSetupBatchJobRunner runner;
    EXPECT_FALSE(runner.Run(list, manager));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"c rollback", "b rollback", "a rollback"}));
    ASSERT_EQ(manager.Errors.GetCount(), 1);
    EXPECT_EQ(manager.Errors.GetError(0).Message,
              "An unknown error occurred. Current operation: c backward");
}

TEST(SetupBatchJobRunner, StopEndsTheRunAtARaisingJobAndCancelReachesEveryJob)
{
    TTrace trace;
    TSetupBatchJobList list;
    AddJob(list, trace, "a", 0);
    TSetupManager manager;
    TSetupBatchJobRunner runner;
    // A job that asks the runner to stop, then raises.
    class TStopping : public TTestJob {
    public:
        TStopping(TTrace& t, TSetupBatchJobRunner& r, TSetupBatchJobList& l)
            : TTestJob(t, "stopping"), runner_(r), list_(l)
        {
        }
        bool Execute() override
        {
            runner_.Cancel();
            for (int i = 0; i < list_.GetCount(); ++i)
                EXPECT_TRUE(list_.GetJob(i)->Cancelled);
            EXPECT_EQ(runner_.CurrentJob(), this);
            runner_.Stop();
            throw rt::Exception("stop here");
        }

    private:
        TSetupBatchJobRunner& runner_;
        TSetupBatchJobList& list_;
    };
    list.Add(std::make_unique<TStopping>(trace, runner, list), 1, 100);
    AddJob(list, trace, "never", 2);
    EXPECT_FALSE(runner.Run(list, manager));
    EXPECT_EQ(trace.calls, (std::vector<std::string>{"a execute"}));
    EXPECT_EQ(runner.CurrentJob(), nullptr);
}
