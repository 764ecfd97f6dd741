// The form panel that can be transparent (its parent's background shows under its caption and
// children) and keeps inner margins for its aligned children.
#pragma once

#include "forms/framework/panels.h"

namespace ui {

class TQPXCustomPanel : public forms::TCustomPanel {
    RT_PUBLISHED
public:
    explicit TQPXCustomPanel(forms::TComponent* owner);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    int LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int value);
    int RightMargin() const { return rightMargin_; }
    void SetRightMargin(int value);
    int TopMargin() const { return topMargin_; }
    void SetTopMargin(int value);
    int BottomMargin() const { return bottomMargin_; }
    void SetBottomMargin(int value);
    bool Erased() const { return erased_; }

protected:
    void AdjustClientRect(forms::TRect& rect) override;
    void Paint() override;
    void Dispatch(forms::TMessage& message) override;

private:
    void SetMargin(int& margin, int value);

    bool erased_ = false;
    bool transparent_ = false;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
};

// Tag 222 draws an ampersand in the caption as a character.
class TQPXPanel : public TQPXCustomPanel {
    RT_PUBLISHED
public:
    explicit TQPXPanel(forms::TComponent* owner) : TQPXCustomPanel(owner) {}
};

} // namespace ui
