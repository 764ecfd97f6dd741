// Actions: one command (its caption, whether it can run, what it does) shared by the buttons
// linked to it. A linked control shows the action's caption and enabled state and runs the
// action when clicked. An action list holds the actions of a form or frame and asks each to
// update its state; the holder calls UpdateActions whenever what the states depend on changed
// (a selection, a text).
#pragma once

#include "forms/framework/controls.h"

#include <string>
#include <vector>

namespace forms {

class TActionList;

class TAction : public TComponent {
    RT_PUBLISHED
public:
    explicit TAction(TComponent* owner);
    // Unlinks its controls (their OnClick is cleared) and leaves its list.
    ~TAction() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    TActionList* ActionList() const { return list_; }
    // Moves the action into the list (null: none).
    void SetActionList(TActionList* list);

    // The control shows the caption and enabled state from now on; its OnClick runs Execute.
    void LinkControl(TControl* control);
    void UnlinkControl(TControl* control);
    int LinkCount() const { return static_cast<int>(links_.size()); }

    // OnUpdate, which may set Enabled.
    void Update();
    // Update, then OnExecute when the action is enabled; true when OnExecute ran.
    bool Execute();

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void Apply(TControl* control) const;

    std::string caption_;
    bool enabled_ = true;
    TActionList* list_ = nullptr;
    std::vector<TControl*> links_;
};

class TActionList : public TComponent {
    RT_PUBLISHED
public:
    explicit TActionList(TComponent* owner);
    // The actions stay with their owner; they only leave the list.
    ~TActionList() override;

    int ActionCount() const { return static_cast<int>(actions_.size()); }
    TAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }
    // Update of every action, in list order.
    void UpdateActions();

private:
    friend class TAction;
    std::vector<TAction*> actions_;
};

} // namespace forms
