#include "ui/bitmaps/drawingtools.h"

#include "foundation/system/dllproc.h"
#include "runtime/core/handles.h"
#include "runtime/core/seam.h"
#include "ui/bitmaps/colorlibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using forms::TColor;
using forms::TRect;

namespace {

rt::TSeam<std::optional<TGradientFillProc>> gradientFillOverride;

// Bound once per process; the library is let go when the process shuts down.
struct TGradientFillBinding {
    void* volatile library = nullptr;
    void* volatile proc = nullptr;
    ~TGradientFillBinding()
    {
        if (library)
            FreeLibrary(static_cast<HMODULE>(library));
    }
};

TGradientFillProc GradientFillProc()
{
    if (const auto proc = gradientFillOverride.Get())
        return *proc;
    static TGradientFillBinding binding;
    if (!LoadDllProcOnce("msimg32.dll", binding.library, "GradientFill", binding.proc))
        return nullptr;
    return reinterpret_cast<TGradientFillProc>(binding.proc);
}

void FillSolid(HDC dc, const TRect& rect, TColor color)
{
    rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(COLORREF(forms::ColorToRGB(color))));
    FillRect(dc, &rect, brush.Get());
}

TRIVERTEX Vertex(LONG x, LONG y, TColor rgb)
{
    return TRIVERTEX{x,
                     y,
                     COLOR16(GetRValue(rgb) << 8),
                     COLOR16(GetGValue(rgb) << 8),
                     COLOR16(GetBValue(rgb) << 8),
                     0};
}

} // namespace

std::optional<TGradientFillProc> SetGradientFillOverride(std::optional<TGradientFillProc> proc)
{
    return gradientFillOverride.Set(proc);
}

void FillGradientRect(HDC dc, const TRect& rect, TColor color1, TColor color2, uint8_t direction)
{
    TRect clip{};
    if (GetClipBox(dc, &clip) == ERROR)
        return;
    TRect visible{};
    if (!IntersectRect(&visible, &rect, &clip))
        return;
    color1 = forms::ColorToRGB(color1);
    color2 = forms::ColorToRGB(color2);
    if (!RectsEqual(visible, rect)) {
        // The colours the whole gradient has at the visible part's edges.
        const bool vertical = direction == gdVertical;
        const int size = vertical ? RectHeight(rect) : RectWidth(rect);
        const int a = vertical ? visible.top - rect.top : visible.left - rect.left;
        const int b = vertical ? visible.bottom - rect.top : visible.right - rect.left;
        const TColor start = color1, end = color2;
        color1 = BlendColors(start, end, uint8_t(255 - MulDiv(a, 255, size)));
        color2 = BlendColors(start, end, uint8_t(255 - MulDiv(b, 255, size)));
    }
    const TGradientFillProc gradientFill = GradientFillProc();
    if (gradientFill) {
        TRIVERTEX vertices[2] = {Vertex(visible.left, visible.top, color1),
                                 Vertex(visible.right, visible.bottom, color2)};
        GRADIENT_RECT joined{0, 1};
        if (gradientFill(dc, vertices, 2, &joined, 1,
                         direction == gdVertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H))
            return;
    }
    // Without the system routine, or when it refuses the DC, bands draw the same gradient.
    FillGradientBands(dc, visible, color1, color2, direction);
}

void FillGradientBands(HDC dc, const TRect& rect, TColor color1, TColor color2, uint8_t direction)
{
    const TColor c1 = forms::ColorToRGB(color1);
    const TColor c2 = forms::ColorToRGB(color2);
    const bool vertical = direction == gdVertical;
    const int size = vertical ? RectHeight(rect) : RectWidth(rect);
    if (size <= 0)
        return;
    const int dr = GetRValue(c2) - GetRValue(c1);
    const int dg = GetGValue(c2) - GetGValue(c1);
    const int db = GetBValue(c2) - GetBValue(c1);
    int bands = std::min((std::abs(dr) + std::abs(dg) + std::abs(db)) / 3, size);
    if (bands == 0)
        bands = 2;
    int start = 0;
    for (int k = 0; k < bands; ++k) {
        const int end = MulDiv(k + 1, size, bands);
        // A single band has no step to take: it is the start colour.
        const TColor color = bands == 1 ? c1
                                        : TColor(RGB(GetRValue(c1) + MulDiv(k, dr, bands - 1),
                                                     GetGValue(c1) + MulDiv(k, dg, bands - 1),
                                                     GetBValue(c1) + MulDiv(k, db, bands - 1)));
        TRect band = rect;
        if (vertical) {
            band.top = rect.top + start;
            band.bottom = rect.top + end;
        } else {
            band.left = rect.left + start;
            band.right = rect.left + end;
        }
        if (end > start)
            FillSolid(dc, band, color);
        start = end;
    }
}

void FillMultiZoneGradient(HDC dc, const TRect& rect, std::span<const TColor> startColors,
                           std::span<const TColor> endColors, std::span<const double> percents,
                           uint8_t direction)
{
    if (RectWidth(rect) <= 0 || RectHeight(rect) <= 0)
        return;
    const bool vertical = direction == gdVertical;
    const int size = vertical ? RectHeight(rect) : RectWidth(rect);
    const size_t zones = std::min({startColors.size(), endColors.size(), percents.size()});
    double total = 0;
    TRect zone = rect;
    for (size_t i = 0; i < zones && total < 100; ++i) {
        double p = percents[i];
        if (total + p > 100)
            p = 100 - total;
        if (p <= 0)
            continue;
        LONG& nearEdge = vertical ? zone.top : zone.left;
        LONG& farEdge = vertical ? zone.bottom : zone.right;
        const LONG limit = vertical ? rect.bottom : rect.right;
        farEdge = std::min<LONG>(LONG(std::nearbyint(nearEdge + size * p / 100)), limit);
        total += p;
        if (total == 100 && zone.bottom < rect.bottom)
            zone.bottom = rect.bottom;
        if (RectWidth(zone) > 0 && RectHeight(zone) > 0) {
            if (RectWidth(zone) < 2 || RectHeight(zone) < 2)
                FillSolid(dc, zone, BlendColorsPercent(startColors[i], endColors[i], 50));
            else
                FillGradientRect(dc, zone, startColors[i], endColors[i], direction);
        }
        nearEdge = farEdge;
    }
}
