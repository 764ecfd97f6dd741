// DIB headers and rows: what the bitmap, icon and picture sources share about DIB sections.
#pragma once

#include "forms/drawing/bitmap.h"

namespace forms {

// A BITMAPINFO with room for a full colour table; with BI_BITFIELDS the first three colour
// entries hold the red, green and blue masks.
struct TDibInfo {
    BITMAPINFOHEADER Header{};
    RGBQUAD Colors[256]{};
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

int DibBitsOf(TPixelFormat format);
// The pixel format of a depth (8 -> pf8bit, 16 -> pf15bit, ...); pfCustom for others.
TPixelFormat DibFormatOf(int bitsPerPixel);
// The pixel format a DIB header describes (bit fields decide between 15 and 16 bits).
TPixelFormat FormatOfDib(const TDibInfo& info);
int DibRowBytes(int width, int bitsPerPixel);
// Row `row` (0 = top) of a bottom-up DIB's bits.
void* DibRow(void* bits, int width, int height, int bitsPerPixel, int row);
// Entries of the colour table of a palette DIB.
int DibColorCount(const BITMAPINFOHEADER& header);

// A bottom-up DIB header of the format, with the given colours or the format's default table.
TDibInfo DescribeDib(TPixelFormat format, int width, int height, const RGBQUAD* colors,
                     int colorCount);
// The header, masks and colour table of an existing DIB section (height made positive).
TDibInfo DibInfoOf(HBITMAP dib);
// A DIB section from a header; EOutOfResources when it cannot be made.
HBITMAP CreateDibFrom(TDibInfo& info, void** bits);

} // namespace forms
