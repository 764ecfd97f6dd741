// A frame that paints its background through a panel skin service, or lets its parent's
// background show through (Transparent).
#pragma once

#include "forms/forms.h"
#include "runtime/com.h"
#include "ui/skins.h"

namespace ui {

class TSkinnedFrm : public forms::TFrame {
    RT_PUBLISHED
public:
    explicit TSkinnedFrm(forms::TComponent* owner);
    ~TSkinnedFrm() override;

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }
    // The panel skin (a counted reference is kept); null removes it.
    IPanelSkin* Skin() const { return skin_; }
    void SetSkin(IPanelSkin* skin);
    bool Erased() const { return erased_; }
    // Added inside the client rectangle.
    void SetMargins(int left, int top, int right, int bottom);
    int LastSizedWidth() const { return lastSizedWidth_; }
    int LastSizedHeight() const { return lastSizedHeight_; }

    // Skin: the skin paints the client area; Transparent without skin: nothing; otherwise the
    // clip rectangle in the canvas's brush.
    virtual void PaintBackground(forms::TCanvas& canvas);

protected:
    void AdjustClientRect(forms::TRect& rect) override;
    void Dispatch(forms::TMessage& message) override;

private:
    void WMEraseBkgnd(forms::TMessage& message);
    void WMSize(forms::TMessage& message);

    int lastSizedWidth_ = 0;
    int lastSizedHeight_ = 0;
    bool transparent_ = false;
    IPanelSkin* skin_ = nullptr;
    bool erased_ = false;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

} // namespace ui
