#include "toolbar/controls/options/custombuttonseditor.h"

#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/resourcestringsrepository.h"

using namespace forms;

namespace toolbarcontrols {

namespace {

constexpr int kOkText = 0;
constexpr int kCancelText = 1;
constexpr int kNameLabelText = 23;
constexpr int kLinkLabelText = 24;

} // namespace

RT_PUBLISH(TCustomButtonInfosFrm, TForm)

TCustomButtonInfosFrm::TCustomButtonInfosFrm(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsDialog);
    SetBorderIcons(BorderIcon(biSystemMenu));
    SetPosition(poOwnerFormCenter);
    SetClientWidth(306);
    SetClientHeight(107);

    nameLbl_ = new TLabel(this);
    nameLbl_->SetParent(this);
    nameLbl_->SetBounds(8, 12, 48, 13);
    nameEdit_ = new TEdit(this);
    nameEdit_->SetParent(this);
    nameEdit_->SetBounds(60, 8, 238, 21);
    nameEdit_->SetMaxLength(15);
    nameEdit_->SetTabStop(true);
    nameLbl_->SetFocusControl(nameEdit_);
    linkLb_ = new TLabel(this);
    linkLb_->SetParent(this);
    linkLb_->SetBounds(8, 44, 48, 13);
    urlEdit_ = new TEdit(this);
    urlEdit_->SetParent(this);
    urlEdit_->SetBounds(60, 40, 238, 21);
    urlEdit_->SetTabStop(true);
    linkLb_->SetFocusControl(urlEdit_);

    okBtn_ = new TButton(this);
    okBtn_->SetParent(this);
    okBtn_->SetBounds(142, 74, 75, 25);
    okBtn_->SetDefault(true);
    okBtn_->SetTabStop(true);
    cancelBtn_ = new TButton(this);
    cancelBtn_->SetParent(this);
    cancelBtn_->SetBounds(223, 74, 75, 25);
    cancelBtn_->SetCancel(true);
    cancelBtn_->SetModalResult(mrCancel);
    cancelBtn_->SetTabStop(true);

    actions_ = new TActionList(this);
    actionOk_ = new TAction(this);
    actionOk_->SetActionList(actions_);
    actionOk_->OnUpdate = [this](rt::TPersistent*) {
        actionOk_->SetEnabled(!ButtonName().empty() && !ButtonURL().empty());
    };
    actionOk_->OnExecute = [this](rt::TPersistent*) { SetModalResult(mrOk); };
    actionOk_->LinkControl(okBtn_);
    const auto update = [this](rt::TPersistent*) { actions_->UpdateActions(); };
    nameEdit_->OnChange = update;
    urlEdit_->OnChange = update;
    actions_->UpdateActions();
}

std::string TCustomButtonInfosFrm::ButtonName() const
{
    return rt::Trim(nameEdit_->Text());
}

void TCustomButtonInfosFrm::SetButtonName(const std::string& value)
{
    nameEdit_->SetText(value);
    actions_->UpdateActions();
}

std::string TCustomButtonInfosFrm::ButtonURL() const
{
    return rt::Trim(urlEdit_->Text());
}

void TCustomButtonInfosFrm::SetButtonURL(const std::string& value)
{
    urlEdit_->SetText(value);
    actions_->UpdateActions();
}

void TCustomButtonInfosFrm::DoShow()
{
    const auto texts = toolbarlib::GetResourcestringsRepository();
    nameLbl_->SetCaption(texts->Text(kNameLabelText));
    linkLb_->SetCaption(texts->Text(kLinkLabelText));
    actionOk_->SetCaption(texts->Text(kOkText));
    cancelBtn_->SetCaption(texts->Text(kCancelText));
    actions_->UpdateActions();
    TForm::DoShow();
}

} // namespace toolbarcontrols
