// Drawing tools of the toolkit: grey and resized copies of bitmaps, icons stretched over a
// background, two-colour and multi-zone gradients, a parent's background under a child window,
// and rectangle helpers.
#pragma once

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

// Gradient directions.
constexpr uint8_t gdHorizontal = 0; // colour changes from left to right
constexpr uint8_t gdVertical = 1;   // from top to bottom

// The bitmap becomes a 24-bit grey copy of itself (alpha is lost).
void ConvertBitmapToGrayscale(forms::TBitmap& bitmap);
// dest becomes a 24-bit bitmap of the new size with source resampled bilinearly; source is
// switched to 24 bits as well.
void ResizeBitmapBilinear(forms::TBitmap& source, forms::TBitmap& dest, int newWidth,
                          int newHeight);
// The icon drawn into a rectangle of any size, its transparent parts showing what was there.
void DrawIconStretched(forms::TCanvas& canvas, const forms::TRect& rect, forms::TIcon& icon);

// A linear two-colour gradient over the part of rect inside the DC's clip box, by GradientFill
// when the system has it, else in bands.
void FillGradientRect(HDC dc, const forms::TRect& rect, forms::TColor color1, forms::TColor color2,
                      uint8_t direction);
// The same gradient as solid bands, no more than the colour difference needs.
void FillGradientBands(HDC dc, const forms::TRect& rect, forms::TColor color1, forms::TColor color2,
                       uint8_t direction);
// Consecutive gradient zones, each taking its percentage of the rectangle (cut where the total
// would pass 100); a rectangle the zones do not cover stays as it was.
void FillMultiZoneGradient(HDC dc, const forms::TRect& rect,
                           std::span<const forms::TColor> startColors,
                           std::span<const forms::TColor> endColors,
                           std::span<const double> percents, uint8_t direction);

// GradientFill as the system exports it; an override (tests) replaces the bound routine, a null
// one makes it look missing, an empty optional restores the system's.
using TGradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
std::optional<TGradientFillProc> SetGradientFillOverride(std::optional<TGradientFillProc> proc);

// Paints the parent window's background (WM_ERASEBKGND) into dc as it lies under the control;
// nothing for a window without parent.
void PaintParentBackground(HWND control, HDC dc);

// value x the screen's pixels per inch div 96.
int ScaleToScreenDpi(int value);

inline int RectWidth(const forms::TRect& r)
{
    return r.right - r.left;
}
inline int RectHeight(const forms::TRect& r)
{
    return r.bottom - r.top;
}
inline bool RectsEqual(const forms::TRect& a, const forms::TRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// a and b overlap and, unless partial is set, a lies wholly inside b.
bool RectIntersects(const forms::TRect& a, const forms::TRect& b, bool partial);
