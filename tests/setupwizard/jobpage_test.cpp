// The job page: its list runs on the worker thread while the bar moves by the jobs' weights,
// failures become error records, and the end of the run decides the pages, the buttons and the
// move to the next page. Most cases drive the wizard's handlers; one runs the real modal loop,
// one paints the skinned wizard.
#include "network/errors/errortracer.h"
#include "tests/setupwizard/wizardtest.h"

#include "forms/framework/timers.h"

#include <algorithm>

namespace jobpage_test {

using namespace forms;

namespace {

class JobPageTest : public WizardTest {
protected:
    // P1, the job page, P2, and the error page P9 (off until a failure enables it).
    void Pages()
    {
        Add<TPage<1>>();
        Add<TScriptedJobPage>();
        Add<TPage<2>>();
        Add<TPage<9>>(false);
    }
    TScriptedJob* NewJob(TSetupBatchJobList& list, const std::string& name, int key, int weight)
    {
        auto job = std::make_unique<TScriptedJob>(log, name);
        TScriptedJob* raw = job.get();
        list.Add(std::move(job), key, weight);
        return raw;
    }
    TScriptedJobPage* JobPage()
    {
        return dynamic_cast<TScriptedJobPage*>(
            wizard->PageInstances()->GetPageByClass(SetupPageClass<TScriptedJobPage>()));
    }
    // From P1 into the job page, then until the page has moved the wizard on.
    void RunJobPage()
    {
        Start();
        wizard->NextBtnClick();
        ASSERT_EQ(Current(), "Jobs");
        // A raised job's stack is read through the debug-help library: slow on a loaded machine.
        ASSERT_TRUE(PumpUntil([&] { return Current() != "Jobs"; }, 40000));
    }

    TScriptedJob::TLog log;
};

TEST_F(JobPageTest, TheBarIsSharedByWeightAndTheRunEndsWithTheNextPage)
{
    struct TCase {
        uint8_t direction;
        bool cancelSecond;
        std::vector<std::string> log;
        const char* lastDescription;
    };
    const TCase cases[] = {
        {kDirectionForward,
         false,
         {"a.Execute", "a.bar=0", "b.Execute", "b.bar=25", "c.Execute", "c.bar=50", "c.bar=75"},
         "c forward"},
        // Backward: last to first, the bar still growing from 0.
        {kDirectionBackward,
         false,
         {"c.Rollback", "c.bar=0", "c.bar=25", "b.Rollback", "b.bar=50", "a.Rollback", "a.bar=75"},
         "a backward"},
        // A job cancelled before it is reached is passed over; its part still counts.
        {kDirectionForward,
         true,
         {"a.Execute", "a.bar=0", "c.Execute", "c.bar=50", "c.bar=75"},
         "c forward"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lastDescription);
        TearDown();
        SetUp();
        log.Calls.clear();
        std::vector<TScriptedJob*> jobs;
        script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm& page) {
            jobs = {NewJob(list, "c", 3, 200), NewJob(list, "a", 1, 100),
                    NewJob(list, "b", 2, 100)};
            jobs[0]->Progress = {50};
            for (TScriptedJob* job : jobs)
                job->Bar = page.ProgressBar;
            if (c.cancelSecond)
                jobs[2]->Cancel();
        };
        manager->Direction = c.direction;
        Pages();
        RunJobPage();
        EXPECT_EQ(log.Get(), c.log);
        EXPECT_EQ(Current(), "P2");
        TScriptedJobPage& page = *JobPage();
        EXPECT_EQ(page.ProgressBar->Position(), 100);
        EXPECT_EQ(page.DescriptionLabel->Caption(), c.lastDescription);
        EXPECT_EQ(manager->Errors.GetCount(), 0);
        // The jobs ran in the worker, in a COM apartment of its own.
        EXPECT_NE(jobs[0]->ThreadId, GetCurrentThreadId());
        EXPECT_TRUE(jobs[0]->ComInitialised);
        EXPECT_EQ(script.Count("Jobs.JobsEnded"), 1);
        EXPECT_EQ(script.Count("Jobs.JobsFailed"), 0);
        EXPECT_EQ(script.Count("Jobs.AfterJobs"), 1);
        // Unlocked; the page is off from now on: Back goes to P1.
        EXPECT_EQ(wizard->NextLockCount, 0);
        EXPECT_EQ(wizard->BackLockCount, 0);
        EXPECT_TRUE(wizard->BackBtn->Enabled());
        EXPECT_FALSE(manager->IsPageEnabled(SetupPageClass<TScriptedJobPage>()));
        wizard->BackBtnClick();
        EXPECT_EQ(Current(), "P1");
    }
}

TEST_F(JobPageTest, FailuresAreRecordedAndDecideThePagesAndTheButtons)
{
    struct TCase {
        const char* name;
        std::function<void(TScriptedJob&)> first;
        bool stopAtFatalError;
        uint8_t severity;
        bool secondRuns;
        bool pagesDisabled;
    };
    const TCase cases[] = {
        {"false", [](TScriptedJob& j) { j.Result = false; }, false, 1, true, true},
        // The job's own record, of a severity that disables nothing; no second record.
        {"own error",
         [](TScriptedJob& j) {
             j.Result = false;
             j.OwnError = true;
         },
         false, 3, true, false},
        {"raise", [](TScriptedJob& j) { j.Throw = TJobThrow::RtException; }, false, 2, true, true},
        {"raise and stop", [](TScriptedJob& j) { j.Throw = TJobThrow::RtException; }, true, 2,
         false, true},
        {"assertion and stop", [](TScriptedJob& j) { j.Throw = TJobThrow::Assertion; }, true, 2,
         false, true},
    };
    // The tracer keeps where exceptions were raised; the test's own handler of the
    // application's exceptions stays.
    auto kept = Application().OnException;
    GetExceptionTracer().Install();
    Application().OnException = kept;
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string module = program;
    module = module.substr(module.find_last_of('\\') + 1);

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        log.Calls.clear();
        script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm& page) {
            c.first(*NewJob(list, "a", 1, 100));
            NewJob(list, "b", 2, 100);
            page.StopAtFatalError = c.stopAtFatalError;
        };
        Pages();
        RunJobPage();
        const std::vector<std::string> calls = log.Get();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "b.Execute"), c.secondRuns ? 1 : 0);
        ASSERT_EQ(manager->Errors.GetCount(), 1);
        const TSetupBatchJobError& error = manager->Errors.GetError(0);
        EXPECT_EQ(error.Severity(), c.severity);
        if (c.severity == 1) {
            EXPECT_EQ(error.Message, "An unknown error occurred. Current operation: a forward");
        }
        if (c.severity == 3) {
            EXPECT_EQ(error.Message, "own message");
        }
        if (c.severity == 2) {
            EXPECT_EQ(error.Message, "A fatal error occurred");
            EXPECT_EQ(error.Description, "An unknown error occurred. Current operation: a forward");
            const bool assertion = std::string(c.name).find("assertion") == 0;
            EXPECT_EQ(error.ExceptionClassName, assertion ? "EAssertionFailed" : "EConvertError");
            EXPECT_EQ(error.ExceptionMessage, assertion ? "assertion" : "bad value in a");
            // The stack where the job raised: the raising module among its first frames.
            ASSERT_GT(error.CallStack.Count(), 0);
            EXPECT_LE(error.CallStack.Count(), 100);
            bool inModule = false;
            for (int i = 0; i < std::min(6, error.CallStack.Count()); ++i)
                inModule |= error.CallStack.Strings(i).rfind(module + "+", 0) == 0;
            EXPECT_TRUE(inModule) << error.CallStack.Text();
        }
        EXPECT_EQ(script.Count("Jobs.JobsFailed"), 1);
        // After a failure the wizard goes to the page the failure enabled, Back locked.
        EXPECT_EQ(Current(), c.pagesDisabled ? "P9" : "P2");
        EXPECT_EQ(manager->IsPageEnabled(SetupPageClass<TPage<1>>()), !c.pagesDisabled);
        EXPECT_EQ(manager->IsPageEnabled(SetupPageClass<TPage<2>>()), !c.pagesDisabled);
        EXPECT_EQ(wizard->BackLockCount, 2);
        EXPECT_FALSE(wizard->BackBtn->Enabled());
        EXPECT_EQ(wizard->NextLockCount, 0);
        // Never set to the end after errors.
        EXPECT_EQ(JobPage()->ProgressBar->Position(), c.secondRuns ? 50 : 0);
    }
}

TEST_F(JobPageTest, AnEmptyListEndsAtOnceAndTheButtonsComeBackLater)
{
    script.FillJobs = [](TSetupBatchJobList&, TSetupBatchJobExecutionFrm&) {};
    Pages();
    Start();
    // The buttons' timer starts when the run ends, which comes after this: the time from here is
    // a lower bound that no delay in seeing the end can shorten.
    const DWORD started = GetTickCount();
    wizard->NextBtnClick();
    TScriptedJobPage& page = *JobPage();
    EXPECT_TRUE(page.JobsStarted);
    EXPECT_TRUE(page.NavigationLocked);
    EXPECT_FALSE(wizard->NextBtn->Enabled());
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return !page.JobsRunning; }));
    EXPECT_EQ(page.ProgressBar->Position(), 100);
    // Still locked until the timer gives the buttons back.
    EXPECT_EQ(wizard->NextLockCount, 1);
    ASSERT_TRUE(PumpUntil([&] { return Current() == "P2"; }));
    EXPECT_GE(GetTickCount() - started, 250u);
    EXPECT_EQ(manager->Errors.GetCount(), 0);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_EQ(wizard->BackLockCount, 0);
}

TEST_F(JobPageTest, LoadedPagesSaveBeforeTheFirstJobUnlessThePageSaysNot)
{
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst);
        TearDown();
        SetUp();
        int savesSeen = -1;
        script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm& page) {
            // The worker starts after the saves, so what it reads of the script is settled.
            NewJob(list, "a", 1, 100)->Before = [&] { savesSeen = script.Count("P1.Save"); };
            page.SaveAllPagesFirst = saveFirst;
        };
        Pages();
        RunJobPage();
        EXPECT_EQ(savesSeen, saveFirst ? 1 : 0);
    }
}

TEST_F(JobPageTest, CancelReachesEveryJobAndTheOnesNotYetRunArePassedOver)
{
    rt::TEvent reached;
    rt::TEvent release;
    std::vector<TScriptedJob*> jobs;
    script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm&) {
        jobs = {NewJob(list, "a", 1, 100), NewJob(list, "b", 2, 100)};
        jobs[0]->Reached = &reached;
        jobs[0]->WaitFor = &release;
    };
    Pages();
    Start();
    wizard->NextBtnClick();
    TScriptedJobPage& page = *JobPage();
    ASSERT_TRUE(PumpUntil([&] { return reached.WaitFor(0) == rt::wrSignaled; }));
    EXPECT_EQ(page.GetCurrentJob(), jobs[0]);
    page.Cancel();
    EXPECT_TRUE(jobs[0]->Cancelled);
    EXPECT_TRUE(jobs[1]->Cancelled);
    release.SetEvent();
    ASSERT_TRUE(PumpUntil([&] { return Current() != "Jobs"; }));
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a.Execute"}));
    EXPECT_EQ(page.GetCurrentJob(), nullptr);
}

// Three pages with the job page in the middle, in the real modal loop: Next is clicked on the
// first page, the job waits until a timer of the main thread lets it go (the main thread keeps
// serving messages during the run), the page moves on by itself, Finish is clicked.
TEST_F(JobPageTest, TheModalWizardRunsThroughTheJobPageToTheFinishPage)
{
    rt::TEvent release;
    script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm&) {
        NewJob(list, "a", 1, 100)->WaitFor = &release;
    };
    Add<TPage<1>>();
    Add<TScriptedJobPage>();
    Add<TPage<2>>();
    int timerRuns = 0;
    TTimer clicks(nullptr);
    clicks.SetInterval(100);
    clicks.SetOnTimer([&](rt::TPersistent*) {
        if (!wizard->Visible())
            return;
        const std::string current = Current();
        if (current == "P1" && wizard->NextBtn->Enabled())
            PostMessageA(wizard->NextBtn->Handle(), BM_CLICK, 0, 0);
        if (current == "Jobs" && JobPage()->JobsRunning && ++timerRuns == 3)
            release.SetEvent();
        if (current == "P2" && wizard->NextBtn->Enabled())
            PostMessageA(wizard->NextBtn->Handle(), BM_CLICK, 0, 0);
    });
    wizard->SetSetupManager(manager.get());
    const TModalResult result = wizard->ShowModal();
    EXPECT_EQ(result, mrOk);
    EXPECT_GE(timerRuns, 3);
    EXPECT_EQ(log.Get(), (std::vector<std::string>{"a.Execute"}));
    EXPECT_EQ(script.Count("P2.Save"), 1);
    EXPECT_EQ(wizard->PageInstances(), nullptr); // freed when the window was hidden
}

// The skinned wizard with both logos and a job page at half its run.
TEST_F(JobPageTest, ScreenshotOfTheSkinnedWizardWithAJobPageAtHalfItsRun)
{
    rt::TEvent reached;
    rt::TEvent release;
    script.FillJobs = [&](TSetupBatchJobList& list, TSetupBatchJobExecutionFrm&) {
        TScriptedJob* job = NewJob(list, "Copying files", 1, 100);
        job->Progress = {50};
        job->Reached = &reached;
        job->WaitFor = &release;
    };
    Add<TPage<1>>();
    Add<TScriptedJobPage>();
    Add<TPage<2>>();
    wizard->SetSetupManager(manager.get());
    wizard->SetupCaption = "Quillfen Search Setup";
    wizard->Show();
    wizard->NextBtnClick();
    TScriptedJobPage& page = *JobPage();
    ASSERT_TRUE(PumpUntil([&] { return reached.WaitFor(0) == rt::wrSignaled; }));
    Pump(200);
    EXPECT_EQ(page.ProgressBar->Position(), 50);
    EXPECT_EQ(page.DescriptionLabel->Caption(), "Copying files forward");
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Working");
    wizard->Repaint();
    Pump(100);
    // A scripted page and job: a picture of the fixture, beside the product's screenshots.
    auto shot = CaptureForm(*wizard, {});
    SaveFixturePicture(*shot, "wizard_jobpage");
    release.SetEvent();
    auto at = [&](int x, int y) { return PixelAt(*shot, x, y); };

    // The skin's header band and its amber rule, the paper body below.
    EXPECT_TRUE(Near(at(300, 5), RGB(0x2A, 0x6D, 0x7D), 24));
    EXPECT_TRUE(Near(at(300, 58), RGB(0xE0, 0xA0, 0x30), 2));
    EXPECT_TRUE(Near(at(4, 200), RGB(0xF4, 0xF1, 0xEA), 2));
    // The page shows the skin's paper where it has no control.
    EXPECT_TRUE(Near(at(40 + 200, 103 + 100), RGB(0xF4, 0xF1, 0xEA), 2));
    // The logo in its place: pixels that are not the band's.
    const TRect logo = wizard->ApplicationLogoImage->DestRect();
    EXPECT_EQ(logo.right - logo.left, 160);
    int logoPixels = 0;
    for (int y = 10; y < 58; ++y)
        for (int x = 15; x < 175; ++x) {
            const TColor p = at(x, y);
            logoPixels +=
                !Near(p, RGB(0x1E, 0x4D, 0x5C), 40) && !Near(p, RGB(0x2F, 0x7A, 0x8A), 40);
        }
    EXPECT_GT(logoPixels, 200);
    // The bar, at the top of the page area below the label: filled on its left half only.
    const int barY = 103 + 17 + 8;
    const TColor filled = at(40 + 20, barY);
    const TColor empty = at(40 + page.Width() - 20, barY);
    EXPECT_NE(filled, empty);
    EXPECT_EQ(at(40 + page.Width() / 2 - 20, barY), filled);

    ASSERT_TRUE(PumpUntil([&] { return Current() == "P2"; }));
    wizard->Hide();
}

} // namespace

}  // namespace jobpage_test
