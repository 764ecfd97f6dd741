// The popup-blocker options frame: the blocker's switches, its allowed sites and the reset of
// the blocked count. The switches and lists travel as named values; the frame's own blocker
// changes the stored allowed-site list (an added site at once, removed ones at Save).
#pragma once

#include "forms/standardcontrols/listboxes.h"
#include "forms/standardcontrols/stdctrls.h"
#include "toolbar/controls/options/preferenceframes.h"
#include "toolbar/lib/popups/popupblocker.h"

#include <memory>
#include <vector>

namespace ui {
class TCheckBox95;
class THyperLink;
} // namespace ui

namespace toolbarcontrols {

class TPopupBlockerPreferencesFrm : public TBasePreferencesControlFrm {
    RT_PUBLISHED
public:
    // The blocker over the user's "PopupBlocker" key of the toolbar's branding.
    TPopupBlockerPreferencesFrm(forms::TComponent* owner, HWND parentWindow);
    ~TPopupBlockerPreferencesFrm() override;

    void Load(toolbarengine::IKVOControlInternal* link) override;
    void Save(toolbarengine::IKVOControlInternal* link) override;

    // The typed site (trimmed) as an exception of the blocker, stored at once.
    void AddAllowedSite();
    // Takes the selected sites off the list; the blocker forgets them at Save.
    void DeleteAllowedSite();
    // "BlockedCount" 0 at once, and a message.
    void ResetCount();
    void UpdateEnableStates();

    toolbarlib::TPopupBlocker& Blocker() const { return *blocker_; }
    // The exception each row of the list stands for.
    toolbarlib::TPopupException* RowException(int index) const { return rows_.at(index); }

    forms::TLabel* GeneralLabel() const { return generalLabel_; }
    forms::TLabel* AllowedSitesLabel() const { return allowedSitesLabel_; }
    ui::TCheckBox95* EnablePopupBlockerBtn() const { return enableBtn_; }
    ui::TCheckBox95* ShowPopupBlockerCountBtn() const { return showCountBtn_; }
    ui::TCheckBox95* AnimatePopupButtonBtn() const { return animateBtn_; }
    ui::TCheckBox95* PlaySoundBtn() const { return playSoundBtn_; }
    ui::TCheckBox95* ChangeCursorBtn() const { return changeCursorBtn_; }
    ui::THyperLink* ResetPopupBlockerCountBtn() const { return resetLink_; }
    forms::TComboBox* BlockedUrlsCombo() const { return blockedCombo_; }
    forms::TListBox* PopupExceptionsView() const { return exceptionsView_; }
    forms::TButton* AddAllowedSiteBtn() const { return addBtn_; }
    forms::TButton* DeleteExceptionBtn() const { return deleteBtn_; }

private:
    ui::TCheckBox95* NewCheckBox(int top);
    void ListExceptions();

    forms::TLabel* generalLabel_;
    forms::TLabel* allowedSitesLabel_;
    ui::TCheckBox95* enableBtn_;
    ui::TCheckBox95* showCountBtn_;
    ui::TCheckBox95* animateBtn_;
    ui::TCheckBox95* playSoundBtn_;
    ui::TCheckBox95* changeCursorBtn_;
    ui::THyperLink* resetLink_;
    forms::TComboBox* blockedCombo_;
    forms::TListBox* exceptionsView_;
    forms::TButton* addBtn_;
    forms::TButton* deleteBtn_;
    std::unique_ptr<toolbarlib::TPopupBlocker> blocker_;
    // Beside the list box's rows: the exception of each.
    std::vector<toolbarlib::TPopupException*> rows_;
    rt::ComPtr<toolbarengine::IKVOControlInternal> link_;
};

} // namespace toolbarcontrols
