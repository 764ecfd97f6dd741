// The installation-folder page of the install wizard: the folder with the space it needs and the
// space its drive has, Browse through "Select Folder", and the checks a folder must pass before
// the install may go on (write access, a creatable folder, no other product in it, enough space,
// and on an upgrade the installed version's consent).
#pragma once

#include "forms/standardcontrols/stdctrls.h"
#include "forms/framework/timers.h"
#include "setup/wizard/mvrsetupbasepage.h"
#include "ui/controls/hyperlinks.h"

#include <string>

class TInstallFolderPageFrm : public TMVRSetupBasePageFrm {
    RT_PUBLISHED
public:
    TInstallFolderPageFrm(forms::TComponent* Owner, TSetupManager* Manager);

    forms::TEdit* InstallFolderEdt;
    ui::THyperLink* BrowseFolderLnk;
    forms::TLabel* RequiredLbl;
    forms::TLabel* RequiredSpaceLbl;
    forms::TLabel* AvailableLbl;
    forms::TLabel* AvailableSpaceLbl;

    bool FirstPrepare = true;
    bool SpaceWarningPending = false;
    bool AccessWarningPending = false;
    // "%s" is the short application name.
    std::string DiskSpaceMessage;
    // The installed version refused this installation: the wizard is wound up.
    bool Refused = false;

    void GetCaption(std::string& Text) override { Text.clear(); }
    void GetDescription(std::string& Text) override;
    int GetLogoFlags() override { return 3; }
    void PreparePage() override;
    // Shows a warning left pending by PreparePage, once.
    void EnterPage() override;
    // Validates the folder and stores it in the run record.
    bool CanLeavePage(TSetupManager* Manager) override;

    void InstallFolderEdtChange();
    void BrowseFolderLnkClick();

private:
    void ShowError(const std::string& Message);
    // Logs why the folder cannot take the install and asks for another.
    void RefuseFolder(const std::string& Reason);
    void Refuse();

    forms::TTimer* closeTimer_ = nullptr;
};
