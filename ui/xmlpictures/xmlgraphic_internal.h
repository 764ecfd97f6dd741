// Helpers shared by the XML picture's source files.
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/variants/variant.h"

#include <windows.h>

namespace xmlgraphic {

class TCanvasLock {
public:
    explicit TCanvasLock(forms::TCanvas& canvas) : canvas_(canvas) { canvas_.Lock(); }
    ~TCanvasLock() { canvas_.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    forms::TCanvas& canvas_;
};

// SaveDC / RestoreDC around a block. With a canvas, the canvas lets go of its font, pen and
// brush first on both ends, so that it never believes selected what RestoreDC replaced.
class TDCStateGuard {
public:
    explicit TDCStateGuard(HDC dc, forms::TCanvas* canvas = nullptr) : dc_(dc), canvas_(canvas)
    {
        if (canvas_)
            canvas_->Refresh();
        saved_ = SaveDC(dc);
    }
    ~TDCStateGuard()
    {
        if (canvas_)
            canvas_->Refresh();
        if (saved_ != 0)
            RestoreDC(dc_, saved_);
    }
    TDCStateGuard(const TDCStateGuard&) = delete;
    TDCStateGuard& operator=(const TDCStateGuard&) = delete;

private:
    HDC dc_;
    forms::TCanvas* canvas_;
    int saved_ = 0;
};

// A value as whole pixels: numbers are rounded as the runtime's variants round (half to even)
// and held within +-MaxXMLGraphicCoordinate. False for a value that is no number.
bool ToPixels(const rt::Variant& value, int& pixels);
int ToPixelsDef(const rt::Variant& value, int defaultValue);
// value x the screen's pixels per inch div 96.
int ScalePixels(int value);
int ClampCoordinate(long long value);

// Twice the visible area's width and height: corners reaching further than that are cut.
int VisibleExtent(const forms::TRect& visible);
// The visible area grown by room for a pen of the width (and extra pixels) on every side: what
// a shape or line reaches beyond it cannot show.
forms::TRect DrawingBounds(const forms::TRect& visible, int penWidth, int extra = 0);
// Cuts the line from (x1, y1) to (x2, y2) to the bounds when an end lies outside them; False
// when no part of it lies inside.
bool ClipLine(int& x1, int& y1, int& x2, int& y2, const forms::TRect& bounds);

} // namespace xmlgraphic
