// The job page and its worker thread.
#include "setup/wizard/jobprogresspage.h"

#include "forms/framework/application.h"
#include "forms/drawing/screen.h"
#include "foundation/streams/componentvars.h"
#include "network/errors/errortracer.h"
#include "setup/integration/toolbarbridge.h"

#include <objbase.h>

using namespace forms;

RT_PUBLISH(TSetupBatchJobExecutionFrm, TMVRSetupBasePageFrm)

// --- the worker ----------------------------------------------------------------------------

TSetupExecutionThread::~TSetupExecutionThread() = default;

void TSetupExecutionThread::ReportJobProgress(int Position)
{
    ProgressPosition = Position;
    if (OnProgress)
        Synchronize([this, Position] { OnProgress(Position); });
}

void TSetupExecutionThread::Execute()
{
    if (JobList == nullptr)
        return;
    Synchronize([] { Screen().SetCursor(crAppStart); });
    const HRESULT com = CoInitialize(nullptr);
    // Also when something leaves the run: the jobs' COM objects go in this apartment.
    struct TCleanup {
        TSetupExecutionThread& thread;
        HRESULT com;
        ~TCleanup()
        {
            thread.Synchronize([] { Screen().SetCursor(crDefault); });
            FreeToolbarBridge();
            if (SUCCEEDED(com))
                CoUninitialize();
        }
    } cleanup{*this, com};

    if (JobList->GetCount() == 0 || SetupManager == nullptr)
        return;
    runner_.StopAtFatalError = StopAtFatalError;
    runner_.OnJobStart = [this](TSetupBatchJob&, int low, int high) {
        ProgressLow = low;
        ProgressHigh = high;
        if (OnDescription)
            Synchronize([this] { OnDescription(); });
        ReportJobProgress(low);
    };
    runner_.OnProgress = [this](int position) { ReportJobProgress(position); };
    // The stack where the job's exception was raised, as the tracer recorded it for this thread.
    runner_.OnCaptureCallStack = [](rt::TStrings& lines) {
        rt::TStringList registers;
        GetExceptionTracer().GetLastRaiseInfo(lines, registers);
    };
    runner_.Run(*JobList, *SetupManager);
}

// --- the page ------------------------------------------------------------------------------

TSetupBatchJobExecutionFrm::TSetupBatchJobExecutionFrm(TComponent* Owner, TSetupManager* Manager)
    : TMVRSetupBasePageFrm(Owner, Manager)
{
    SetBounds(0, 0, 275, 141);

    DescriptionLabel = new TLabel(this);
    DescriptionLabel->SetParent(this);
    DescriptionLabel->SetAutoSize(false);
    DescriptionLabel->SetBounds(0, 0, 275, 13);
    DescriptionLabel->SetAlign(alTop);
    DescriptionLabel->SetTransparent(true);
    DescriptionLabel->SetCaption(
        GetComponentVars().ExpandVars("Please wait while %APPNAME% finishes the setup..."));

    Spacer = new TBevel(this);
    Spacer->SetParent(this);
    Spacer->SetShape(bsSpacer);
    Spacer->SetBounds(0, 13, 275, 4);
    Spacer->SetAlign(alTop);

    ProgressBar = new TProgressBar(this);
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(0, 17, 275, 16);
    ProgressBar->SetAlign(alTop);
    ProgressBar->SetSmooth(true);

    OnThreadTerminateTimer = new TTimer(this);
    OnThreadTerminateTimer->SetEnabled(false);
    OnThreadTerminateTimer->SetInterval(300);
    OnThreadTerminateTimer->SetOnTimer([this](rt::TPersistent*) { OnThreadTerminateTimerTimer(); });
}

TSetupBatchJobExecutionFrm::~TSetupBatchJobExecutionFrm()
{
    EndJobs();
}

void TSetupBatchJobExecutionFrm::EndJobs()
{
    if (executionThread_ == nullptr)
        return;
    // The end of the run must not reach a page that is going.
    destroying_ = true;
    if (!executionThread_->Finished())
        CancelJobs();
    executionThread_.reset();
}

void TSetupBatchJobExecutionFrm::EnterPage()
{
    if (!JobsStarted)
        DescriptionLabel->SetCaption(InitialDescription);
    AdvanceWhenDone = true;
    DisableNext(true);
    DisableBack(true);
    NavigationLocked = true;
    StartJobs();
}

void TSetupBatchJobExecutionFrm::StartJobs()
{
    if (JobsStarted)
        return;
    if (AdvanceWhenDone && !NavigationLocked) {
        DisableNext(true);
        DisableBack(true);
        NavigationLocked = true;
    }
    executionThread_.reset(new TSetupExecutionThread());
    executionThread_->JobList = JobList;
    executionThread_->SetupManager = GetManager();
    executionThread_->OnDescription = [this] { UpdateDescription(); };
    executionThread_->OnProgress = [this](int position) { SetProgress(position); };
    executionThread_->StopAtFatalError = StopAtFatalError;
    if (SaveAllPagesFirst)
        SaveAllPages();
    // Jobs that need the toolbar bridge make their own in the worker.
    FreeToolbarBridge();
    JobsStarted = true;
    executionThread_->SetOnTerminate([this](rt::TThread&) { ThreadTerminated(); });
    executionThread_->Start();
    JobsRunning = true;
}

void TSetupBatchJobExecutionFrm::CancelJobs()
{
    if (JobList == nullptr)
        return;
    for (int i = 0; i < JobList->GetCount(); ++i)
        JobList->GetJob(i)->Cancel();
}

void TSetupBatchJobExecutionFrm::Cancel()
{
    if (executionThread_ != nullptr)
        CancelJobs();
}

void TSetupBatchJobExecutionFrm::PreparePage()
{
    TMVRSetupBasePageFrm::PreparePage();
    SetDoubleBuffered(true);
    ProgressBar->SetDoubleBuffered(true);
}

TSetupBatchJob* TSetupBatchJobExecutionFrm::GetCurrentJob() const
{
    return executionThread_ != nullptr ? executionThread_->CurrentJob() : nullptr;
}

void TSetupBatchJobExecutionFrm::UpdateDescription()
{
    // The worker waits for this call, so its current job cannot change meanwhile.
    TSetupBatchJob* job = GetCurrentJob();
    if (job == nullptr || GetManager() == nullptr)
        return;
    std::string text;
    job->GetDescription(GetManager()->Direction, text);
    DescriptionLabel->SetCaption(text);
}

void TSetupBatchJobExecutionFrm::SetProgress(int Position)
{
    ProgressBar->SetPosition(Position);
    Application().ProcessMessages();
}

void TSetupBatchJobExecutionFrm::ThreadTerminated()
{
    if (destroying_)
        return;
    JobsRunning = false;
    JobsEnded();
    TSetupManager* manager = GetManager();
    if (manager == nullptr)
        return;
    // The run happens once: Back and Next pass over this page from now on.
    for (TSetupPageClass pageClass : manager->PageClasses)
        if (GetPageByClass(pageClass) == this)
            SetPageEnabled(pageClass, false);
    if (manager->Errors.GetCount() == 0) {
        ProgressBar->SetPosition(ProgressBar->Max());
    } else {
        if (!manager->Errors.HasNoSevereErrors())
            manager->EnableAllPages(false);
        JobsFailed();
    }
    OnThreadTerminateTimer->SetEnabled(true);
}

void TSetupBatchJobExecutionFrm::OnThreadTerminateTimerTimer()
{
    OnThreadTerminateTimer->SetEnabled(false);
    if (NavigationLocked) {
        DisableNext(false);
        // After errors Back stays locked for good.
        const bool errors = GetManager() != nullptr && GetManager()->Errors.GetCount() > 0;
        DisableBack(errors);
    }
    AfterJobs();
    if (AdvanceWhenDone)
        GoNext();
}
