// The base of the wizard pages.
#include "installer/wizard/setupbasepage.h"

RT_PUBLISH(TSetupBasePageFrm, forms::TFrame)

TSetupBasePageFrm::TSetupBasePageFrm(forms::TComponent* Owner, TSetupManager* Manager)
    : forms::TFrame(Owner), Manager(Manager)
{
    CancelEnabledOnLastPage = false;
    SetTransparentBackground(true);
}

void TSetupBasePageFrm::SetTransparentBackground(bool Value)
{
    if (transparentBackground_ == Value)
        return;
    transparentBackground_ = Value;
    Invalidate();
}

void TSetupBasePageFrm::WndProc(forms::TMessage& message)
{
    if (message.Msg == WM_ERASEBKGND && transparentBackground_) {
        message.Result = 1;
        return;
    }
    forms::TFrame::WndProc(message);
}

void TSetupBasePageFrm::PaintWindow(HDC dc)
{
    if (!transparentBackground_)
        forms::TFrame::PaintWindow(dc);
}

bool TSetupBasePageFrm::SetPageEnabled(TSetupPageClass Class, bool Enabled)
{
    bool previous = false;
    if (Manager != nullptr)
        Manager->ChangePageEnabled(Class, Enabled, previous);
    return previous;
}

void TSetupBasePageFrm::GoNext()
{
    if (Manager != nullptr && Manager->OnGoNext)
        Manager->OnGoNext();
}

void TSetupBasePageFrm::DisableNext(bool Disable)
{
    if (Manager != nullptr && Manager->OnDisableNext)
        Manager->OnDisableNext(Disable);
}

void TSetupBasePageFrm::DisableBack(bool Disable)
{
    if (Manager != nullptr && Manager->OnDisableBack)
        Manager->OnDisableBack(Disable);
}

void TSetupBasePageFrm::EnableCancel(bool Enable)
{
    if (Manager != nullptr && Manager->OnEnableCancel)
        Manager->OnEnableCancel(Enable);
}

void TSetupBasePageFrm::UpdateNextCaption()
{
    if (Manager != nullptr && Manager->OnUpdateNextCaption)
        Manager->OnUpdateNextCaption();
}

void TSetupBasePageFrm::SaveAllPages()
{
    if (OnSaveAllPages)
        OnSaveAllPages();
}

TSetupBasePageFrm* TSetupBasePageFrm::GetPageByClass(TSetupPageClass Class)
{
    return OnGetPageByClass ? OnGetPageByClass(Class) : nullptr;
}

namespace {

bool IsListOrTreeView(const rt::TClassInfo& info)
{
    for (const rt::TClassInfo* c = &info; c != nullptr; c = c->Parent()) {
        const std::string& name = c->ClassName();
        if (name == "TCustomListView" || name == "TCustomTreeView")
            return true;
    }
    return false;
}

} // namespace

void SetControlsDoubleBuffered(forms::TWinControl& Control)
{
    Control.SetDoubleBuffered(true);
    for (int i = 0; i < Control.ControlCount(); ++i) {
        auto* child = dynamic_cast<forms::TWinControl*>(Control.Controls(i));
        if (child != nullptr && !IsListOrTreeView(child->ClassInfo()))
            SetControlsDoubleBuffered(*child);
    }
}
