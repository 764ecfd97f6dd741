// The toolbar form's layout: the control objects in one row, those that do not fit in the
// overflow drop-down.
#include "toolbar/host/toolbarform.h"

#include "forms/drawing/screen.h"
#include "toolbar/engine/controls/controlobjects.h"
#include "toolbar/host/toolbarformparts.h"
#include "toolbar/lib/controls/dropdownbutton.h"
#include "toolbar/lib/skinning/skinnedcontrols.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

using toolbarlib::SendTraceMessage;

namespace {

constexpr int kOverflowButtonHeight = 22;

} // namespace

// ---- layout ---------------------------------------------------------------------------------

void TWebBrowserToolbarForm::Resize()
{
    TWebBrowserExplorerBandFrm::Resize();
    LayoutControls();
}

void TWebBrowserToolbarForm::AlignControls(forms::TControl* control, forms::TRect& rect)
{
    TWebBrowserExplorerBandFrm::AlignControls(control, rect);
    LayoutControls();
}

void TWebBrowserToolbarForm::LayoutControls()
{
    if ((ComponentState() & (forms::csLoading | forms::csDestroying)) != 0)
        return;
    if (updateCount_ > 0) {
        layoutPending_ = true;
        return;
    }
    if (layoutRunning_ > 0 || controls_.empty() || !overflowButton_)
        return;
    const auto layoutStart = std::chrono::steady_clock::now();
    ++layoutRunning_;
    try {
        std::vector<rt::ComPtr<toolbarengine::IBaseVisualControlObject>> visuals;
        int total = 0;
        for (const auto& object : controls_)
            if (rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
                rt::Supports(object.Get(), visual)) {
                total += visual->GetWidth();
                visuals.push_back(visual);
            }
        const bool overflow = Width() < total;
        if (overflow && overflowButton_->Parent() != this) {
            overflowPanel_->SetParent(this);
            overflowButton_->SetParent(this);
            // Double-buffered as the rest of the toolbar, with the panel the button drops down.
            toolbarlib::SetDoubleBufferedRecursive(*overflowPanel_, true);
            toolbarlib::SetDoubleBufferedRecursive(*overflowButton_, true);
            toolbarlib::SetDoubleBufferedRecursive(overflowButton_->Panel(), true);
        }
        const int buttonWidth = overflowButton_->Width();
        panelSize_ = {0, 0};
        int x = 0;
        int formHeight = 0;
        bool fits = true;
        for (const auto& visual : visuals) {
            const int width = visual->GetWidth();
            if (fits && overflow && Width() - buttonWidth < x + width)
                fits = false;
            if (fits) {
                visual->SetParentWindow(controlsWindow_);
                visual->SetLeft(x);
                if (forms::TWinControl* window = visual->GetVisualControl())
                    window->SetTop(0);
                x += width;
                formHeight = std::max(formHeight, visual->GetHeight());
            } else {
                visual->SetParentWindow(overflowPanel_->Handle());
                visual->SetLeft(0);
                if (forms::TWinControl* window = visual->GetVisualControl())
                    window->SetTop(panelSize_.cy);
                if (width > 0) {
                    panelSize_.cx = std::max<int>(panelSize_.cx, width);
                    panelSize_.cy += visual->GetHeight();
                }
            }
        }
        if (formHeight > 0 && formHeight != Height()) {
            // One repaint after the resize instead of one per child the new height moves.
            const bool redraw = HandleAllocated() && IsWindowVisible(Handle());
            if (redraw)
                SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
            SetHeight(formHeight);
            if (redraw) {
                SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
                RedrawWindow(Handle(), nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
        }
        overflowButton_->SetHeight(forms::Screen().PixelsPerInch() * kOverflowButtonHeight / 96);
        overflowButton_->SetLeft(Width() - overflowButton_->Width());
        overflowButton_->SetTop(0);
        overflowButton_->SetVisible(overflow);
        if (!overflow)
            overflowButton_->CloseDropDown();
    } catch (...) {
        SendTraceMessage(1, "The toolbar's layout failed.");
    }
    --layoutRunning_;
    startTimes_.Layout += MillisecondsSince(layoutStart);
}
