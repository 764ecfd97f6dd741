#include "ui/bitmaps/drawingtools.h"

#include "ui/bitmaps/bitmaplayers.h"

#include <algorithm>
#include <cmath>

using forms::TBitmap;

void ConvertBitmapToGrayscale(TBitmap& bitmap)
{
    TBitmap grey(bitmap.Width(), bitmap.Height(), forms::pf24bit);
    if (!bitmap.Empty()) {
        const auto source = CreateBitmapColorLayer(bitmap, 0, 0);
        TRGBBitmapLayer target(grey, 0, 0);
        const int32_t width = std::min(source->GetWidth(), target.GetWidth());
        const int32_t height = std::min(source->GetHeight(), target.GetHeight());
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = source->StartRow(y);
            uint8_t* d = target.StartRow(y);
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t value = uint8_t((77u * s[2] + 150u * s[1] + 28u * s[0]) / 255u);
                d[0] = d[1] = d[2] = value;
                if (x + 1 < width) {
                    s = source->Advance(1);
                    d = target.Advance(1);
                }
            }
        }
    }
    bitmap.Assign(&grey);
}

void ResizeBitmapBilinear(TBitmap& source, TBitmap& dest, int newWidth, int newHeight)
{
    source.SetPixelFormat(forms::pf24bit);
    dest.SetPixelFormat(forms::pf24bit);
    dest.SetSize(std::max(newWidth, 0), std::max(newHeight, 0));
    const int width = source.Width();
    const int height = source.Height();
    if (width == 0 || height == 0 || dest.Empty())
        return;
    const double sx = double(newWidth) / width;
    const double sy = double(newHeight) / height;
    // Source rows are read in place through their scan lines, whatever their length.
    for (int i = 0; i < newHeight; ++i) {
        const double y = sy >= 1 ? i / sy : sy + i / sy;
        const int y0 = std::clamp(int(std::floor(y)), 0, height - 1);
        const double fy = y - std::floor(y);
        const bool lastRow = y0 == height - 1;
        const auto* row0 = static_cast<const uint8_t*>(source.ScanLine(y0));
        const auto* row1 = static_cast<const uint8_t*>(source.ScanLine(lastRow ? y0 : y0 + 1));
        auto* out = static_cast<uint8_t*>(dest.ScanLine(i));
        for (int j = 0; j < newWidth; ++j) {
            const double x = sx >= 1 ? j / sx : sx + j / sx;
            const int x0 = std::clamp(int(std::floor(x)), 0, width - 1);
            const double fx = x - std::floor(x);
            const bool lastColumn = x0 == width - 1;
            for (int c = 0; c < 3; ++c) {
                const int g = row0[3 * x0 + c];
                const int right = lastColumn ? g : row0[3 * (x0 + 1) + c];
                const int below = lastRow ? g : row1[3 * x0 + c];
                const int diagonal = lastColumn || lastRow ? g : row1[3 * (x0 + 1) + c];
                const int h = lastColumn ? 0 : right - g;
                const int m = lastRow ? 0 : below - g;
                const int o = lastColumn || lastRow ? 0 : g + diagonal - right - below;
                const double value = h * fx + g + m * fy + fy * o * fx;
                out[3 * j + c] = uint8_t(std::clamp(std::trunc(value), 0.0, 255.0));
            }
        }
    }
}

void DrawIconStretched(forms::TCanvas& canvas, const forms::TRect& rect, forms::TIcon& icon)
{
    if (icon.Empty())
        return;
    const HICON handle = icon.Handle();
    const int width = RectWidth(rect);
    const int height = RectHeight(rect);
    if (icon.Width() == width && icon.Height() == height) {
        DrawIconEx(canvas.Handle(), rect.left, rect.top, handle, width, height, 0, nullptr,
                   DI_NORMAL);
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // The background under the rectangle, brought to the icon's size so that the icon is drawn
    // over it unscaled, and the result scaled back.
    TBitmap background(width, height, forms::pf24bit);
    BitBlt(background.Canvas().Handle(), 0, 0, width, height, canvas.Handle(), rect.left, rect.top,
           SRCCOPY);
    TBitmap atIconSize;
    ResizeBitmapBilinear(background, atIconSize, icon.Width(), icon.Height());
    DrawIconEx(atIconSize.Canvas().Handle(), 0, 0, handle, icon.Width(), icon.Height(), 0, nullptr,
               DI_NORMAL);
    GdiFlush();
    TBitmap result;
    ResizeBitmapBilinear(atIconSize, result, width, height);
    BitBlt(canvas.Handle(), rect.left, rect.top, width, height, result.Canvas().Handle(), 0, 0,
           SRCCOPY);
}
