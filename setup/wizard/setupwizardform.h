// The setup wizard: the one modal window in which every interactive flow (install, uninstall,
// register files, setup, the error-only wizard) shows its pages. A flow fills a TSetupManager,
// hands it over with SetSetupManager, sets SetupCaption and CancelWithoutConfirmation and shows
// the wizard modally: 1 (OK) when the last page was passed, 2 (Cancel) when it was cancelled,
// or FinishModalResult when that was set. Pages steer the wizard only through the manager's
// callbacks (lock Next and Back, enable Cancel, move on, re-caption Next).
#pragma once

#include "forms/framework/forms.h"
#include "forms/standardcontrols/image.h"
#include "forms/standardcontrols/stdctrls.h"
#include "installer/wizard/setupbasepage.h"
#include "installer/wizard/setupmanager.h"
#include "ui/controls/qpxpanels.h"
#include "ui/skinning/skincontroller.h"

#include <memory>
#include <string>
#include <typeinfo>

// A dialog class asked before the wizard is cancelled: its name and its constructor (owner).
// SetupCancelFormClass<T>() gives the one record of a type.
struct TSetupCancelFormClassInfo {
    const char* Name;
    forms::TCustomForm* (*Create)(forms::TComponent* Owner);
};
using TSetupCancelFormClass = const TSetupCancelFormClassInfo*;

template <class TDialog> TSetupCancelFormClass SetupCancelFormClass()
{
    static const TSetupCancelFormClassInfo info{
        typeid(TDialog).name(),
        [](forms::TComponent* owner) -> forms::TCustomForm* { return new TDialog(owner); }};
    return &info;
}

// Asks whether the configuration is to be left: Exit answers 6 (Yes), Continue and Escape 7
// (No).
class TSetupWizardCancelFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TSetupWizardCancelFrm(forms::TComponent* Owner);

    forms::TImage* DlgIcon;
    forms::TLabel* MsgLbl;
    forms::TButton* ContinueBtn;
    forms::TButton* ExitBtn;
    // Shown instead of the design text when not empty.
    std::string Message;

    void FormShow();
    void FormKeyPress(char& Key);
};

class TSetupWizardFrm : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TSetupWizardFrm(forms::TComponent* Owner);
    ~TSetupWizardFrm() override;

    // Keeps the manager (not owned) and binds its five callbacks to this wizard.
    void SetSetupManager(TSetupManager* Manager);
    TSetupManager* SetupManager() const { return setupManager_; }
    // The frames of the showing; nil while the wizard is hidden.
    TSetupPageInstances* PageInstances() const { return pageInstances_.get(); }
    ui::TQPXPanelSkinController* SkinController() const { return skinController_; }

    forms::TButton* BackBtn;
    forms::TButton* NextBtn;
    forms::TButton* CancelBtn;
    ui::TQPXPanel* BackgroundPanel;
    forms::TLabel* DescriptionLbl;
    forms::TImage* ApplicationLogoImage;
    ui::TQPXPanel* MainPanel;
    ui::TQPXPanel* QPXPanelImageLogo;

    // Set by the flow before showing.
    std::string SetupCaption;
    std::string CancelMessage;
    bool CancelWithoutConfirmation = false;
    // None: no dialog before cancelling.
    TSetupCancelFormClass CancelFormClass = nullptr;
    // -1: none.
    int FinishModalResult = -1;
    // Set by the job pages while they run: the wizard can be neither cancelled nor closed.
    bool CancelBlocked = false;

    // Navigation state of one showing; ResetNavigation starts the next one afresh.
    TSetupBasePageFrm* CurrentPage = nullptr;
    TSetupBasePageFrm* ShownPage = nullptr;
    int StepCount = 0;
    int NextLockCount = 0;
    int BackLockCount = 0;
    bool Closing = false;

    // Before another showing of the one wizard: no page, no steps, no locks, not closing, not
    // blocked, and no forced result left from the last showing's close.
    void ResetNavigation();

    // The form's handlers and the manager's callbacks; the modal loop calls them, tests may too.
    void FormShow();
    void FormHide();
    void FormCloseQuery(bool& CanClose);
    void FormKeyPress(char& Key);
    void NextBtnClick() { GoNext(); }
    void BackBtnClick();
    void CancelBtnClick();
    void GoNext();
    // True when the wizard is cancelled (or finished through a close on its last page).
    bool ConfirmCancel();
    void LockNext(bool Lock);
    void LockBack(bool Lock);
    void EnableCancel(bool Value);
    void UpdateNextCaption();

private:
    void ShowCurrentPage();
    void CancelNow();
    bool NextReadsFinish() const;

    TSetupManager* setupManager_ = nullptr;
    std::unique_ptr<TSetupPageInstances> pageInstances_;
    ui::TQPXPanelSkinController* skinController_ = nullptr;
};

// The process-wide wizard, made on first use through the application's form factory.
TSetupWizardFrm* GetSetupWizardFrm();
// The wizard a page stands in; nil while the page is not placed in one.
TSetupWizardFrm* PageWizard(forms::TControl& Page);
