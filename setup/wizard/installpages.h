// The pages of the install, register-files, uninstall and error-only wizards: welcome, licence,
// install progress, install finished, the error page and the 1.x removal error page, file
// registration and uninstall progress. The progress pages run the installer's job lists and
// decide from their jobs' callbacks which pages the wizard shows next. The callbacks run on the
// job page's worker: they only switch pages on and off in the setup manager and write the run
// record's flags and codes, never controls; the wizard applies the switches once the run ended.
#pragma once

#include "forms/standardcontrols/stdctrls.h"
#include "installer/jobs/batchjobs.h"
#include "setup/wizard/firstrunpages.h"
#include "setup/wizard/mvrsetupbasepage.h"
#include "setup/wizard/jobprogresspage.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"
#include "ui/controls/qpxlabels.h"

#include <string>

class TSetupWizardFrm;

class TInstallWelcomePageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TInstallWelcomePageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    ui::TQPXLabel* MessageLbl;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    // Chooses the text; the page stays on only for a Beta build or a 1.x installation found.
    void LoadSettings() override;
};

class TInstallLicensePageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TInstallLicensePageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    forms::TMemo* LicenseMemo;
    ui::TCheckBox95* AcceptChk;
    ui::THyperLink* PrivacyStatementLnk;
    ui::THyperLink* PrintLicenseLnk;
    // The page holds one lock on Next until the licence is accepted.
    bool AcceptLock = false;
    bool FirstPrepare = true;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 1; }
    void PreparePage() override;
    void ExitPage() override;
    void BeforeNext(bool& Stay) override;
    bool CanLeavePage(TSetupManager* Manager) override;

    void AcceptChkClick();
    void PrivacyStatementLnkClick();
    void PrintLicenseLnkClick();
};

class TInstallFinishedPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TInstallFinishedPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    forms::TLabel* AdditionalSetupInfoLbl;
    ui::TRadioButton95* RebootNowRB;
    ui::TRadioButton95* RebootLaterRB;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void PreparePage() override;
    void EnterPage() override;
    // Records the restart choice.
    bool CanLeavePage(TSetupManager* Manager) override;

private:
    bool backLocked_ = false;
};

// The error page and the 1.x removal error page: a message, an online-support link under it, and
// no way back.
class TInstallErrorPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TInstallErrorPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    forms::TLabel* MessageLbl;
    ui::THyperLink* OnlineSupportHL;

    void GetCaption(std::string& Text) override { Text.clear(); }
    // By the installer's mode.
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void PreparePage() override;
    void EnterPage() override;
    // Removes the startup entries the failed run may have left.
    bool CanLeavePage(TSetupManager* Manager) override;

    void OnlineSupportHLClick();
    void FrameResize();

protected:
    void LockBackOnce();

private:
    bool backLocked_ = false;
};

class TUninstallMVR1ErrorPageFrm : public TInstallErrorPageFrm {
    RT_PUBLISHED
public:
    TUninstallMVR1ErrorPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    void GetDescription(std::string& Text) override;
    // By the legacy uninstaller's code.
    void PreparePage() override;
};

// The error texts, by installer mode (1 install .. 4 setup) and by the legacy uninstaller's code;
// Name is the 1.x installation's display name.
std::string InstallErrorDescription(int Mode);
std::string InstallErrorMessage(int Mode, int ErrorCode);
std::string LegacyRemovalErrorText(int Code, const std::string& Name, bool& ShowSupport);

// The three progress pages: Cancel off and the wizard's cancel blocked while they are current; a
// run that failed goes to ErrorPage with error code 0xFFFF and the run's errors in the log.
class TInstallJobPageFrm : public TSetupBatchJobExecutionFrm {
    RT_PUBLISHED
public:
    TInstallJobPageFrm(forms::TComponent* Owner, TSetupManager* Manager);
    ~TInstallJobPageFrm() override;

    void GetCaption(std::string& Text) override { Text.clear(); }
    int GetLogoFlags() override { return 3; }
    void EnterPage() override;
    void ExitPage() override;
    void JobsFailed() override;

    // Every job cancelled, every page off, the error page on, error level 1.
    void FailTo(TSetupPageClass ErrorPage);
    // The setup pages after a successful install: off on Windows Vista or later (error level 2:
    // they run in a later, non-elevated start), else chosen by the user's configuration.
    void EnableSetupPages();

    TSetupBatchJobList Jobs;

protected:
    virtual void OnFailed() = 0;
};

class TInstallProgressPageFrm : public TInstallJobPageFrm {
    RT_PUBLISHED
public:
    TInstallProgressPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    bool JobsBuilt = false;

    void GetDescription(std::string& Text) override;
    // Builds the install jobs on the first call.
    void PreparePage() override;

    void OnRestartNeeded();
    void OnInstalled();
    void OnInstallFailed();
    void OnMVR1xRemovalFailed();

protected:
    void OnFailed() override { OnInstallFailed(); }
};

class TInstallFileRegistrationFrm : public TInstallJobPageFrm {
    RT_PUBLISHED
public:
    TInstallFileRegistrationFrm(forms::TComponent* Owner, TSetupManager* Manager);

    void GetDescription(std::string& Text) override;

    void OnFilesRegistered();
    void OnRegistrationFailed();

protected:
    void OnFailed() override { OnRegistrationFailed(); }
};

class TUninstallProgressPageFrm : public TInstallJobPageFrm {
    RT_PUBLISHED
public:
    TUninstallProgressPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    void GetDescription(std::string& Text) override;

    void OnUninstallCompleted();
    void OnUninstallFailed();

protected:
    void OnFailed() override { OnUninstallFailed(); }
};
