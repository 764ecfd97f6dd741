// The pages of the first-run configuration: how to configure (typical, custom or import), what to
// index, which integrations to install, the two pages that run the setup jobs, and the closing
// page. The pages steer each other only by enabling and disabling page classes in the setup
// manager, and hand the user's choices to the setup jobs through the run record
// (installer/run/installerinformation.h, under the setup's names of docs/installer.md).
#pragma once

#include "ui/controls/qpxpanels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "installer/jobs/batchjobs.h"
#include "setup/wizard/firstrunpages.h"
#include "setup/wizard/installpages.h"
#include "setup/wizard/mvrsetupbasepage.h"
#include "setup/wizard/jobprogresspage.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"

#include <string>

class TSetupInstallTypePageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupInstallTypePageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    ui::TRadioButton95* FullInstallRB;
    forms::TLabel* RecommendedLbl;
    forms::TLabel* FullInstallInfoLbl;
    ui::TRadioButton95* CustomInstallRB;
    forms::TLabel* CustomInstallInfoLbl;
    ui::TRadioButton95* ImportMVR1xSettingsRB;
    forms::TLabel* ImportMVR1xSettingsInfoLbl;
    bool FirstPrepare = true;
    bool OtherEditionFound = false;
    std::string OtherEditionID;
    std::string OtherEditionName;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void PreparePage() override;
    void ExitPage() override;
    bool CanLeavePage(TSetupManager* Manager) override;

    // Writes the choice into the run record and switches the pages that follow.
    void UpdateChoices();
    void FullInstallRBClick() { ChoiceClick(); }
    void CustomInstallRBClick() { ChoiceClick(); }
    void ImportMVR1xSettingsRBClick() { ChoiceClick(); }

private:
    void ChoiceClick();
    void ShowImportChoice();

    bool backLocked_ = false;
};

class TSetupIndexingSettingsPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupIndexingSettingsPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    ui::TCheckBox95* MyFilesChk;
    ui::TCheckBox95* MyContactsEmailsChk;
    ui::TCheckBox95* MyFavoritesChk;
    ui::TCheckBox95* UseDefaultSettingsChk;
    // Once the initial operations have run, their page stays off.
    bool InitialOperationsPassed = false;
    bool FirstPrepare = true;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void LoadSettings() override;
    void PreparePage() override;
    bool CanLeavePage(TSetupManager* Manager) override;

    // The click handler of the four boxes.
    void UpdatePages();
    void MyFilesChkClick() { UpdatePages(); }
    void MyContactsEmailsChkClick() { UpdatePages(); }
    void MyFavoritesChkClick() { UpdatePages(); }
    void UseDefaultSettingsChkClick() { UpdatePages(); }

private:
    bool updating_ = false;
};

// A job page of the setup: like the install's progress pages, the run can be neither cancelled
// nor closed, and a failure leaves only the setup's error page, with the errors in the installer
// log.
class TSetupJobPageFrm : public TInstallJobPageFrm {
    RT_PUBLISHED
public:
    TSetupJobPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

protected:
    void OnFailed() override;
};

class TSetupInitialOperationsPageFrm : public TSetupJobPageFrm {
    RT_PUBLISHED
public:
    TSetupInitialOperationsPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    void GetDescription(std::string& Text) override { Text = "Configuring initial settings"; }
};

class TSetupApplicationSetupFrm : public TSetupJobPageFrm {
    RT_PUBLISHED
public:
    TSetupApplicationSetupFrm(forms::TComponent* Owner, TSetupManager* Manager);

    bool JobsBuilt = false;

    void GetDescription(std::string& Text) override { Text = "Setting your preferences"; }
    // Fills the list on the first call: the reconfiguration of an existing user, else the
    // first-time setup.
    void PreparePage() override;
};

class TSetupIntegrationSettingsPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupIntegrationSettingsPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    ui::TQPXPanel* ToolbarsPanel;
    forms::TLabel* ToolbarsLbl;
    ui::TCheckBox95* InstallDeskbarChk;
    ui::TQPXPanel* TessaroPanel;
    ui::TCheckBox95* InstallBrowserToolbarChk;
    ui::TQPXPanel* BrowserSearchProviderIntegrationPanel;
    ui::THyperLink* LearnAboutSearchIntegrationsLnk;
    forms::TLabel* OtherOptionsLbl;
    ui::TCheckBox95* RunServiceAtStartupChk;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void LoadSettings() override;
    void SaveSettings() override;

    // The click handler of the deskbar box.
    void UpdateChoices();
    void UpdatePageSetupClick() { UpdateChoices(); }
    void InstallBrowserToolbarChkClick();
    void ShowToolbarChoice(bool Value);
    void LearnAboutSearchIntegrationsLnkClick();

private:
    bool TessaroSetByPolicy();
};

class TSetupFinishedPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TSetupFinishedPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    forms::TLabel* CanNowUseLbl;
    ui::TCheckBox95* UninstallNowChk;
    ui::TCheckBox95* RunMVRNowChk;
    forms::TLabel* MVR1xDeactivatedNoteLbl;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void PreparePage() override;
    void EnterPage() override;

    void RunMVRNowChkClick();
    void UninstallNowChkClick();

private:
    // The design positions, which every preparation starts from.
    int runTop_ = 85;
    int noteTop_ = 140;
    bool backLocked_ = false;
};
