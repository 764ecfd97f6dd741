// The canvas: lazy selection of font, pen and brush into a device context, and the drawing
// operations.
#include "forms/drawing/graphic.h"
#include "forms/drawing/graphics.h"

namespace forms {

RT_PUBLISH(TCanvas, rt::TPersistent)
RT_PUBLISH(TWindowCanvas, TCanvas)

TCanvas::TCanvas()
{
    font_.OnChange = [this](rt::TPersistent*) { FontChanged(); };
    pen_.OnChange = [this](rt::TPersistent*) { PenChanged(); };
    brush_.OnChange = [this](rt::TPersistent*) { BrushChanged(); };
}

TCanvas::TCanvas(HDC borrowed) : TCanvas()
{
    SetHandle(borrowed);
}

TCanvas::~TCanvas()
{
    DropHandle();
}

HDC TCanvas::Handle()
{
    RequiredState(csHandleValid);
    return handle_;
}

void TCanvas::SetFont(const TFont& font)
{
    if (font.Data() == font_.Data() && font.PixelsPerInch() == font_.PixelsPerInch()) {
        font_.SetColor(font.Color());
        return;
    }
    font_.Assign(font);
}

HDC TCanvas::TextHandle()
{
    RequiredState(csHandleValid | csFontValid);
    return handle_;
}

void TCanvas::SetHandle(HDC borrowed)
{
    if (borrowed == handle_)
        return;
    DropHandle();
    handle_ = borrowed;
    state_ = borrowed != nullptr ? unsigned(csHandleValid) : 0u;
}

void TCanvas::TakeHandle(rt::TMemoryDC owned)
{
    SetHandle(owned.Get());
    owned_ = std::move(owned);
}

void TCanvas::DropHandle()
{
    DeselectHandles();
    handle_ = nullptr;
    state_ = 0;
    owned_.Reset();
}

void TCanvas::DeselectHandles()
{
    if (handle_ == nullptr)
        return;
    if ((state_ & csFontValid) || retiredFont_)
        SelectObject(handle_, GetStockObject(SYSTEM_FONT));
    retiredFont_.Reset();
    if (state_ & csPenValid)
        SelectObject(handle_, GetStockObject(BLACK_PEN));
    if (state_ & csBrushValid)
        SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    state_ &= ~unsigned(csFontValid | csPenValid | csBrushValid);
}

void TCanvas::Refresh()
{
    DeselectHandles();
}

void TCanvas::RequiredState(unsigned state)
{
    const unsigned needed = state & ~state_;
    if (needed == 0)
        return;
    if (needed & csHandleValid) {
        CreateHandle();
        if (handle_ == nullptr)
            throw rt::EInvalidOperation("Canvas does not allow drawing");
    }
    if (needed & csFontValid) {
        SelectObject(handle_, font_.Handle());
        retiredFont_.Reset();
        SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
    }
    if (needed & csPenValid) {
        SelectObject(handle_, pen_.Handle());
        SetROP2(handle_, PenModeToROP2(pen_.Mode()));
    }
    if (needed & csBrushValid) {
        UnrealizeObject(brush_.Handle());
        SelectObject(handle_, brush_.Handle());
        SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
        SetBkMode(handle_, brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
    }
    state_ |= needed;
}

void TCanvas::FontChanged()
{
    // A new colour alone: the selected handle stays valid.
    if ((state_ & csFontValid) && font_.HandleAllocated()) {
        SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
        return;
    }
    if (state_ & csFontValid) {
        state_ &= ~unsigned(csFontValid);
        retiredFont_ = font_.TakeReleasedHandle();
        if (!retiredFont_)
            SelectObject(handle_, GetStockObject(SYSTEM_FONT));
    }
}

void TCanvas::PenChanged()
{
    if (state_ & csPenValid) {
        state_ &= ~unsigned(csPenValid);
        SelectObject(handle_, GetStockObject(BLACK_PEN));
    }
}

void TCanvas::BrushChanged()
{
    if (state_ & csBrushValid) {
        state_ &= ~unsigned(csBrushValid);
        SelectObject(handle_, GetStockObject(HOLLOW_BRUSH));
    }
}

void TCanvas::Lock()
{
    lock_.lock();
    ++lockCount_;
}

bool TCanvas::TryLock()
{
    if (!lock_.try_lock())
        return false;
    ++lockCount_;
    return true;
}

void TCanvas::Unlock()
{
    --lockCount_;
    lock_.unlock();
}

void TCanvas::Changing()
{
    if (OnChanging)
        OnChanging(this);
}

void TCanvas::Changed()
{
    if (OnChange)
        OnChange(this);
}

TRect TCanvas::ClipRect()
{
    RequiredState(csHandleValid);
    TRect rect{};
    GetClipBox(handle_, &rect);
    return rect;
}

TPoint TCanvas::PenPos()
{
    RequiredState(csHandleValid);
    TPoint position{};
    GetCurrentPositionEx(handle_, &position);
    return position;
}

void TCanvas::FillRect(const TRect& rect)
{
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FillRect(handle_, &rect, brush_.Handle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FrameRect(handle_, &rect, brush_.Handle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect)
{
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::DrawFocusRect(handle_, &rect);
    Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Rectangle(handle_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::RoundRect(handle_, x1, y1, x2, y2, x3, y3);
    Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Ellipse(handle_, x1, y1, x2, y2);
    Changed();
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polygon(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::Polyline(handle_, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::MoveTo(int x, int y)
{
    RequiredState(csHandleValid);
    MoveToEx(handle_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y)
{
    Changing();
    RequiredState(csHandleValid | csPenValid | csBrushValid);
    ::LineTo(handle_, x, y);
    Changed();
}

TColor TCanvas::Pixels(int x, int y)
{
    RequiredState(csHandleValid);
    return static_cast<TColor>(GetPixel(handle_, x, y));
}

void TCanvas::SetPixels(int x, int y, TColor color)
{
    Changing();
    RequiredState(csHandleValid | csPenValid);
    SetPixel(handle_, x, y, static_cast<COLORREF>(ColorToRGB(color)));
    Changed();
}

TSize TCanvas::TextExtent(const std::string& text)
{
    RequiredState(csHandleValid | csFontValid);
    TSize size{};
    GetTextExtentPoint32A(handle_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

TSize TCanvas::TextExtent(const std::wstring& text)
{
    RequiredState(csHandleValid | csFontValid);
    TSize size{};
    GetTextExtentPoint32W(handle_, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

void TCanvas::TextOut(int x, int y, const std::string& text)
{
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    ExtTextOutA(handle_, x, y, static_cast<UINT>(textFlags_), nullptr, text.data(),
                static_cast<UINT>(text.size()), nullptr);
    MoveTo(x + TextWidth(text), y);
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::wstring& text)
{
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    ExtTextOutW(handle_, x, y, static_cast<UINT>(textFlags_), nullptr, text.data(),
                static_cast<UINT>(text.size()), nullptr);
    MoveTo(x + TextWidth(text), y);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    UINT options = ETO_CLIPPED | static_cast<UINT>(textFlags_);
    if (brush_.Style() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOutA(handle_, x, y, options, &rect, text.data(), static_cast<UINT>(text.size()),
                nullptr);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::wstring& text)
{
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    UINT options = ETO_CLIPPED | static_cast<UINT>(textFlags_);
    if (brush_.Style() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOutW(handle_, x, y, options, &rect, text.data(), static_cast<UINT>(text.size()),
                nullptr);
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic& graphic)
{
    if (graphic.Empty())
        return;
    StretchDraw(Rect(x, y, x + graphic.Width(), y + graphic.Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic& graphic)
{
    if (graphic.Empty())
        return;
    Changing();
    RequiredState(csHandleValid);
    // Monochrome pictures take these two colours for their bits.
    SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_.Color())));
    SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_.Color())));
    graphic.Draw(*this, rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& canvas, const TRect& source)
{
    Changing();
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    canvas.RequiredState(csHandleValid | csBrushValid);
    StretchBlt(handle_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
               canvas.handle_, source.left, source.top, source.right - source.left,
               source.bottom - source.top, copyMode_);
    Changed();
}

// --- TWindowCanvas -------------------------------------------------------------------------

TWindowCanvas::~TWindowCanvas()
{
    FreeHandle();
}

void TWindowCanvas::SetWindow(HWND window)
{
    if (window == window_)
        return;
    FreeHandle();
    window_ = window;
}

void TWindowCanvas::FreeHandle()
{
    if (!windowDC_)
        return;
    DropHandle();
    windowDC_.Reset();
}

void TWindowCanvas::CreateHandle()
{
    if (window_ == nullptr || windowDC_)
        return;
    windowDC_ = rt::TWindowDC(window_);
    SetHandle(windowDC_.Get());
}

} // namespace forms
