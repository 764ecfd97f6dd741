#include "toolbar/controls/optionpages.h"

#include "forms/image.h"
#include "forms/stdctrls.h"

using namespace forms;

namespace toolbarcontrols {

// --- TOptionBaseFrm -------------------------------------------------------------------------

TOptionBaseFrm::TOptionBaseFrm(TComponent* owner, HWND parentWindow) : TSkinnedFrm(owner)
{
    notifier_ = rt::ComPtr<INotifier>(rt::MakeComObject<TNotifier>(this).Get());
    // A page that does not fit is the dialog's to scroll, not its own.
    SetAutoScroll(false);
    if (parentWindow != nullptr)
        SetParentWindow(parentWindow);
}

RT_PUBLISH(TOptionBaseFrm, toolbarlib::TSkinnedFrm)

// --- TSkinnedOptionBaseFrm ------------------------------------------------------------------

void TSkinnedOptionBaseFrm::SetQPXSkin(toolbarlib::IQPXSkin* skin)
{
    if (skin == skin_.Get())
        return;
    skin_ = rt::ComPtr<toolbarlib::IQPXSkin>(skin);
    SkinChanged();
}

void TSkinnedOptionBaseFrm::PaintOn(TCanvas&)
{
}

void TSkinnedOptionBaseFrm::SkinChanged()
{
}

void TSkinnedOptionBaseFrm::Resize()
{
    TSkinnedFrm::Resize();
    Invalidate();
}

RT_PUBLISH(TSkinnedOptionBaseFrm, TOptionBaseFrm)

// --- TPreferencesBaseFrm --------------------------------------------------------------------

TPreferencesBaseFrm::TPreferencesBaseFrm(TComponent* owner, HWND parentWindow)
    : TSkinnedOptionBaseFrm(owner, parentWindow)
{
    SetBounds(0, 0, 175, 157);
    largeImage_ = new TImage(this);
    largeImage_->SetParent(this);
    largeImage_->SetBounds(10, 10, 48, 48);
    captionLabel_ = new TLabel(this);
    captionLabel_->SetParent(this);
    captionLabel_->SetTransparent(true);
    captionLabel_->Font().SetHeight(-19);
    captionLabel_->SetAutoSize(true);
    captionLabel_->SetLeft(70);
    captionLabel_->SetTop(10);
    dockPanel_ = new ui::TQPXPanel(this);
    dockPanel_->SetParent(this);
    dockPanel_->SetBevelOuter(bvNone);
    dockPanel_->SetTransparent(true);
    dockPanel_->SetBounds(70, 50, Width() - 80, Height() - 60);
    dockPanel_->SetAnchors(Anchor(akLeft) | Anchor(akTop) | Anchor(akRight) | Anchor(akBottom));
    dockPanel_->OnResize = [this](rt::TPersistent*) { LayoutControls(); };
}

TPreferencesBaseFrm::~TPreferencesBaseFrm()
{
    dockPanel_->OnResize = nullptr;
    for (const auto& control : controls_)
        control->UnregisterActions();
    controls_.clear();
}

void TPreferencesBaseFrm::AddControl(IPreferencesControl* control)
{
    controls_.emplace_back(control);
    control->RegisterActions();
    if (TControl* visual = control->GetControl())
        visual->SetParent(dockPanel_);
    LayoutControls();
}

void TPreferencesBaseFrm::Save()
{
    for (const auto& control : controls_)
        control->Save();
}

void TPreferencesBaseFrm::LayoutControls()
{
    if (layingOut_)
        return;
    layingOut_ = true;
    try {
        int y = 0;
        for (const auto& control : controls_) {
            TControl* visual = control->GetControl();
            if (visual == nullptr)
                continue;
            visual->SetBounds(0, y, dockPanel_->Width(), visual->Height());
            y += visual->Height() + 10;
            if (y > dockPanel_->Height()) {
                SetHeight(Height() + y - dockPanel_->Height());
                dockPanel_->SetHeight(y);
            }
        }
    } catch (...) {
        layingOut_ = false;
        throw;
    }
    layingOut_ = false;
}

RT_PUBLISH(TPreferencesBaseFrm, TSkinnedOptionBaseFrm)

} // namespace toolbarcontrols
