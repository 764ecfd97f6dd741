#include "forms/drawing/screenpicture.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/png.h"
#include "runtime/core/handles.h"

namespace forms {

void SaveScreenAreaAsPng(const RECT& area, const std::string& fileName)
{
    const int width = area.right - area.left, height = area.bottom - area.top;
    TBitmap bitmap(width, height, pf24bit);
    {
        const rt::TWindowDC screen;
        BitBlt(bitmap.Canvas().Handle(), 0, 0, width, height, screen.Get(), area.left, area.top,
               SRCCOPY);
    }
    TPNGObject png;
    png.Assign(&bitmap);
    png.SaveToFile(fileName);
}

} // namespace forms
