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

TSkinnedFrameCore::~TSkinnedFrameCore()
{
    if (skin_ != nullptr)
        skin_->Release();
}

void TSkinnedFrameCore::SetSkin(IPanelSkin* skin)
{
    if (skin != nullptr)
        skin->AddRef();
    if (skin_ != nullptr)
        skin_->Release();
    skin_ = skin;
}

void TSkinnedFrameCore::PaintBackground(TWinControl& frame, TCanvas& canvas)
{
    if (skin_ != nullptr) {
        skin_->PaintBackground(canvas.Handle(),
                               Rect(0, 0, frame.ClientWidth(), frame.ClientHeight()));
        return;
    }
    if (transparent_)
        return;
    canvas.FillRect(canvas.ClipRect());
}

bool TSkinnedFrameCore::Dispatch(TWinControl& frame, TMessage& message,
                                 const std::function<void(TCanvas&)>& paintBackground)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        if (skin_ == nullptr && !transparent_)
            return false;
        EraseThroughSkin(frame, message, erased_, [&frame, &paintBackground](TCanvas& canvas) {
            canvas.SetBrush(frame.Brush());
            PaintParentBackground(frame.Handle(), canvas.Handle());
            paintBackground(canvas);
        });
        return true;
    case WM_SIZING:
        lastWidth_ = frame.Width();
        lastHeight_ = frame.Height();
        return false;
    case WM_SIZE:
        lastSizedWidth_ = frame.Width();
        lastSizedHeight_ = frame.Height();
        InvalidateSkinnedResize(frame, skin_, lastWidth_, lastHeight_);
        return false;
    default:
        return false;
    }
}

RT_PUBLISH(TSkinnedFrm, TFrame)

TSkinnedFrm::TSkinnedFrm(TComponent* owner) : TMarginFrame(owner)
{
}

void TSkinnedFrm::PaintBackground(TCanvas& canvas)
{
    core_.PaintBackground(*this, canvas);
}

void TSkinnedFrm::Dispatch(TMessage& message)
{
    if (!core_.Dispatch(*this, message, [this](TCanvas& canvas) { PaintBackground(canvas); }))
        TFrame::Dispatch(message);
}

} // namespace ui
