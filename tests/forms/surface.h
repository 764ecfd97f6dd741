// A 32-bit top-down DIB section with a memory DC, for canvas tests that read pixels back.
#pragma once

#include "forms/graphics.h"

#include <windows.h>

#include <cstdint>

class TTestSurface {
public:
    TTestSurface(int width, int height) : width_(width), height_(height)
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
    }
    ~TTestSurface() { SelectObject(dc_.Get(), old_); }

    HDC DC() const { return dc_.Get(); }
    // The pixel as a TColor (0x00BBGGRR).
    forms::TColor At(int x, int y) const
    {
        GdiFlush();
        const uint32_t p = bits_[y * width_ + x];
        return forms::TColor(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
    // The smallest rectangle holding every pixel of the colour; empty when there is none.
    RECT BoundsOf(forms::TColor color) const
    {
        RECT r{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (At(x, y) == color) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right == 0)
            r = RECT{0, 0, 0, 0};
        return r;
    }

private:
    int width_;
    int height_;
    rt::TGdiObject<HBITMAP> bitmap_;
    rt::TMemoryDC dc_;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};
