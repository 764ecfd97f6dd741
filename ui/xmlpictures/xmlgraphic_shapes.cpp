// The gradient and rectangle layers.
#include "runtime/core/handles.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using forms::TRect;
using forms::TSize;
using namespace xmlgraphic;

// ---- gradient ----------------------------------------------------------------------------------

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicGradient::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicGradient>(owner);
}

void TXMLGraphicGradient::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseSizableXMLGraphicLayer::LoadFromXML(element, depth);
    Direction = rt::SameText(GetXMLAttributeString("Direction", element, "Vertical"), "Horizontal")
                    ? gdHorizontal
                    : gdVertical;
    Zones.clear();
    ForEachXMLChild(element, [&](IXMLDOMNode* child) {
        if (!rt::SameText(XMLNodeName(child), "Zone"))
            return;
        if (Zones.size() >= size_t(MaxXMLGraphicItems))
            throw EInvalidXMLGraphic("TXMLGraphic: Too many gradient zones.");
        TXMLGraphicGradientRecord zone;
        zone.Color1 = GetXMLAttributeColor("Color1", child, forms::clBlack, false);
        zone.Color2 = GetXMLAttributeColor("Color2", child, forms::clBlack, false);
        zone.Percentage = GetXMLAttributeFloat("Percentage", child, 100);
        if (!std::isfinite(zone.Percentage))
            zone.Percentage = 100;
        Zones.push_back(zone);
    });
}

void TXMLGraphicGradient::Assign(const rt::TPersistent* source)
{
    TBaseSizableXMLGraphicLayer::Assign(source);
    if (const auto* gradient = dynamic_cast<const TXMLGraphicGradient*>(source)) {
        Direction = gradient->Direction;
        Zones = gradient->Zones;
    }
}

void TXMLGraphicGradient::Draw(forms::TCanvas& canvas, const TRect& container)
{
    TCanvasLock lock(canvas);
    const TRect r = ComputeLayerRect(container);
    if (RectWidth(r) <= 0 || RectHeight(r) <= 0 || Zones.empty())
        return;
    std::vector<forms::TColor> starts, ends;
    std::vector<double> percents;
    for (const auto& zone : Zones) {
        starts.push_back(zone.Color1);
        ends.push_back(zone.Color2);
        percents.push_back(zone.Percentage);
    }
    FillMultiZoneGradient(canvas.Handle(), r, starts, ends, percents, Direction);
}

bool TXMLGraphicGradient::GetChangedRect(const TSize& oldSize, const TSize& newSize, TRect& rect)
{
    const bool changed =
        Direction == gdVertical ? oldSize.cy != newSize.cy : oldSize.cx != newSize.cx;
    if (changed)
        rect = forms::Rect(0, 0, newSize.cx, newSize.cy);
    return changed;
}

bool TXMLGraphicGradient::Transparent() const
{
    double sum = 0;
    for (const auto& zone : Zones) {
        sum += zone.Percentage;
        if (sum >= 100)
            return false;
    }
    return true;
}

// ---- rectangle ---------------------------------------------------------------------------------

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicRect::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicRect>(owner);
}

void TXMLGraphicRect::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseSizableXMLGraphicLayer::LoadFromXML(element, depth);
    BgColor = GetXMLAttributeColor("BgColor", element, forms::clNone, true);
    BorderColor = GetXMLAttributeColor("BorderColor", element, forms::clNone, true);
    Border = std::min(GetXMLAttributeInteger("Border", element, 0), MaxXMLGraphicPenWidth);
    WidthEllips = GetXMLAttributeInteger("WidthEllips", element, 0);
    HeightEllips = GetXMLAttributeInteger("HeightEllips", element, 0);
}

void TXMLGraphicRect::Assign(const rt::TPersistent* source)
{
    TBaseSizableXMLGraphicLayer::Assign(source);
    if (const auto* shape = dynamic_cast<const TXMLGraphicRect*>(source)) {
        BgColor = shape->BgColor;
        BorderColor = shape->BorderColor;
        Border = shape->Border;
        WidthEllips = shape->WidthEllips;
        HeightEllips = shape->HeightEllips;
    }
}

bool TXMLGraphicRect::Transparent() const
{
    return BgColor == forms::clNone || (WidthEllips > 0 && HeightEllips > 0) ||
           (Border > 0 && BorderColor == forms::clNone);
}

void TXMLGraphicRect::Draw(forms::TCanvas& canvas, const TRect& container)
{
    TCanvasLock lock(canvas);
    const TRect r = ComputeLayerRect(container);
    if (BgColor == forms::clNone && BorderColor == forms::clNone)
        return;
    const TRect clip = canvas.ClipRect();
    TRect visible{};
    IntersectRect(&visible, &clip, &r);

    bool quick = Border == 0;
    if (!quick && BorderColor != forms::clNone) {
        const TRect inner = forms::Rect(ClampCoordinate((long long)r.left + Border),
                                        ClampCoordinate((long long)r.top + Border),
                                        ClampCoordinate((long long)r.right - Border),
                                        ClampCoordinate((long long)r.bottom - Border));
        TRect inside{};
        quick = IntersectRect(&inside, &visible, &inner) && EqualRect(&inside, &visible);
        if (quick && (WidthEllips != 0 || HeightEllips != 0)) {
            auto at = [](int edge, long long offset) { return ClampCoordinate(edge + offset); };
            const TRect corners[4] = {
                forms::Rect(r.left, r.top, at(r.left, WidthEllips), at(r.top, HeightEllips)),
                forms::Rect(at(r.right, -(long long)WidthEllips), r.top, r.right,
                            at(r.top, HeightEllips)),
                forms::Rect(r.left, at(r.bottom, -(long long)HeightEllips), at(r.left, WidthEllips),
                            r.bottom),
                forms::Rect(at(r.right, -(long long)WidthEllips),
                            at(r.bottom, -(long long)HeightEllips), r.right, r.bottom)};
            for (const TRect& corner : corners) {
                TRect touched{};
                if (IntersectRect(&touched, &visible, &corner))
                    quick = false;
            }
        }
    }
    const HDC dc = canvas.Handle();
    if (quick) {
        if (BgColor != forms::clNone && !IsRectEmpty(&visible)) {
            rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(forms::ColorToRGB(BgColor)));
            FillRect(dc, &visible, brush.Get());
        }
        return;
    }
    forms::TPen savedPen;
    savedPen.Assign(canvas.Pen());
    forms::TBrush savedBrush;
    savedBrush.Assign(canvas.Brush());
    canvas.Pen().SetColor(BorderColor == forms::clNone ? forms::clBlack : BorderColor);
    canvas.Pen().SetWidth(Border);
    canvas.Pen().SetStyle(BorderColor == forms::clNone ? forms::psClear : forms::psSolid);
    if (BgColor == forms::clNone)
        canvas.Brush().SetStyle(forms::bsClear);
    else {
        canvas.Brush().SetColor(BgColor);
        canvas.Brush().SetStyle(forms::bsSolid);
    }
    // The shape is cut to what can show, its corners kept where they may reach into it: the
    // platform's rounded corners and wide frames cost time and memory with their size.
    const TRect normal = forms::Rect(std::min(r.left, r.right), std::min(r.top, r.bottom),
                                     std::max(r.left, r.right), std::max(r.top, r.bottom));
    const int corner = int(std::min<long long>(
        {std::max(std::llabs(WidthEllips), std::llabs(HeightEllips)),
         std::max(RectWidth(normal), RectHeight(normal)), VisibleExtent(clip)}));
    const TRect bounds = DrawingBounds(clip, Border, corner);
    const bool beyond = normal.left < bounds.left || normal.top < bounds.top ||
                        normal.right > bounds.right || normal.bottom > bounds.bottom;
    TRect shape = r;
    if (beyond && !IntersectRect(&shape, &normal, &bounds)) {
        canvas.SetPen(savedPen);
        canvas.SetBrush(savedBrush);
        return;
    }
    if (WidthEllips != 0 || HeightEllips != 0) {
        // The platform holds a corner ellipse to the rectangle it rounds.
        auto held = [](int ellipse, int size) {
            return int(std::clamp<long long>(ellipse, -(long long)size, size));
        };
        canvas.RoundRect(shape.left, shape.top, shape.right, shape.bottom,
                         beyond ? held(WidthEllips, RectWidth(shape)) : WidthEllips,
                         beyond ? held(HeightEllips, RectHeight(shape)) : HeightEllips);
    } else
        canvas.Rectangle(shape);
    if (WidthEllips == 8 && HeightEllips == 8) {
        // Touches up the corners GDI leaves too square at this size.
        canvas.MoveTo(r.left + 1, r.top + 1);
        canvas.LineTo(r.left + 2, r.top + 2);
        canvas.MoveTo(r.right - 2, r.top + 1);
        canvas.LineTo(r.right - 3, r.top + 2);
        canvas.MoveTo(r.left + 1, r.bottom - 2);
        canvas.LineTo(r.left + 2, r.bottom - 3);
        canvas.MoveTo(r.right - 2, r.bottom - 2);
        canvas.LineTo(r.right - 3, r.bottom - 3);
    }
    canvas.SetPen(savedPen);
    canvas.SetBrush(savedBrush);
}
