#include "installer/jobs/applicationstopper.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "config/brandinggraphics.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/streams/componentvars.h"
#include "foundation/files/filetools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace forms;

namespace {

// Until the toolkit's controls are handed in: plain panels, no icon, no skin.
class TPlainStopperControls : public IStopperControls {
public:
    forms::TWinControl* NewHeaderPanel(TComponent* Owner) override { return new TPanel(Owner); }
    void SetHeaderIcon(forms::TWinControl&, TIcon&) override {}
    TCustomPanel* NewFormPanel(TComponent* Owner) override { return new TPanel(Owner); }
    void SkinFormPanel(TForm&, TCustomPanel&, const std::string&) override {}
};

std::mutex servicesLock;
IApplicationStopperProbes* probes = nullptr;
TPlainStopperControls plainControls;
IStopperControls* controls = &plainControls;

IStopperControls& CurrentControls()
{
    std::lock_guard<std::mutex> guard(servicesLock);
    return *controls;
}

constexpr DWORD kSilentBudgetMs = 25000;
constexpr DWORD kFirstWaitMs = 2000;
constexpr DWORD kStopperBudgetMs = 25000;
constexpr unsigned kStopperTickMs = 500;
constexpr unsigned kStopperFinishMs = 750;

bool FirefoxRunning()
{
    std::lock_guard<std::mutex> guard(servicesLock);
    return probes != nullptr && probes->IsFirefoxRunning();
}

// The programs that block setup and run now, by the names the close-programs dialog lists.
std::vector<std::string> RunningBlockingPrograms()
{
    std::vector<std::string> running;
    if (FirefoxRunning())
        running.push_back("Firefox");
    return running;
}

bool ServerFileExists(const std::string& classID)
{
    std::lock_guard<std::mutex> guard(servicesLock);
    return probes != nullptr && probes->ComServerFileExists(classID, 3);
}

// Which application is stopped: the installed branding's when an install upgrades it, else this
// branding's own.
bool UsesInstalledService()
{
    const TInstallerInformation& run = InstallerInformation();
    return run.InstallerState() == isInstall && run.UpgradeFromOlderVersion();
}

std::string RunningEventName()
{
    const TInstallerInformation& run = InstallerInformation();
    if (UsesInstalledService() && !run.Installed.InstalledServiceEventName.empty())
        return run.Installed.InstalledServiceEventName;
    return installer::Core().NexoraRunningEventName();
}

std::string ServiceClassID()
{
    const TInstallerInformation& run = InstallerInformation();
    if (UsesInstalledService() && !run.Installed.InstalledServiceClassID.empty())
        return run.Installed.InstalledServiceClassID;
    return installer::Core().ServiceClassID();
}

} // namespace

IApplicationStopperProbes* SetApplicationStopperProbes(IApplicationStopperProbes* Probes)
{
    std::lock_guard<std::mutex> guard(servicesLock);
    return std::exchange(probes, Probes);
}

IStopperControls* SetStopperControls(IStopperControls* Controls)
{
    std::lock_guard<std::mutex> guard(servicesLock);
    IStopperControls* previous = controls == &plainControls ? nullptr : controls;
    controls = Controls != nullptr ? Controls : &plainControls;
    return previous;
}

// ---- close-programs dialog ---------------------------------------------------------------------

TCloseProcessesFrm::TCloseProcessesFrm(TComponent* Owner) : TForm(Owner)
{
    SetCaption(GetComponentVars().ExpandVars("%APPNAME% Setup"));
    SetBorderStyle(bsDialog);
    SetBorderIcons(BorderIcon(biSystemMenu) | BorderIcon(biMinimize));
    SetPosition(poScreenCenter);
    SetClientWidth(365);
    SetClientHeight(184);

    IStopperControls& controls = CurrentControls();
    ProcessesPanel = controls.NewHeaderPanel(this);
    ProcessesPanel->SetParent(this);
    ProcessesPanel->SetAlign(alTop);
    ProcessesPanel->SetHeight(44);
    ProcessesPanel->SetCaption(InstallerBranding().GetResourceString("SLongApplicationName"));
    const rt::ComPtr<IStorage> resources = InstallerBranding().OpenSubStorage("Resources");
    const std::unique_ptr<TGraphic> icon =
        resources ? LoadGraphicFromStorage("ApplicationIcon.ico", resources.Get(), "Resources")
                  : nullptr;
    if (auto* applicationIcon = dynamic_cast<TIcon*>(icon.get()))
        controls.SetHeaderIcon(*ProcessesPanel, *applicationIcon);

    DescriptionLbl = new TLabel(this);
    DescriptionLbl->SetParent(this);
    DescriptionLbl->SetWordWrap(true);
    DescriptionLbl->SetBounds(12, 52, 341, 30);
    DescriptionLbl->SetCaption(GetComponentVars().ExpandVars(
        "The following applications need to be closed before %APPNAME% can continue the "
        "setup."));

    ProcessesList = new TListBox(this);
    ProcessesList->SetParent(this);
    ProcessesList->SetBounds(12, 84, 341, 58);

    TryAgainBtn = new TButton(this);
    TryAgainBtn->SetParent(this);
    TryAgainBtn->SetCaption("Try Again");
    TryAgainBtn->SetBounds(196, 150, 75, 25);
    TryAgainBtn->SetDefault(true);
    TryAgainBtn->OnClick = [this](rt::TPersistent*) { TryAgainBtnClick(); };

    CancelBtn = new TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetBounds(278, 150, 75, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(mrCancel);

    RefreshList();
}

void TCloseProcessesFrm::RefreshList()
{
    ProcessesList->Items().Clear();
    for (const std::string& name : RunningBlockingPrograms())
        ProcessesList->Items().Add(name);
}

bool TCloseProcessesFrm::HasProcesses() const
{
    return ProcessesList->Count() > 0;
}

void TCloseProcessesFrm::TryAgainBtnClick()
{
    RefreshList();
    if (!HasProcesses())
        SetModalResult(mrOk);
}

bool AskCloseBlockingPrograms()
{
    std::unique_ptr<TCloseProcessesFrm> form = std::make_unique<TCloseProcessesFrm>(nullptr);
    if (!form->HasProcesses())
        return false;
    return form->ShowModal() != mrOk;
}

bool BlockingProgramsRunSilently()
{
    const std::vector<std::string> running = RunningBlockingPrograms();
    for (const std::string& name : running)
        installer::Log(rt::Format("Setup cannot continue while this program runs: %s", {name}));
    return !running.empty();
}

// ---- stopper form ------------------------------------------------------------------------------

TApplicationStopperFrm::TApplicationStopperFrm(TComponent* Owner, const std::string& ExePath,
                                               DWORD BudgetMs)
    : TForm(Owner), exePath_(ExePath), budget_(BudgetMs == 0 ? 1 : BudgetMs)
{
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetPosition(poScreenCenter);
    SetClientWidth(412);
    SetClientHeight(87);
    SetCaption(
        rt::Format("%s Setup", {InstallerBranding().GetResourceString("SShortApplicationName")}));

    IStopperControls& controls = CurrentControls();
    BackgroundPanel = controls.NewFormPanel(this);
    BackgroundPanel->SetParent(this);
    BackgroundPanel->SetAlign(alClient);

    DescriptionLbl = new TLabel(this);
    DescriptionLbl->SetParent(BackgroundPanel);
    DescriptionLbl->SetBounds(16, 18, 380, 16);
    DescriptionLbl->Font().SetStyle(FontStyle(fsBold));
    DescriptionLbl->SetTransparent(true);
    DescriptionLbl->SetCaption(
        GetComponentVars().ExpandVars("Please wait while %APPNAME% is being closed..."));

    ProgressBar = new TProgressBar(this);
    ProgressBar->SetParent(BackgroundPanel);
    ProgressBar->SetBounds(16, 48, 380, 18);
    ProgressBar->SetMin(0);
    ProgressBar->SetMax(100);

    BackgroundPanel->SetDoubleBuffered(true);
    ProgressBar->SetDoubleBuffered(true);

    ShutdownDelayTimer = new TTimer(this);
    ShutdownDelayTimer->SetEnabled(false);
    ShutdownDelayTimer->SetInterval(kStopperTickMs);
    ShutdownDelayTimer->SetOnTimer([this](rt::TPersistent*) { TimerTick(); });

    OnShow = [this](rt::TPersistent*) {
        elapsed_ = 0;
        ShutdownDelayTimer->SetEnabled(true);
    };

    controls.SkinFormPanel(*this, *BackgroundPanel, "MVRSetupPanelStopperFormService");
}

bool TApplicationStopperFrm::CloseQuery()
{
    // The user cannot close the form while it waits; only the timer's last tick does.
    if (ShutdownDelayTimer->Enabled())
        return false;
    return TForm::CloseQuery();
}

void TApplicationStopperFrm::TimerTick()
{
    if (finishing_) {
        ShutdownDelayTimer->SetEnabled(false);
        Close();
        return;
    }
    elapsed_ += ShutdownDelayTimer->Interval();
    ProgressBar->SetPosition(static_cast<int>(std::min<DWORD>(elapsed_, budget_) * 100 / budget_));
    unlocked_ = !IsFileLocked(exePath_);
    if (unlocked_ || elapsed_ >= budget_) {
        ProgressBar->SetPosition(ProgressBar->Max());
        ShutdownDelayTimer->SetInterval(kStopperFinishMs);
        finishing_ = true;
    }
}

// ---- stopping ----------------------------------------------------------------------------------

std::string GetApplicationExecutablePath()
{
    const TInstallerInformation& run = InstallerInformation();
    if (UsesInstalledService() && !run.Installed.InstalledServicePath.empty() &&
        rt::FileExists(run.Installed.InstalledServicePath))
        return run.Installed.InstalledServicePath;
    const std::string root = InstallerAppConfig().GlobalConfig().RootFolder();
    if (root.empty() || !IsPathOnFixedDrive(root) || !rt::DirectoryExists(root))
        return {};
    return rt::IncludeTrailingPathDelimiter(root) + installer::Core().NexoraServiceExeName();
}

bool IsApplicationRunningForStop()
{
    const std::string name = RunningEventName();
    return !name.empty() && InstallerEventExists(name);
}

bool RequestApplicationClose(std::string* Reason)
{
    try {
        const std::string classID = ServiceClassID();
        if (classID.empty() || !ServerFileExists(classID))
            return false;
        rt::ComPtr<INexoraService> service = CreateNexoraObject<INexoraService>(classID);
        RequestNexoraServiceClose(service.Get());
        return true;
    } catch (...) {
        const std::string reason =
            "Close request to the application failed: " + rt::DescribeCurrentException();
        if (Reason)
            *Reason = reason;
        else
            installer::Log(reason);
        return false;
    }
}

bool RunStopperDialog(const std::string& ExePath, DWORD BudgetMs)
{
    auto form = std::make_unique<TApplicationStopperFrm>(nullptr, ExePath, BudgetMs);
    form->ShowModal();
    return form->Unlocked();
}

bool WaitForFileUnlocked(const std::string& Path, DWORD TimeoutMs)
{
    const DWORD started = GetTickCount();
    while (IsFileLocked(Path) && (TimeoutMs == 0 || GetTickCount() - started < TimeoutMs)) {
        Sleep(55);
        DispatchThreadMessages();
    }
    return !IsFileLocked(Path);
}

bool StopRunningApplication()
{
    const std::string path = GetApplicationExecutablePath();
    if (path.empty() || !IsPathOnFixedDrive(path) || !rt::FileExists(path))
        return true;
    ClearReadOnlyAttribute(path);
    if (!IsApplicationRunningForStop())
        return true;

    const bool silent = InstallerInformation().Silent();
    const std::string name = InstallerBranding().GetResourceString("SShortApplicationName");
    if (std::string reason; !RequestApplicationClose(&reason)) {
        if (!silent)
            MessageDlg(
                rt::Format("Cannot close %s.\r\nPlease close the program and try again.", {name}),
                mtError, MsgDlgBtn(mbOK));
        installer::Log("Call to CloseNexoraService() failed. Cannot stop application.");
        installer::LogReason(reason);
        SetInstallerErrorLevel(1);
        return false;
    }
    if (silent) {
        if (WaitForFileUnlocked(path, kSilentBudgetMs))
            return true;
        installer::Log("Could not stop application in required delay.");
        SetInstallerErrorLevel(1);
        return false;
    }
    if (WaitForFileUnlocked(path, kFirstWaitMs))
        return true;
    while (true) {
        if (RunStopperDialog(path, kStopperBudgetMs))
            return true;
        if (MessageDlg(rt::Format("Could not close %s.\r\nWould you like to try again?", {name}),
                       mtWarning, mbYesNo) != mrYes) {
            installer::Log("Could not stop application in required delay.");
            SetInstallerErrorLevel(1);
            return false;
        }
        if (IsApplicationRunningForStop())
            RequestApplicationClose();
    }
}

bool IsApplicationRunning()
{
    return InstallerEventExists(installer::Core().NexoraRunningEventName());
}

void WaitForServiceEvent(DWORD Milliseconds)
{
    if (!IsApplicationRunning())
        return;
    const rt::TKernelHandle event(
        OpenEventA(SYNCHRONIZE, FALSE, installer::Core().NexoraServiceEventName().c_str()));
    if (event)
        WaitForSingleObject(event.Get(), Milliseconds);
}
