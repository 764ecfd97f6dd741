// The resizable popup panel that the toolbar's drop-down button shows its control in.
#pragma once

#include "ui/controls/qpxpanels.h"

namespace toolbarlib {

// The popup panel a button shows its drop-down control in: a bordered, top-most tool window
// with a size grip strip along its bottom while resizable.
class TQPXDropDownControl : public ui::TQPXPanel {
    RT_PUBLISHED
public:
    explicit TQPXDropDownControl(forms::TComponent* owner);

    bool Resizable() const { return resizable_; }
    void SetResizable(bool value);
    // The grip strip's height: the horizontal scroll bar's height + 1.
    static int GripStripHeight();
    // The size grip grown by 2 pixels (within the strip), in screen coordinates; empty while the
    // panel is not resizable or has no window.
    forms::TRect GripRect();
    // Its own focus request does nothing: the panel never takes the focus from the page.
    void SetFocus() override {}

protected:
    void CreateParams(forms::TCreateParams& params) override;
    void CreateWnd() override;
    void Dispatch(forms::TMessage& message) override;
    bool DoMouseWheel(forms::TShiftState shift, int wheelDelta, forms::TPoint mousePos) override;

private:
    void PaintGripStrip();

    bool resizable_ = true;
};

} // namespace toolbarlib
