// Helpers of the toolkit's tests: a 32-bit surface to draw on and read back, and seams that
// restore themselves.
#pragma once

#include "forms/graphics.h"
#include "runtime/handles.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>

// A 32-bit top-down DIB section selected into a memory DC.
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

// Each channel of a and b within tolerance.
inline bool Near(forms::TColor a, forms::TColor b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}
