// The skinned frame: background through the skin, the parent's background when transparent.
#include "ui/skinning/skinnedframe.h"

#include "runtime/core/handles.h"
#include "ui/bitmaps/drawingtools.h"

namespace ui {

using namespace forms;

void EraseThroughSkin(TWinControl& control, TMessage& message, bool& erasedOnce,
                      const std::function<void(TCanvas&)>& paint)
{
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    message.Result = 1;
    if (control.DoubleBuffered() && erasedOnce && control.HandleAllocated() &&
        WindowFromDC(dc) == control.Handle())
        return;
    // The DC belongs to the sender: it gets its brush, pen and the rest of its state back once
    // the canvas has let go of it (the canvas is destroyed first), also when painting throws.
    const rt::TSavedDC saved(dc);
    TCanvas canvas;
    canvas.SetHandle(dc);
    paint(canvas);
    canvas.SetHandle(nullptr);
    erasedOnce = true;
}

void TMarginFrame::SetMargins(int left, int top, int right, int bottom)
{
    leftMargin_ = left;
    topMargin_ = top;
    rightMargin_ = right;
    bottomMargin_ = bottom;
    Realign();
}

void TMarginFrame::AdjustClientRect(TRect& rect)
{
    TFrame::AdjustClientRect(rect);
    rect.left += leftMargin_;
    rect.right -= rightMargin_;
    rect.top += topMargin_;
    rect.bottom -= bottomMargin_;
}

RT_PUBLISH(TSkinnedFrm, TFrame)

TSkinnedFrm::TSkinnedFrm(TComponent* owner) : TMarginFrame(owner)
{
    lastSizedWidth_ = 0;
    lastSizedHeight_ = 0;
    erased_ = false;
}

TSkinnedFrm::~TSkinnedFrm()
{
    if (skin_ != nullptr)
        skin_->Release();
}

void TSkinnedFrm::SetSkin(IPanelSkin* skin)
{
    if (skin != nullptr)
        skin->AddRef();
    if (skin_ != nullptr)
        skin_->Release();
    skin_ = skin;
}


void TSkinnedFrm::PaintBackground(TCanvas& canvas)
{
    if (skin_ != nullptr) {
        skin_->PaintBackground(canvas.Handle(), Rect(0, 0, ClientWidth(), ClientHeight()));
        return;
    }
    if (transparent_)
        return;
    canvas.FillRect(canvas.ClipRect());
}

void TSkinnedFrm::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case WM_SIZING:
        lastWidth_ = Width();
        lastHeight_ = Height();
        TFrame::Dispatch(message);
        return;
    case WM_SIZE:
        WMSize(message);
        return;
    default:
        TFrame::Dispatch(message);
    }
}

void TSkinnedFrm::WMEraseBkgnd(TMessage& message)
{
    if (skin_ == nullptr && !transparent_) {
        TFrame::Dispatch(message);
        return;
    }
    EraseThroughSkin(*this, message, erased_, [this](TCanvas& canvas) {
        canvas.SetBrush(Brush());
        PaintParentBackground(Handle(), canvas.Handle());
        PaintBackground(canvas);
    });
}

void TSkinnedFrm::WMSize(TMessage& message)
{
    lastSizedWidth_ = Width();
    lastSizedHeight_ = Height();
    InvalidateSkinnedResize(*this, skin_, lastWidth_, lastHeight_);
    TFrame::Dispatch(message);
}

} // namespace ui
