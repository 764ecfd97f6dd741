// Screenshots for tests that draw: render into a bitmap (or capture a window), save the result
// as PNG under build/screenshots/ for people to look at, and read pixels back for asserts.
#pragma once

#include "forms/drawing/bitmap.h"
#include "forms/drawing/png.h"
#include "forms/framework/controls.h"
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

// Pictures that only show a test's own fixture (stand-in windows, made-up pages) go to a folder
// of their own, so that the screenshots show the product as a user meets it.
inline std::string FixturePictureFolder()
{
    const std::string folder = NexoraTestPath("NEXORA_BUILD_DIR") + "\\fixture-pictures";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

inline std::string SaveFixturePicture(forms::TBitmap& bitmap, const std::string& name)
{
    forms::TPNGObject png;
    png.Assign(&bitmap);
    const std::string path = FixturePictureFolder() + "\\" + name + ".png";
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

// The frame and title bar of a top-level window, drawn with the system's own edge and caption
// painting into dc, whose origin is the window's top left corner.
inline void PrintTopLevelFrame(HWND window, HDC dc)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT whole{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
    if ((GetWindowLongPtrA(window, GWL_STYLE) & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0)
        DrawEdge(dc, &whole, EDGE_RAISED, BF_RECT);
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    if (GetTitleBarInfo(window, &title) && (title.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0 &&
        !IsRectEmpty(&title.rcTitleBar)) {
        OffsetRect(&title.rcTitleBar, -frame.left, -frame.top);
        // The bar as wide as the frame leaves it (the reported one starts after the icon).
        title.rcTitleBar.left = title.rcTitleBar.top;
        DrawCaption(window, dc, &title.rcTitleBar, DC_ACTIVE | DC_TEXT | DC_ICON | DC_GRADIENT);
    }
}

// The non-client parts of a window drawn with the system's own frame and edge painting into dc,
// whose origin is the window's top left corner: printing a window here paints only its client
// area, at the corner, and leaves these parts alone. A child window's border, client edge and
// scroll bars; a top-level window's frame and title bar.
inline void PrintNonClientParts(HWND window, HDC dc)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
    if ((style & WS_CHILD) == 0) {
        PrintTopLevelFrame(window, dc);
        return;
    }
    RECT edge{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    if ((style & WS_BORDER) != 0) {
        FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&edge, -1, -1);
    }
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    } else if ((exStyle & WS_EX_STATICEDGE) != 0) {
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    }
    auto toWindow = [&frame](RECT r) {
        OffsetRect(&r, -frame.left, -frame.top);
        return r;
    };
    for (const LONG object : {LONG(OBJID_VSCROLL), LONG(OBJID_HSCROLL)}) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        if (!GetScrollBarInfo(window, object, &info) ||
            (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) != 0)
            continue;
        const bool vertical = object == LONG(OBJID_VSCROLL);
        const RECT bar = toWindow(info.rcScrollBar);
        const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
        const int button = std::min(info.dxyLineButton, length / 2);
        const bool disabled = (info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0;
        const UINT inactive = disabled ? DFCS_INACTIVE : 0;
        RECT first = bar;
        RECT second = bar;
        if (vertical) {
            first.bottom = first.top + button;
            second.top = second.bottom - button;
        } else {
            first.right = first.left + button;
            second.left = second.right - button;
        }
        RECT track = bar;
        if (vertical) {
            track.top = first.bottom;
            track.bottom = second.top;
        } else {
            track.left = first.right;
            track.right = second.left;
        }
        FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
        DrawFrameControl(dc, &first, DFC_SCROLL,
                         (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
        DrawFrameControl(dc, &second, DFC_SCROLL,
                         (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
        if (!disabled && info.xyThumbBottom > info.xyThumbTop) {
            RECT thumb = bar;
            if (vertical) {
                thumb.top = bar.top + info.xyThumbTop;
                thumb.bottom = bar.top + info.xyThumbBottom;
            } else {
                thumb.left = bar.left + info.xyThumbTop;
                thumb.right = bar.left + info.xyThumbBottom;
            }
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
    }
    // The corner between two scroll bars.
    if ((style & WS_VSCROLL) != 0 && (style & WS_HSCROLL) != 0) {
        SCROLLBARINFO vertical{};
        SCROLLBARINFO horizontal{};
        vertical.cbSize = horizontal.cbSize = sizeof(SCROLLBARINFO);
        if (GetScrollBarInfo(window, OBJID_VSCROLL, &vertical) &&
            GetScrollBarInfo(window, OBJID_HSCROLL, &horizontal)) {
            RECT corner{vertical.rcScrollBar.left, horizontal.rcScrollBar.top,
                        vertical.rcScrollBar.right, horizontal.rcScrollBar.bottom};
            corner = toWindow(corner);
            FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
}

// What a window shows (frame and children included), through WM_PRINT.
inline std::unique_ptr<forms::TBitmap> CaptureWindow(HWND window, const std::string& name = {})
{
    RECT r{};
    GetWindowRect(window, &r);
    auto bitmap =
        std::make_unique<forms::TBitmap>(r.right - r.left, r.bottom - r.top, forms::pf24bit);
    const HDC dc = bitmap->Canvas().Handle();
    POINT client{0, 0};
    ClientToScreen(window, &client);
    if (client.x != r.left || client.y != r.top) {
        // Printing puts the client area at the corner, a top-level window's too (under the
        // title bar's place): it goes where the frame leaves it, and the frame is drawn after.
        RECT area{};
        GetClientRect(window, &area);
        const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
        if (!child)
            PrintNonClientParts(window, dc);
        const int saved = SaveDC(dc);
        SetViewportOrgEx(dc, client.x - r.left, client.y - r.top, nullptr);
        IntersectClipRect(dc, 0, 0, area.right, area.bottom);
        SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                     PRF_CHILDREN | PRF_CLIENT | PRF_ERASEBKGND | PRF_OWNED);
        RestoreDC(dc, saved);
        if (child)
            PrintNonClientParts(window, dc);
    } else {
        PrintWindow(window, dc, 0);
    }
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

// Where a window's client area lies in a capture of the whole window (frame included).
inline POINT ClientOriginInCapture(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    return {client.x - frame.left, client.y - frame.top};
}

// How many pixels of the rectangle are dark (text in the window text colour on a light ground).
inline int DarkPixels(forms::TBitmap& bitmap, const RECT& r)
{
    int count = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, bitmap.Height()); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, bitmap.Width()); ++x) {
            const forms::TColor pixel = PixelAt(bitmap, x, y);
            if (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel) < 3 * 96)
                ++count;
        }
    return count;
}

// A windowless control's text in a capture of its parent: how many dark pixels the control
// paints by itself on the background, and how many of those are not dark at its place in the
// capture (origin: where the parent's client area lies in the capture).
struct TTextInCapture {
    int painted = 0;
    int missing = 0;
};
inline TTextInCapture TextInCapture(forms::TBitmap& shot, POINT origin, forms::TControl& control,
                                    forms::TColor background)
{
    const int width = control.Width(), height = control.Height();
    forms::TBitmap alone(width, height, forms::pf24bit);
    alone.Canvas().Brush().SetColor(background);
    alone.Canvas().FillRect(forms::Rect(0, 0, width, height));
    control.Perform(WM_PAINT, reinterpret_cast<WPARAM>(alone.Canvas().Handle()));
    TTextInCapture result;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const RECT own{x, y, x + 1, y + 1};
            if (DarkPixels(alone, own) == 0)
                continue;
            ++result.painted;
            const int left = origin.x + control.Left() + x, top = origin.y + control.Top() + y;
            if (DarkPixels(shot, {left, top, left + 1, top + 1}) == 0)
                ++result.missing;
        }
    return result;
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
