// DIB headers, colour tables and rows.
#include "forms/drawing/bitmap_dib.h"

#include "runtime/core/handles.h"

#include <cstdlib>

namespace forms {

namespace {

constexpr RGBQUAD vgaColors[16] = {
    {0, 0, 0, 0},          {0, 0, 0x80, 0},    {0, 0x80, 0, 0},    {0, 0x80, 0x80, 0},
    {0x80, 0, 0, 0},       {0x80, 0, 0x80, 0}, {0x80, 0x80, 0, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0, 0, 0xFF, 0},    {0, 0xFF, 0, 0},    {0, 0xFF, 0xFF, 0},
    {0xFF, 0, 0, 0},       {0xFF, 0, 0xFF, 0}, {0xFF, 0xFF, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};

// 8-bit default: the 16 VGA colours, a 6 x 6 x 6 colour cube and a grey ramp.
void Default256(RGBQUAD* colors)
{
    int n = 0;
    for (const RGBQUAD& c : vgaColors)
        colors[n++] = c;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                colors[n++] = RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0};
    for (int i = 0; n < 256; ++i, ++n) {
        const BYTE v = BYTE(8 + i * 10);
        colors[n] = RGBQUAD{v, v, v, 0};
    }
}

} // namespace

int DibBitsOf(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    default:
        return 32; // pfDevice is held as 32 bits
    }
}

TPixelFormat DibFormatOf(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return pf15bit;
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

TPixelFormat FormatOfDib(const TDibInfo& info)
{
    const BITMAPINFOHEADER& h = info.Header;
    if (h.biCompression != BI_BITFIELDS)
        return DibFormatOf(h.biBitCount);
    const auto* masks = reinterpret_cast<const DWORD*>(info.Colors);
    if (h.biBitCount == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F)
        return pf16bit;
    if (h.biBitCount == 16 && masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
        return pf15bit;
    if (h.biBitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
        return pf32bit;
    return pfCustom;
}

int DibRowBytes(int width, int bitsPerPixel)
{
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

void* DibRow(void* bits, int width, int height, int bitsPerPixel, int row)
{
    return static_cast<BYTE*>(bits) +
           static_cast<size_t>(height - 1 - row) * DibRowBytes(width, bitsPerPixel);
}

int DibColorCount(const BITMAPINFOHEADER& header)
{
    if (header.biBitCount > 8)
        return 0;
    const int full = 1 << header.biBitCount;
    return header.biClrUsed != 0 && int(header.biClrUsed) < full ? int(header.biClrUsed) : full;
}

TDibInfo DescribeDib(TPixelFormat format, int width, int height, const RGBQUAD* colors,
                     int colorCount)
{
    TDibInfo info;
    BITMAPINFOHEADER& h = info.Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(DibBitsOf(format));
    h.biCompression = BI_RGB;
    if (format == pf16bit) {
        h.biCompression = BI_BITFIELDS;
        auto* masks = reinterpret_cast<DWORD*>(info.Colors);
        masks[0] = 0xF800;
        masks[1] = 0x07E0;
        masks[2] = 0x001F;
    } else if (h.biBitCount <= 8) {
        const int full = 1 << h.biBitCount;
        if (colors != nullptr && colorCount > 0) {
            colorCount = colorCount < full ? colorCount : full;
            for (int i = 0; i < colorCount; ++i)
                info.Colors[i] = colors[i];
            h.biClrUsed = DWORD(colorCount);
        } else if (h.biBitCount == 1) {
            info.Colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
        } else if (h.biBitCount == 4) {
            for (int i = 0; i < 16; ++i)
                info.Colors[i] = vgaColors[i];
        } else {
            Default256(info.Colors);
        }
    }
    return info;
}

TDibInfo DibInfoOf(HBITMAP dib)
{
    TDibInfo info;
    DIBSECTION section{};
    if (GetObjectA(dib, sizeof(section), &section) != sizeof(section))
        return info;
    info.Header = section.dsBmih;
    info.Header.biHeight = std::abs(info.Header.biHeight);
    info.Header.biSizeImage = 0;
    if (info.Header.biCompression == BI_BITFIELDS) {
        auto* masks = reinterpret_cast<DWORD*>(info.Colors);
        masks[0] = section.dsBitfields[0];
        masks[1] = section.dsBitfields[1];
        masks[2] = section.dsBitfields[2];
    } else if (info.Header.biBitCount <= 8) {
        rt::TMemoryDC dc(CreateCompatibleDC(nullptr));
        const rt::TSelectObject selected(dc.Get(), dib);
        info.Header.biClrUsed = GetDIBColorTable(dc.Get(), 0, 256, info.Colors);
    }
    return info;
}

HBITMAP CreateDibFrom(TDibInfo& info, void** bits)
{
    *bits = nullptr;
    const HBITMAP dib = CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, bits, nullptr, 0);
    if (dib == nullptr || *bits == nullptr) {
        if (dib != nullptr)
            DeleteObject(dib);
        throw rt::EOutOfResources("Out of system resources");
    }
    return dib;
}

} // namespace forms
