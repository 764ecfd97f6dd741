// A 32-bit top-down DIB section selected into a memory DC, for tests that draw and read the
// pixels back, and the bounds of the pixels that match.
#pragma once

#include "forms/drawing/graphics.h"
#include "runtime/core/handles.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

// The smallest rectangle of a width x height area holding every pixel (x, y) that matches;
// all zero when none does.
template <class TMatch> RECT PixelBounds(int width, int height, TMatch matches)
{
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (matches(x, y)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right == 0 ? RECT{0, 0, 0, 0} : r;
}

class TSurface {
public:
    TSurface(int width, int height, forms::TColor fill = forms::clWhite)
        : width_(width), height_(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint32_t*>(bits);
        dc_.Reset(CreateCompatibleDC(nullptr));
        old_ = SelectObject(dc_.Get(), bitmap_.Get());
        Fill(fill);
    }
    ~TSurface() { SelectObject(dc_.Get(), old_); }
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    HDC DC() const { return dc_.Get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Fill(forms::TColor color)
    {
        for (int i = 0; i < width_ * height_; ++i)
            bits_[i] = Bgra(color);
    }
    // The pixel as 0x00BBGGRR.
    forms::TColor At(int x, int y) const
    {
        GdiFlush();
        const uint32_t p = bits_[y * width_ + x];
        return forms::TColor(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
    // The bounds of the pixels of one colour.
    RECT BoundsOf(forms::TColor color) const
    {
        return PixelBounds(width_, height_, [&](int x, int y) { return At(x, y) == color; });
    }
    // The bounds of every pixel that is not the background.
    RECT InkBounds(forms::TColor background) const
    {
        return PixelBounds(width_, height_, [&](int x, int y) { return At(x, y) != background; });
    }
    static uint32_t Bgra(forms::TColor c)
    {
        return uint32_t(GetBValue(c)) | uint32_t(GetGValue(c)) << 8 | uint32_t(GetRValue(c)) << 16;
    }

private:
    int width_;
    int height_;
    rt::TGdiObject<HBITMAP> bitmap_;
    rt::TMemoryDC dc_;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};
