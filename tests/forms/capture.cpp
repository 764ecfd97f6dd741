// Window capture through the window's own device context; the PNG goes through the shared
// screenshot helper.
#include "tests/forms/capture.h"

#include "runtime/core/handles.h"
#include "tests/screenshot.h"

#include <algorithm>
#include <cstring>

TWindowCapture::TWindowCapture(HWND window, const std::string& name)
{
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT client;
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    if (width_ <= 0 || height_ <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    rt::TGdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    rt::TMemoryDC memory(CreateCompatibleDC(nullptr));
    const HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    const HDC dc = GetDC(window);
    BitBlt(memory.Get(), 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
    GdiFlush();
    const auto* source = static_cast<const uint32_t*>(bits);
    pixels_.assign(source, source + static_cast<size_t>(width_) * height_);
    for (uint32_t& p : pixels_)
        p &= 0x00FFFFFF;
    SelectObject(memory.Get(), old);
    if (!name.empty())
        Save(name);
}

forms::TColor TWindowCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return forms::clNone;
    const uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
    return forms::TColor(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

RECT TWindowCapture::BoundsOf(forms::TColor color) const
{
    return PixelBounds(width_, height_, [&](int x, int y) { return At(x, y) == color; });
}

int TWindowCapture::Count(forms::TColor color) const
{
    int count = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (At(x, y) == color)
                ++count;
    return count;
}

void TWindowCapture::Save(const std::string& name)
{
    forms::TBitmap bitmap(width_, height_, forms::pf32bit);
    for (int y = 0; y < height_; ++y)
        std::memcpy(bitmap.ScanLine(y), &pixels_[static_cast<size_t>(y) * width_],
                    static_cast<size_t>(width_) * sizeof(uint32_t));
    fileName_ = SaveScreenshot(bitmap, name);
}
