// A frame that paints its background through a panel skin service, or lets its parent's
// background show through (Transparent).
#pragma once

#include "forms/framework/forms.h"
#include "runtime/com/com.h"
#include "ui/skinning/skins.h"

#include <functional>

namespace ui {

// The helpers of controls painted from a skin, shared by both skin families.

// Erasing through a skin: paints into the DC of the message, giving back its brush and pen
// (also when paint raises), except into the window's own DC once a double-buffered control was
// erased. The message's result is 1.
void EraseThroughSkin(forms::TWinControl& control, forms::TMessage& message, bool& erasedOnce,
                      const std::function<void(forms::TCanvas&)>& paint);

// A size notice: the area the skin says changes between the last and the current size is
// painted again (without erasing); the current size is remembered.
template <class TSkin>
void InvalidateSkinnedResize(forms::TWinControl& control, TSkin* skin, int& lastWidth,
                             int& lastHeight)
{
    if (skin != nullptr && control.HandleAllocated()) {
        RECT changed{};
        if (skin->GetChangedRect(POINT{lastWidth, lastHeight},
                                 POINT{control.Width(), control.Height()}, &changed))
            InvalidateRect(control.Handle(), &changed, FALSE);
    }
    lastWidth = control.Width();
    lastHeight = control.Height();
}

// A frame that keeps room free inside its client rectangle for aligned children: the base of
// the skinned frames of both skin families.
class TMarginFrame : public forms::TFrame {
public:
    // Added inside the client rectangle.
    void SetMargins(int left, int top, int right, int bottom);

protected:
    explicit TMarginFrame(forms::TComponent* owner) : forms::TFrame(owner) {}
    void AdjustClientRect(forms::TRect& rect) override;

private:
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
};

class TSkinnedFrm : public TMarginFrame {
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
    int LastSizedWidth() const { return lastSizedWidth_; }
    int LastSizedHeight() const { return lastSizedHeight_; }

    // Skin: the skin paints the client area; Transparent without skin: nothing; otherwise the
    // clip rectangle in the canvas's brush.
    virtual void PaintBackground(forms::TCanvas& canvas);

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    void WMEraseBkgnd(forms::TMessage& message);
    void WMSize(forms::TMessage& message);

    int lastSizedWidth_ = 0;
    int lastSizedHeight_ = 0;
    bool transparent_ = false;
    IPanelSkin* skin_ = nullptr;
    bool erased_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

} // namespace ui
