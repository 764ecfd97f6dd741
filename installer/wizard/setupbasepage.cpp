// The base of the wizard pages.
#include "installer/wizard/setupbasepage.h"

RT_PUBLISH(TSetupBasePageFrm, forms::TFrame)

TSetupBasePageFrm::TSetupBasePageFrm(forms::TComponent* Owner, TSetupManager* Manager,
                                     std::unique_ptr<ISetupPageFrame> Frame)
    : forms::TFrame(Owner), Manager(Manager), frame_(std::move(Frame))
{
    CancelEnabledOnLastPage = false;
    SetTransparentBackground(true);
}

TSetupBasePageFrm::~TSetupBasePageFrm() = default;

bool TSetupBasePageFrm::TransparentBackground() const
{
    return frame_ ? frame_->Transparent() : transparentBackground_;
}

void TSetupBasePageFrm::SetTransparentBackground(bool Value)
{
    if (TransparentBackground() == Value)
        return;
    if (frame_)
        frame_->SetTransparent(Value);
    else
        transparentBackground_ = Value;
    Invalidate();
}

void TSetupBasePageFrm::Dispatch(forms::TMessage& message)
{
    if (frame_) {
        if (!frame_->Dispatch(*this, message))
            forms::TFrame::Dispatch(message);
        return;
    }
    if (message.Msg == WM_ERASEBKGND && transparentBackground_) {
        message.Result = 1;
        return;
    }
    forms::TFrame::Dispatch(message);
}

void TSetupBasePageFrm::PaintWindow(HDC dc)
{
    if (frame_ || !transparentBackground_)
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
