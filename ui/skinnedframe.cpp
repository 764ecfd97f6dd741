// The skinned frame: background through the skin, the parent's background when transparent.
#include "ui/skinnedframe.h"

#include "runtime/handles.h"
#include "ui/drawingtools.h"

namespace ui {

using namespace forms;

RT_PUBLISH(TSkinnedFrm, TFrame)

TSkinnedFrm::TSkinnedFrm(TComponent* owner) : TFrame(owner)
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

void TSkinnedFrm::SetMargins(int left, int top, int right, int bottom)
{
    leftMargin_ = left;
    topMargin_ = top;
    rightMargin_ = right;
    bottomMargin_ = bottom;
    Realign();
}

void TSkinnedFrm::AdjustClientRect(TRect& rect)
{
    TFrame::AdjustClientRect(rect);
    rect.left += leftMargin_;
    rect.right -= rightMargin_;
    rect.top += topMargin_;
    rect.bottom -= bottomMargin_;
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
    const HDC dc = reinterpret_cast<HDC>(message.WParam);
    if (erased_ && DoubleBuffered() && HandleAllocated() && WindowFromDC(dc) == Handle()) {
        message.Result = 1;
        return;
    }
    // The DC belongs to whoever sent the message: give back its brush, pen and the rest of its
    // state once the canvas has let go of it, also when painting throws.
    {
        const rt::TSavedDC saved(dc);
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.SetBrush(Brush());
        PaintParentBackground(Handle(), dc);
        PaintBackground(canvas);
        erased_ = true;
        canvas.SetHandle(nullptr);
    }
    message.Result = 1;
}

void TSkinnedFrm::WMSize(TMessage& message)
{
    lastSizedWidth_ = Width();
    lastSizedHeight_ = Height();
    if (skin_ != nullptr && HandleAllocated()) {
        RECT changed{};
        if (skin_->GetChangedRect(POINT{lastWidth_, lastHeight_}, POINT{Width(), Height()},
                                  &changed))
            InvalidateRect(Handle(), &changed, FALSE);
    }
    lastWidth_ = Width();
    lastHeight_ = Height();
    TFrame::Dispatch(message);
}

} // namespace ui
