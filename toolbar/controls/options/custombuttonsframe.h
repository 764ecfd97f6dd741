// The custom-buttons options frame: the user's link buttons (name and address) in a list that
// can be added to, changed, removed and reordered; the list is one named value (the control's
// PARAM "Buttons" names it) of lines alternating name and address.
#pragma once

#include "forms/standardcontrols/actions.h"
#include "forms/standardcontrols/listview.h"
#include "forms/standardcontrols/stdctrls.h"
#include "toolbar/controls/options/preferenceframes.h"

#include <string>

namespace toolbarcontrols {

// What one row of the list holds.
struct TButtonInfos {
    std::string Name;
    std::string URL;
};

class TCustomButtonsPreferencesControlFrm : public TBasePreferencesControlFrm {
    RT_PUBLISHED
public:
    TCustomButtonsPreferencesControlFrm(forms::TComponent* owner, HWND parentWindow);
    // Frees the rows' records.
    ~TCustomButtonsPreferencesControlFrm() override;

    void Load(toolbarengine::IKVOControlInternal* link) override;
    void Save(toolbarengine::IKVOControlInternal* link) override;

    // The record of a row.
    static TButtonInfos* Infos(forms::TListItem* item);

    forms::TLabel* ButtonsLbl() const { return buttonsLbl_; }
    forms::TListView* ButtonsListView() const { return listView_; }
    forms::TButton* AddBtn() const { return addBtn_; }
    forms::TButton* RemoveBtn() const { return removeBtn_; }
    forms::TButton* EditBtn() const { return editBtn_; }
    forms::TButton* UpBtn() const { return upBtn_; }
    forms::TButton* DownBtn() const { return downBtn_; }
    forms::TAction* ActionAdd() const { return actionAdd_; }
    forms::TAction* ActionRemove() const { return actionRemove_; }
    forms::TAction* ActionModify() const { return actionModify_; }
    forms::TAction* ActionMoveUp() const { return actionMoveUp_; }
    forms::TAction* ActionMoveDown() const { return actionMoveDown_; }
    forms::TActionList* Actions() const { return actions_; }

private:
    forms::TButton* NewButton(int top, forms::TAction* action);
    forms::TAction* NewAction(forms::TNotifyEvent execute);
    forms::TListItem* AddRow(const std::string& name, const std::string& url);
    void UpdateStates(rt::TPersistent* sender);
    // The editor with the caption and values; true on OK, with name and url read back.
    bool Edit(const std::string& caption, std::string& name, std::string& url);
    void Add();
    void Modify();
    void Remove();
    void Move(int offset);
    void Select(forms::TListItem* item);

    forms::TLabel* buttonsLbl_;
    forms::TListView* listView_;
    forms::TButton* addBtn_;
    forms::TButton* removeBtn_;
    forms::TButton* editBtn_;
    forms::TButton* upBtn_;
    forms::TButton* downBtn_;
    forms::TActionList* actions_;
    forms::TAction* actionAdd_;
    forms::TAction* actionRemove_;
    forms::TAction* actionModify_;
    forms::TAction* actionMoveUp_;
    forms::TAction* actionMoveDown_;
    rt::ComPtr<toolbarengine::IKVOControlInternal> link_;
};

} // namespace toolbarcontrols
