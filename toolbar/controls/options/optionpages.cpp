#include "toolbar/controls/options/optionpages.h"

#include "forms/standardcontrols/image.h"
#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/scopeexit.h"

#include <algorithm>

using namespace forms;

namespace toolbarcontrols {

namespace {

// The dock panel's distance to the page's right and bottom edges.
constexpr int kDockMargin = 10;

// A frame's own controls may reach past the size it was made with; laid out narrower than
// they reach, the frame scrolls them.
int ReachedWidth(const TControl& control)
{
    int width = control.Width();
    if (const auto* box = dynamic_cast<const TWinControl*>(&control))
        for (int i = 0; i < box->ControlCount(); ++i) {
            const TControl* child = box->Controls(i);
            if (child->Visible())
                width = std::max(width, child->Left() + child->Width());
        }
    return width;
}

} // namespace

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
    if (TControl* visual = control->GetControl()) {
        // Its width before the layout makes it as wide as the dock panel.
        widestControl_ = std::max(widestControl_, ReachedWidth(*visual));
        visual->SetParent(dockPanel_);
    }
    LayoutControls();
}

void TPreferencesBaseFrm::Resize()
{
    TSkinnedOptionBaseFrm::Resize();
    // A list taller than the page made the dock panel taller than the page; the anchors would
    // keep that overhang through every later resize.
    if (dockPanel_ != nullptr && !layingOut_)
        dockPanel_->SetBounds(dockPanel_->Left(), dockPanel_->Top(),
                              std::max(0, Width() - dockPanel_->Left() - kDockMargin),
                              std::max(0, Height() - dockPanel_->Top() - kDockMargin));
}

TSize TPreferencesBaseFrm::NeededSize() const
{
    int listHeight = 0;
    for (const auto& control : controls_)
        if (const TControl* visual = control->GetControl())
            listHeight += visual->Height() + 10;
    int width = dockPanel_->Left() + std::max(dockPanel_->Width(), widestControl_) + kDockMargin;
    width = std::max(width, captionLabel_->Left() + captionLabel_->Width() + kDockMargin);
    const int height = dockPanel_->Top() + listHeight + kDockMargin;
    return TSize{std::max(width, Width()), std::max(height, Height())};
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
    const auto laidOut = rt::ScopeExit([this] { layingOut_ = false; });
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
}

RT_PUBLISH(TPreferencesBaseFrm, TSkinnedOptionBaseFrm)

} // namespace toolbarcontrols
