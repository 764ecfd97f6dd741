// Batch jobs: range mapping, list order, error records and the runner's contract.
#include "installer/jobs/batchjobs.h"
#include "installer/wizard/batchjobrunner.h"
#include "installer/wizard/setupmanager.h"
#include "runtime/core/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace setupbatchjobs_test {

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

TEST(SetupBatchJobRunner, StartsEveryJobWithItsPartOfTheBarAndSkipsCancelledOnes)
{
    struct TCase {
        uint8_t direction;
        std::vector<int> weights;
        std::vector<int> cancelled;
        std::string calls;
        std::string starts; // "job:low-high" in run order
    };
    const TCase cases[] = {
        {kDirectionForward, {100, 100, 200}, {}, "a,b,c,", "a:0-25 b:25-50 c:50-100 "},
        // The ranges grow from 0 also when rolling back.
        {kDirectionBackward, {100, 100, 200}, {}, "c,b,a,", "c:0-50 b:50-75 a:75-100 "},
        // A cancelled job is passed over, its part of the bar still counted.
        {kDirectionForward, {100, 100, 200}, {1}, "a,c,", "a:0-25 b:25-50 c:50-100 "},
        // Nothing to share out: the bar stays put.
        {kDirectionForward, {0, 0}, {}, "a,b,", "a:0-0 b:0-0 "},
        // No other direction runs anything.
        {2, {100, 100}, {}, "", ""},
    };
    for (const TCase& c : cases) {
        TTrace trace;
        TSetupBatchJobList list;
        std::vector<TTestJob*> jobs;
        for (size_t i = 0; i < c.weights.size(); ++i)
            jobs.push_back(
                AddJob(list, trace, std::string(1, char('a' + i)), int(i), c.weights[i]));
        for (int i : c.cancelled)
            jobs[size_t(i)]->Cancel();
        for (TTestJob* job : jobs)
            job->progress = {50};
        TSetupManager manager;
        manager.Direction = c.direction;
        TSetupBatchJobRunner runner;
        std::string starts;
        runner.OnJobStart = [&](TSetupBatchJob& job, int low, int high) {
            std::string text;
            job.GetDescription(kDirectionForward, text);
            starts +=
                text.substr(0, 1) + ":" + std::to_string(low) + "-" + std::to_string(high) + " ";
        };
        std::vector<int> bar;
        runner.OnProgress = [&](int position) { bar.push_back(position); };
        EXPECT_TRUE(runner.Run(list, manager));
        std::string calls;
        for (const std::string& call : trace.calls)
            calls += call.substr(0, 1) + ",";
        EXPECT_EQ(calls, c.calls) << starts;
        EXPECT_EQ(starts, c.starts);
        if (c.weights[0] == 0) {
            EXPECT_TRUE(bar.empty());
        }
        if (c.weights == std::vector<int>{100, 100, 200} && c.cancelled.empty() &&
            c.direction == kDirectionForward) {
            EXPECT_EQ(bar, (std::vector<int>{12, 37, 75}));
        }
        EXPECT_EQ(manager.Errors.GetCount(), 0);
    }
}

TEST(SetupBatchJobRunner, RecordsAnythingThrownAndStopsAtAFatalErrorWhenAsked)
{
    // A job that throws what it is given.
    class TThrowing : public TTestJob {
    public:
        TThrowing(TTrace& t, std::string name, std::function<void()> thrower)
            : TTestJob(t, std::move(name)), thrower_(std::move(thrower))
        {
        }
        bool Execute() override
        {
            TTestJob::Execute();
            thrower_();
            return true;
        }

    private:
        std::function<void()> thrower_;
    };
    for (const bool stop : {false, true}) {
        TTrace trace;
        TSetupBatchJobList list;
        list.Add(std::make_unique<TThrowing>(trace, "int", [] { throw 42; }), 0);
        list.Add(std::make_unique<TThrowing>(trace, "assert",
                                             [] { throw rt::EAssertionFailed("x > 0"); }),
                 1);
        list.Add(
            std::make_unique<TThrowing>(trace, "std", [] { throw std::runtime_error("plain"); }),
            2);
        TSetupManager manager;
        TSetupBatchJobRunner runner;
        runner.StopAtFatalError = stop;
        int captures = 0;
        runner.OnCaptureCallStack = [&](rt::TStrings& lines) {
            ++captures;
            EXPECT_EQ(lines.Count(), 0); // cleared before the capture
            for (int i = 0; i < 150; ++i)
                lines.Add("frame " + std::to_string(i));
        };
        EXPECT_FALSE(runner.Run(list, manager));
        const int expected = stop ? 1 : 3;
        EXPECT_EQ(int(trace.calls.size()), expected);
        ASSERT_EQ(manager.Errors.GetCount(), expected);
        EXPECT_EQ(captures, expected);
        const TSetupBatchJobError& first = manager.Errors.GetError(0);
        EXPECT_EQ(first.Message, "A fatal error occurred");
        EXPECT_EQ(first.Description, "An unknown error occurred. Current operation: int forward");
        EXPECT_EQ(first.ExceptionClassName, "unknown exception");
        EXPECT_EQ(first.ExceptionMessage, "");
        EXPECT_EQ(first.Severity(), kSeverityFatal);
        // The stack is cut to 100 frames, the first ones kept.
        ASSERT_EQ(first.CallStack.Count(), 100);
        EXPECT_EQ(first.CallStack.Strings(0), "frame 0");
        EXPECT_EQ(first.CallStack.Strings(99), "frame 99");
        if (stop)
            continue;
        EXPECT_EQ(manager.Errors.GetError(1).ExceptionClassName, "EAssertionFailed");
        EXPECT_EQ(manager.Errors.GetError(1).ExceptionMessage, "x > 0");
        EXPECT_EQ(manager.Errors.GetError(2).ExceptionClassName, "std::exception");
        EXPECT_EQ(manager.Errors.GetError(2).ExceptionMessage, "plain");
    }
}

}  // namespace setupbatchjobs_test
