#include "toolbar/controls/options/custombuttonsframe.h"

#include "forms/standardcontrols/dialogs.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/custombuttonseditor.h"
#include "toolbar/controls/options/framesupport.h"

#include <memory>
#include <vector>

using namespace forms;

namespace toolbarcontrols {

namespace {

enum : int {
    kHeadingText = 15,
    kNameHeaderText = 16,
    kURLHeaderText = 17,
    kAddText = 18,
    kRemoveText = 19,
    kModifyText = 20,
    kMoveUpText = 21,
    kMoveDownText = 22,
    kDeleteOneText = 25,
    kDeleteSeveralText = 26,
    kListFullText = 27,
    kAddCaptionText = 28,
    kModifyCaptionText = 29,
    kConfirmationTitleText = 30,
};

} // namespace

RT_PUBLISH(TCustomButtonsPreferencesControlFrm, TBasePreferencesControlFrm)

TCustomButtonsPreferencesControlFrm::TCustomButtonsPreferencesControlFrm(TComponent* owner,
                                                                         HWND parentWindow)
    : TBasePreferencesControlFrm(owner, parentWindow)
{
    SetBounds(0, 0, 406, 156);
    buttonsLbl_ = NewHeading(this, 0, 0);

    listView_ = new TListView(this);
    listView_->SetParent(this);
    listView_->SetBounds(0, 20, 406, 100);
    listView_->SetViewStyle(vsReport);
    listView_->SetMultiSelect(true);
    listView_->SetRowSelect(true);
    listView_->SetReadOnly(true);
    listView_->SetColumnClick(false);
    listView_->SetHideSelection(false);
    listView_->SetTabStop(true);
    listView_->AddColumn()->SetWidth(125);
    listView_->AddColumn()->SetWidth(257);
    listView_->OnDeletion = [](rt::TPersistent*, TListItem* item) {
        delete Infos(item);
        item->SetData(nullptr);
    };
    listView_->OnChange = [this](rt::TPersistent* sender, TListItem*, TItemChange) {
        UpdateStates(sender);
    };
    listView_->OnDblClick = [this](rt::TPersistent*) {
        if (listView_->Selected() != nullptr)
            actionModify_->Execute();
    };
    listView_->OnKeyDown = [this](rt::TPersistent*, WORD& key, TShiftState) {
        if (key != VK_DELETE)
            return;
        key = 0;
        actionRemove_->Execute();
    };

    actions_ = new TActionList(this);
    actionAdd_ = NewAction([this](rt::TPersistent*) { Add(); });
    actionRemove_ = NewAction([this](rt::TPersistent*) { Remove(); });
    actionRemove_->OnUpdate = [this](rt::TPersistent*) {
        actionRemove_->SetEnabled(listView_->SelCount() > 0);
    };
    actionModify_ = NewAction([this](rt::TPersistent*) { Modify(); });
    actionModify_->OnUpdate = [this](rt::TPersistent*) {
        actionModify_->SetEnabled(listView_->SelCount() == 1);
    };
    actionMoveUp_ = NewAction([this](rt::TPersistent*) { Move(-1); });
    actionMoveUp_->OnUpdate = [this](rt::TPersistent*) {
        const TListItem* item = listView_->Selected();
        actionMoveUp_->SetEnabled(listView_->SelCount() == 1 && item->Index() > 0);
    };
    actionMoveDown_ = NewAction([this](rt::TPersistent*) { Move(1); });
    actionMoveDown_->OnUpdate = [this](rt::TPersistent*) {
        const TListItem* item = listView_->Selected();
        actionMoveDown_->SetEnabled(listView_->SelCount() == 1 &&
                                    item->Index() < listView_->Items().Count() - 1);
    };

    addBtn_ = NewButton(0, actionAdd_);
    removeBtn_ = NewButton(83, actionRemove_);
    editBtn_ = NewButton(166, actionModify_);
    upBtn_ = NewButton(249, actionMoveUp_);
    downBtn_ = NewButton(331, actionMoveDown_);
    UpdateStates(this);
}

TCustomButtonsPreferencesControlFrm::~TCustomButtonsPreferencesControlFrm()
{
    // The rows' handler needs nothing of this frame, but the view goes after this part does.
    listView_->Items().Clear();
}

TButtonInfos* TCustomButtonsPreferencesControlFrm::Infos(TListItem* item)
{
    return item != nullptr ? static_cast<TButtonInfos*>(item->Data()) : nullptr;
}

TButton* TCustomButtonsPreferencesControlFrm::NewButton(int left, TAction* action)
{
    auto* button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(left, 128, 75, 25);
    button->SetTabStop(true);
    action->LinkControl(button);
    return button;
}

TAction* TCustomButtonsPreferencesControlFrm::NewAction(TNotifyEvent execute)
{
    auto* action = new TAction(this);
    action->SetActionList(actions_);
    action->OnExecute = std::move(execute);
    return action;
}

void TCustomButtonsPreferencesControlFrm::UpdateStates(rt::TPersistent*)
{
    actions_->UpdateActions();
}

TListItem* TCustomButtonsPreferencesControlFrm::AddRow(const std::string& name,
                                                       const std::string& url)
{
    TListItem* item = listView_->Items().Add();
    item->SetCaption(name);
    item->SubItems().Add(url);
    item->SetData(new TButtonInfos{name, url});
    return item;
}

void TCustomButtonsPreferencesControlFrm::Load(toolbarengine::IKVOControlInternal* link)
{
    link_ = rt::ComPtr<toolbarengine::IKVOControlInternal>(link);
    listView_->Items().Clear();
    const std::wstring valueName = link->GetParamStringDef(L"Buttons", L"");
    rt::Variant value;
    if (!valueName.empty() && link->GetValue(valueName, value) == S_OK && rt::VarIsStr(value)) {
        rt::TStringList lines;
        lines.SetText(rt::WideToAnsi(rt::VarToWideStr(value)));
        // An odd last line has no address: it is left out.
        for (int k = 0; k < lines.Count() / 2; ++k)
            AddRow(lines.Get(2 * k), lines.Get(2 * k + 1));
    }
    buttonsLbl_->SetCaption(FrameText(kHeadingText));
    listView_->Columns(0)->SetCaption(FrameText(kNameHeaderText));
    listView_->Columns(1)->SetCaption(FrameText(kURLHeaderText));
    actionAdd_->SetCaption(FrameText(kAddText));
    actionRemove_->SetCaption(FrameText(kRemoveText));
    actionModify_->SetCaption(FrameText(kModifyText));
    actionMoveUp_->SetCaption(FrameText(kMoveUpText));
    actionMoveDown_->SetCaption(FrameText(kMoveDownText));
    UpdateStates(this);
}

void TCustomButtonsPreferencesControlFrm::Save(toolbarengine::IKVOControlInternal* link)
{
    const std::wstring valueName = link->GetParamStringDef(L"Buttons", L"");
    if (valueName.empty())
        return;
    std::string text;
    for (int i = 0; i < listView_->Items().Count(); ++i) {
        const TButtonInfos* infos = Infos(listView_->Items().Item(i));
        text += infos->Name + "\r\n" + infos->URL + "\r\n";
    }
    link->SetValue(valueName, rt::Variant(rt::AnsiToWide(text)), true, 0);
}

bool TCustomButtonsPreferencesControlFrm::Edit(const std::string& caption, std::string& name,
                                               std::string& url)
{
    const auto editor = std::make_unique<TCustomButtonInfosFrm>(GetParentForm(this));
    editor->SetCaption(caption);
    editor->SetButtonName(name);
    editor->SetButtonURL(url);
    if (editor->ShowModal() != mrOk)
        return false;
    name = editor->ButtonName();
    url = editor->ButtonURL();
    return true;
}

void TCustomButtonsPreferencesControlFrm::Add()
{
    const int limit = link_ ? link_->GetParamIntegerDef(L"MaxCustomButtons", 0) : 0;
    if (limit >= 1 && listView_->Items().Count() >= limit) {
        MessageDlg(FrameText(kListFullText), mtInformation, MsgDlgBtn(mbOK));
        return;
    }
    std::string name;
    std::string url = "http://";
    if (Edit(FrameText(kAddCaptionText), name, url))
        AddRow(name, url);
    UpdateStates(this);
}

void TCustomButtonsPreferencesControlFrm::Modify()
{
    TListItem* item = listView_->Selected();
    TButtonInfos* infos = Infos(item);
    if (infos == nullptr)
        return;
    std::string name = infos->Name;
    std::string url = infos->URL;
    if (!Edit(FrameText(kModifyCaptionText), name, url))
        return;
    *infos = TButtonInfos{name, url};
    item->SetCaption(name);
    item->SubItems().Put(0, url);
    UpdateStates(this);
}

void TCustomButtonsPreferencesControlFrm::Remove()
{
    std::vector<TListItem*> selected;
    for (TListItem* item = listView_->Selected(); item != nullptr;
         item = listView_->GetNextSelected(item))
        selected.push_back(item);
    if (selected.empty())
        return;
    TDialogRequest question;
    question.Kind = dkMessage;
    question.Caption = FrameText(kConfirmationTitleText);
    question.Text = selected.size() == 1
                        ? FormatFrameText(kDeleteOneText, Infos(selected.front())->Name)
                        : FrameText(kDeleteSeveralText);
    question.Type = mtConfirmation;
    question.Buttons = mbYesNo;
    if (ExecuteDialog(question).Result != mrYes)
        return;
    const int first = selected.front()->Index();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        listView_->Items().Delete((*it)->Index());
    if (listView_->Items().Count() > 0)
        Select(listView_->Items().Item(first == 0 || selected.size() > 1 ? 0 : first - 1));
    UpdateStates(this);
}

void TCustomButtonsPreferencesControlFrm::Move(int offset)
{
    TListItem* item = listView_->Selected();
    if (item == nullptr || listView_->SelCount() != 1)
        return;
    const int target = item->Index() + offset;
    if (target < 0 || target >= listView_->Items().Count())
        return;
    TListItem* other = listView_->Items().Item(target);
    const std::string caption = item->Caption();
    const std::string url = item->SubItems().Get(0);
    void* data = item->Data();
    item->SetCaption(other->Caption());
    item->SubItems().Put(0, other->SubItems().Get(0));
    item->SetData(other->Data());
    other->SetCaption(caption);
    other->SubItems().Put(0, url);
    other->SetData(data);
    Select(other);
    UpdateStates(this);
}

void TCustomButtonsPreferencesControlFrm::Select(TListItem* item)
{
    listView_->ClearSelection();
    item->SetSelected(true);
    item->SetFocused(true);
    item->MakeVisible(false);
}

} // namespace toolbarcontrols
