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

// What makes a frame the skinned frame: its background (through a panel skin, or its parent's
// showing through when Transparent), the erase that paints it and the size notices a skin needs.
// TSkinnedFrm is built on it; a frame whose class comes from a layer built before this toolkit
// (the setup wizard's page base) owns one instead.
class TSkinnedFrameCore {
public:
    TSkinnedFrameCore() = default;
    TSkinnedFrameCore(const TSkinnedFrameCore&) = delete;
    TSkinnedFrameCore& operator=(const TSkinnedFrameCore&) = delete;
    ~TSkinnedFrameCore();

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
    void PaintBackground(forms::TWinControl& frame, forms::TCanvas& canvas);
    // The frame's erase, sizing and size messages. True when the message is done; false when the
    // frame's own handling follows (for the size messages, after the core's part).
    // paintBackground paints the frame's own background in the erase.
    bool Dispatch(forms::TWinControl& frame, forms::TMessage& message,
                  const std::function<void(forms::TCanvas&)>& paintBackground);

private:
    int lastSizedWidth_ = 0;
    int lastSizedHeight_ = 0;
    bool transparent_ = false;
    IPanelSkin* skin_ = nullptr;
    bool erased_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
};

class TSkinnedFrm : public TMarginFrame {
    RT_PUBLISHED
public:
    explicit TSkinnedFrm(forms::TComponent* owner);

    bool Transparent() const { return core_.Transparent(); }
    void SetTransparent(bool value) { core_.SetTransparent(value); }
    // The panel skin (a counted reference is kept); null removes it.
    IPanelSkin* Skin() const { return core_.Skin(); }
    void SetSkin(IPanelSkin* skin) { core_.SetSkin(skin); }
    bool Erased() const { return core_.Erased(); }
    int LastSizedWidth() const { return core_.LastSizedWidth(); }
    int LastSizedHeight() const { return core_.LastSizedHeight(); }

    // Skin: the skin paints the client area; Transparent without skin: nothing; otherwise the
    // clip rectangle in the canvas's brush.
    virtual void PaintBackground(forms::TCanvas& canvas);

protected:
    void Dispatch(forms::TMessage& message) override;

private:
    TSkinnedFrameCore core_;
};

} // namespace ui
