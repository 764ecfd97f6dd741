// The line layer (element Pen): lines between expression points, repeated in steps.
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

#include <algorithm>

using forms::TRect;
using forms::TSize;
using namespace xmlgraphic;

namespace {

// The pen style names in the order of the platform's pen styles (letter case counts).
constexpr const char* PenStyleNames[] = {"Solid",       "Dash",       "Dot",
                                         "DashDot",     "DashDotDot", "Clear",
                                         "InsideFrame", "UserStyle",  "Alternate"};

} // namespace

TXMLGraphicPenLayer::TXMLGraphicPenLayer(TXMLGraphic& owner) : TBaseSizableXMLGraphicLayer(owner)
{
}

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicPenLayer::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicPenLayer>(owner);
}

TSize TXMLGraphicPenLayer::ExpressionSize() const
{
    return TSize{RectWidth(drawRect_), RectHeight(drawRect_)};
}

void TXMLGraphicPenLayer::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseSizableXMLGraphicLayer::LoadFromXML(element, depth);
    pen_.SetColor(
        GetXMLAttributeColor("Color", element, GetNearestSolidColor(forms::clBtnShadow), true));
    pen_.SetWidth(std::min(GetXMLAttributeInteger("PenWidth", element, 1), MaxXMLGraphicPenWidth));
    pen_.SetStyle(forms::psSolid);
    std::string style;
    if (FindXMLAttribute("Style", element, style))
        for (int i = 0; i <= int(forms::psAlternate); ++i)
            if (style == PenStyleNames[i])
                pen_.SetStyle(forms::TPenStyle(i));
    RepeatXOffset = GetXMLAttributeInteger("RepeatXOffset", element, 0);
    RepeatYOffset = GetXMLAttributeInteger("RepeatYOffset", element, 0);
    lines_.clear();
    ForEachXMLChild(element, [&](IXMLDOMNode* child) {
        if (!rt::SameText(XMLNodeName(child), "Line"))
            return;
        std::array<std::string, 4> line;
        const char* names[4] = {"FromX", "FromY", "ToX", "ToY"};
        for (int i = 0; i < 4; ++i)
            if (!FindXMLAttribute(names[i], child, line[i]) || line[i].empty())
                return;
        if (lines_.size() >= size_t(MaxXMLGraphicItems))
            throw EInvalidXMLGraphic("TXMLGraphic: Too many lines.");
        lines_.push_back(std::move(line));
    });
    DetectSizeDependence();
}

void TXMLGraphicPenLayer::Assign(const rt::TPersistent* source)
{
    TBaseSizableXMLGraphicLayer::Assign(source);
    if (const auto* layer = dynamic_cast<const TXMLGraphicPenLayer*>(source)) {
        pen_.Assign(layer->pen_);
        lines_ = layer->lines_;
        RepeatXOffset = layer->RepeatXOffset;
        RepeatYOffset = layer->RepeatYOffset;
        dependsOnWidth_ = layer->dependsOnWidth_;
        dependsOnHeight_ = layer->dependsOnHeight_;
    }
}

bool TXMLGraphicPenLayer::LinePoints(const std::array<std::string, 4>& line,
                                     std::array<int, 4>& points) const
{
    for (int i = 0; i < 4; ++i)
        if (!ToPixels(Evaluate(line[i], 0), points[i]))
            return false;
    return true;
}

void TXMLGraphicPenLayer::DetectSizeDependence()
{
    dependsOnWidth_ = false;
    dependsOnHeight_ = false;
    const TRect saved = drawRect_;
    for (const auto& line : lines_) {
        std::array<int, 4> small{}, large{};
        drawRect_ = forms::Rect(0, 0, 100, 100);
        const bool smallOk = LinePoints(line, small);
        drawRect_ = forms::Rect(0, 0, 200, 200);
        if (!smallOk || !LinePoints(line, large))
            continue;
        dependsOnWidth_ = dependsOnWidth_ || small[0] != large[0] || small[2] != large[2];
        dependsOnHeight_ = dependsOnHeight_ || small[1] != large[1] || small[3] != large[3];
        if (dependsOnWidth_ && dependsOnHeight_)
            break;
    }
    drawRect_ = saved;
}

bool TXMLGraphicPenLayer::GetChangedRect(const TSize& oldSize, const TSize& newSize, TRect& rect)
{
    const bool changed = (dependsOnWidth_ && oldSize.cx != newSize.cx) ||
                         (dependsOnHeight_ && oldSize.cy != newSize.cy);
    if (changed)
        rect = forms::Rect(0, 0, newSize.cx, newSize.cy);
    return changed;
}

void TXMLGraphicPenLayer::Draw(forms::TCanvas& canvas, const TRect& container)
{
    TCanvasLock lock(canvas);
    TRect r = ComputeLayerRect(container);
    forms::TPen saved;
    saved.Assign(canvas.Pen());
    auto restorePen = rt::ScopeExit([&] { canvas.SetPen(saved); });
    const TRect clip = canvas.ClipRect();
    TRect visible{};
    IntersectRect(&visible, &r, &clip);
    canvas.SetPen(pen_);
    // Lines are cut to what can show: the platform walks a long patterned line pixel by pixel.
    const TRect bounds = DrawingBounds(clip, pen_.Width());
    // The points depend only on the drawing rectangle's size, which the steps keep.
    drawRect_ = r;
    std::vector<std::array<int, 4>> points;
    points.reserve(lines_.size());
    for (const auto& line : lines_) {
        std::array<int, 4> p{};
        if (LinePoints(line, p))
            points.push_back(p);
    }
    TRect overlap{};
    // A layer reaching far outside the visible part would repeat for each step it takes to
    // get there; the steps are bounded.
    for (int step = 0; step < MaxXMLGraphicRepeats && IntersectRect(&overlap, &r, &visible);
         ++step) {
        drawRect_ = r;
        for (const auto& p : points) {
            int x1 = ClampCoordinate((long long)r.left + p[0]);
            int y1 = ClampCoordinate((long long)r.top + p[1]);
            int x2 = ClampCoordinate((long long)r.left + p[2]);
            int y2 = ClampCoordinate((long long)r.top + p[3]);
            TRect box =
                forms::Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
            if (x1 == x2)
                ++box.right;
            if (y1 == y2)
                ++box.bottom;
            TRect hit{};
            if (IntersectRect(&hit, &box, &visible) && ClipLine(x1, y1, x2, y2, bounds)) {
                canvas.MoveTo(x1, y1);
                canvas.LineTo(x2, y2);
            }
        }
        if (RepeatXOffset == 0 && RepeatYOffset == 0)
            break;
        OffsetRect(&r, RepeatXOffset, RepeatYOffset);
    }
}
