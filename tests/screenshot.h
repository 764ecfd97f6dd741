// Screenshots for tests that draw: render into a bitmap (or capture a window), save the result
// as PNG under build/screenshots/ for people to look at, and read pixels back for asserts.
#pragma once

#include "forms/bitmap.h"
#include "forms/png.h"
#include "tests/surface.h"
#include "tests/testpaths.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

// The folder the screenshots go to (made when missing).
inline std::string ScreenshotFolder()
{
    const std::string folder = NexoraTestPath("NEXORA_BUILD_DIR") + "\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// Saves the bitmap as <name>.png in the screenshot folder; returns the file's path.
inline std::string SaveScreenshot(forms::TBitmap& bitmap, const std::string& name)
{
    forms::TPNGObject png;
    png.Assign(&bitmap);
    const std::string path = ScreenshotFolder() + "\\" + name + ".png";
    png.SaveToFile(path);
    return path;
}

// A 24-bit bitmap of the size filled with the background, then painted by paint; saved as a
// screenshot when a name is given.
inline std::unique_ptr<forms::TBitmap>
RenderToBitmap(int width, int height, const std::function<void(forms::TCanvas&)>& paint,
               const std::string& name = {}, forms::TColor background = forms::clWhite)
{
    auto bitmap = std::make_unique<forms::TBitmap>(width, height, forms::pf24bit);
    forms::TCanvas& canvas = bitmap->Canvas();
    canvas.Brush().SetColor(background);
    canvas.FillRect(forms::Rect(0, 0, width, height));
    paint(canvas);
    if (!name.empty())
        SaveScreenshot(*bitmap, name);
    return bitmap;
}

// What a window shows (frame and children included), through WM_PRINT.
inline std::unique_ptr<forms::TBitmap> CaptureWindow(HWND window, const std::string& name = {})
{
    RECT r{};
    GetWindowRect(window, &r);
    auto bitmap =
        std::make_unique<forms::TBitmap>(r.right - r.left, r.bottom - r.top, forms::pf24bit);
    PrintWindow(window, bitmap->Canvas().Handle(), 0);
    if (!name.empty())
        SaveScreenshot(*bitmap, name);
    return bitmap;
}

// The colour of a pixel of a 24- or 32-bit bitmap as a TColor (0x00BBGGRR).
inline forms::TColor PixelAt(forms::TBitmap& bitmap, int x, int y)
{
    const int step = bitmap.PixelFormat() == forms::pf24bit ? 3 : 4;
    const auto* p = static_cast<const BYTE*>(bitmap.ScanLine(y)) + step * x;
    return forms::TColor(RGB(p[2], p[1], p[0]));
}

// The smallest rectangle holding every pixel of the colour; all zero when there is none.
inline RECT BoundsOfColor(forms::TBitmap& bitmap, forms::TColor color)
{
    return PixelBounds(bitmap.Width(), bitmap.Height(),
                       [&](int x, int y) { return PixelAt(bitmap, x, y) == color; });
}

// The window with its windowed children drawn over it (printing a window leaves them out
// here); saved as a screenshot when a name is given.
inline std::unique_ptr<forms::TBitmap> CaptureWithChildren(HWND window, const std::string& name)
{
    auto shot = CaptureWindow(window);
    RECT frame{};
    GetWindowRect(window, &frame);
    // Bottom of the z-order first, so that the windows on top are drawn last.
    HWND top = GetWindow(window, GW_CHILD);
    for (HWND child = top != nullptr ? GetWindow(top, GW_HWNDLAST) : nullptr; child != nullptr;
         child = GetWindow(child, GW_HWNDPREV)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r{};
        GetWindowRect(child, &r);
        auto part = CaptureWithChildren(child, {});
        BitBlt(shot->Canvas().Handle(), r.left - frame.left, r.top - frame.top, r.right - r.left,
               r.bottom - r.top, part->Canvas().Handle(), 0, 0, SRCCOPY);
    }
    if (!name.empty())
        SaveScreenshot(*shot, name);
    return shot;
}
