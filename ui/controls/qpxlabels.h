// A label with word wrap on by default, end or path ellipsis (only while not auto-sized), a
// vertical alignment of its own on top of Layout, transparency and mouse enter / leave events.
#pragma once

#include "forms/framework/controls.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "ui/controls/hyperlinks.h"

namespace ui {

class TQPXLabel : public forms::TGraphicControl {
    RT_PUBLISHED
public:
    explicit TQPXLabel(forms::TComponent* owner);

    forms::TAlignment Alignment() const { return alignment_; }
    void SetAlignment(forms::TAlignment value);
    forms::TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(forms::TWinControl* control);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    forms::TTextLayout Layout() const { return layout_; }
    void SetLayout(forms::TTextLayout value);
    TEllipsis Ellipsis() const { return ellipsis_; }
    void SetEllipsis(TEllipsis value);
    TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
    void SetVerticalAlignment(TVerticalAlignment value);
    // Transparent exactly when the control style lacks csOpaque.
    bool Transparent() const { return (controlStyle_ & forms::csOpaque) == 0; }
    void SetTransparent(bool value);
    // Turning AutoSize on drops the ellipsis.
    void SetAutoSize(bool value) override;

    UINT DrawFlags() const;

protected:
    virtual std::string GetLabelText() { return Caption(); }
    // Draws, or with DT_CALCRECT measures, the text into rect on the canvas.
    virtual void DoDrawText(forms::TRect& rect, UINT flags);
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;
    void Notification(forms::TComponent* component, forms::TOperation operation) override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;
    void Loaded() override;

private:
    UINT EllipsisFlag() const;

    forms::TAlignment alignment_ = forms::taLeftJustify;
    forms::TWinControl* focusControl_ = nullptr;
    bool showAccelChar_ = true;
    bool wordWrap_ = true;
    forms::TTextLayout layout_ = forms::tlTop;
    TEllipsis ellipsis_ = elNone;
    TVerticalAlignment verticalAlignment_ = vaTop;
};

} // namespace ui
