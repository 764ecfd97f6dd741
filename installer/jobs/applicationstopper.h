// Stopping what blocks setup: programs the user must close (only Firefox is probed; the Firefox
// connector cannot be replaced while it runs) and the desktop-search application itself, which is
// asked through its COM server to close and then watched until its executable file is released
// (with a progress form and retry questions in interactive runs).
#pragma once

#include "forms/standardcontrols/comctrls.h"
#include "forms/framework/forms.h"
#include "forms/standardcontrols/listboxes.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "installer/jobs/stoppercontrols.h"

#include <string>

// What stopping programs takes from the setup wizard's layer, built after this engine: the
// Firefox probe and the lookup of a class's registered server file. The program hands its
// implementation in at start-up; without one Firefox never counts as running and no server file
// is found (so no close request can be made).
class IApplicationStopperProbes {
public:
    virtual ~IApplicationStopperProbes() = default;
    virtual bool IsFirefoxRunning() = 0;
    // Kinds: bit 0 in-process server, bit 1 local server.
    virtual bool ComServerFileExists(const std::string& ClassID, int Kinds) = 0;
};
// Returns the probes it replaced.
IApplicationStopperProbes* SetApplicationStopperProbes(IApplicationStopperProbes* Probes);

// The dialog that lists the programs to close, with "Try Again" and "Cancel", under a header
// panel with the application's name and icon.
class TCloseProcessesFrm : public forms::TForm {
public:
    explicit TCloseProcessesFrm(forms::TComponent* Owner);

    void RefreshList();
    bool HasProcesses() const;
    void TryAgainBtnClick();

    forms::TWinControl* ProcessesPanel = nullptr;
    forms::TLabel* DescriptionLbl = nullptr;
    forms::TListBox* ProcessesList = nullptr;
    forms::TButton* TryAgainBtn = nullptr;
    forms::TButton* CancelBtn = nullptr;
};

// True when blocking programs run and the user cancelled; False when none runs (any more).
bool AskCloseBlockingPrograms();
// For runs that show no window: True when blocking programs run, each named in the log
// ("Setup cannot continue while this program runs: %s"); nobody is asked to close them.
bool BlockingProgramsRunSilently();

// The borderless progress form shown while the application's executable is still locked. Its
// panel is painted by the panel skin "MVRSetupPanelStopperFormService" of the branding's default
// skin.
class TApplicationStopperFrm : public forms::TForm {
public:
    TApplicationStopperFrm(forms::TComponent* Owner, const std::string& ExePath, DWORD BudgetMs);
    bool CloseQuery() override;

    forms::TCustomPanel* BackgroundPanel = nullptr;
    forms::TLabel* DescriptionLbl = nullptr;
    forms::TProgressBar* ProgressBar = nullptr;
    forms::TTimer* ShutdownDelayTimer = nullptr;

    bool Unlocked() const { return unlocked_; }
    bool Finishing() const { return finishing_; }

private:
    void TimerTick();

    std::string exePath_;
    DWORD budget_;
    DWORD elapsed_ = 0;
    bool unlocked_ = false;
    bool finishing_ = false;
};

// The application to stop: its executable (empty when it is not installed on a fixed drive),
// whether its running event exists, and the close request through its COM server.
std::string GetApplicationExecutablePath();
bool IsApplicationRunningForStop();
// Why the request could not be made goes to Reason when given (for the caller's line to come
// first), else to the log.
bool RequestApplicationClose(std::string* Reason = nullptr);
// Shows the stopper form modally; whether the file was released within the budget.
bool RunStopperDialog(const std::string& ExePath, DWORD BudgetMs);
// Stops the running application; False (error level 1, logged) when it could not be stopped.
bool StopRunningApplication();

// The branding's own application (not the installed branding's): running, and its service event.
bool IsApplicationRunning();
void WaitForServiceEvent(DWORD Milliseconds);
// Waits (dispatching messages) until the file can be opened for writing; TimeoutMs 0 waits
// without limit. Whether it was released.
bool WaitForFileUnlocked(const std::string& Path, DWORD TimeoutMs);
