// The editor of one custom button: a small modal form with the button's name (at most 15
// characters) and link; OK is enabled only while both hold more than blanks.
#pragma once

#include "forms/standardcontrols/actions.h"
#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"

#include <string>

namespace toolbarcontrols {

class TCustomButtonInfosFrm : public forms::TForm {
    RT_PUBLISHED
public:
    // Centred on the owner's form; the caller sets the caption.
    explicit TCustomButtonInfosFrm(forms::TComponent* owner);

    // Read back trimmed.
    std::string ButtonName() const;
    void SetButtonName(const std::string& value);
    std::string ButtonURL() const;
    void SetButtonURL(const std::string& value);

    forms::TLabel* NameLbl() const { return nameLbl_; }
    forms::TEdit* NameEdit() const { return nameEdit_; }
    forms::TLabel* LinkLb() const { return linkLb_; }
    forms::TEdit* URLEdit() const { return urlEdit_; }
    forms::TButton* OkBtn() const { return okBtn_; }
    forms::TButton* CancelBtn() const { return cancelBtn_; }
    forms::TAction* ActionOK() const { return actionOk_; }

protected:
    // The labels' and buttons' localised texts.
    void DoShow() override;

private:
    forms::TLabel* nameLbl_;
    forms::TEdit* nameEdit_;
    forms::TLabel* linkLb_;
    forms::TEdit* urlEdit_;
    forms::TButton* okBtn_;
    forms::TButton* cancelBtn_;
    forms::TActionList* actions_;
    forms::TAction* actionOk_;
};

} // namespace toolbarcontrols
