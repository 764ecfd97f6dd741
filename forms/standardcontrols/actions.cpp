#include "forms/standardcontrols/actions.h"

#include <algorithm>

namespace forms {

RT_PUBLISH(TAction, TComponent)
RT_PUBLISH(TActionList, TComponent)

// --- TAction ---------------------------------------------------------------------------------

TAction::TAction(TComponent* owner) : TComponent(owner)
{
}

TAction::~TAction()
{
    while (!links_.empty())
        UnlinkControl(links_.back());
    SetActionList(nullptr);
}

void TAction::SetCaption(const std::string& value)
{
    caption_ = value;
    for (TControl* control : links_)
        Apply(control);
}

void TAction::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    for (TControl* control : links_)
        Apply(control);
}

void TAction::SetActionList(TActionList* list)
{
    if (list == list_)
        return;
    if (list_ != nullptr) {
        auto& actions = list_->actions_;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
        list_->RemoveFreeNotification(this);
    }
    list_ = list;
    if (list_ != nullptr) {
        list_->actions_.push_back(this);
        list_->FreeNotification(this);
    }
}

void TAction::LinkControl(TControl* control)
{
    if (control == nullptr || std::find(links_.begin(), links_.end(), control) != links_.end())
        return;
    links_.push_back(control);
    control->FreeNotification(this);
    control->OnClick = [this](rt::TPersistent*) { Execute(); };
    Apply(control);
}

void TAction::UnlinkControl(TControl* control)
{
    const auto found = std::find(links_.begin(), links_.end(), control);
    if (found == links_.end())
        return;
    links_.erase(found);
    control->OnClick = nullptr;
    control->RemoveFreeNotification(this);
}

void TAction::Apply(TControl* control) const
{
    control->SetCaption(caption_);
    control->SetEnabled(enabled_);
}

void TAction::Update()
{
    if (OnUpdate)
        OnUpdate(this);
}

bool TAction::Execute()
{
    Update();
    if (!enabled_ || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

void TAction::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == list_)
        list_ = nullptr;
    links_.erase(std::remove(links_.begin(), links_.end(), component), links_.end());
}

// --- TActionList -----------------------------------------------------------------------------

TActionList::TActionList(TComponent* owner) : TComponent(owner)
{
}

TActionList::~TActionList()
{
    while (!actions_.empty())
        actions_.back()->SetActionList(nullptr);
}

void TActionList::UpdateActions()
{
    // A copy: an update may move actions in or out of the list.
    const std::vector<TAction*> actions = actions_;
    for (TAction* action : actions)
        action->Update();
}

} // namespace forms
