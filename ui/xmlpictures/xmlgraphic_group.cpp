// The group layer (element Layer): borders, background, rounded clipping and opacity.
#include "runtime/core/handles.h"
#include "runtime/core/scopeexit.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/bitmaps/qpxbitmap.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

#include <algorithm>

using forms::TRect;
using forms::TSize;
using namespace xmlgraphic;

TXMLGraphicLayer::TXMLGraphicLayer(TXMLGraphic& owner)
    : TBaseXMLGraphicLayer(owner), children_(std::make_unique<TXMLGraphicLayerList>(owner))
{
}

TXMLGraphicLayer::~TXMLGraphicLayer() = default;

std::unique_ptr<TBaseXMLGraphicLayer> TXMLGraphicLayer::NewInstance(TXMLGraphic& owner) const
{
    return std::make_unique<TXMLGraphicLayer>(owner);
}

rt::Variant TXMLGraphicLayer::ResolveVariable(const std::string& name,
                                              const rt::Variant& defaultValue)
{
    if (rt::SameText(name, "Width"))
        return Width();
    if (rt::SameText(name, "Height"))
        return Height();
    return defaultValue;
}

bool TXMLGraphicLayer::GetChangedRect(const TSize& oldSize, const TSize& newSize, TRect& rect)
{
    return children_->GetChangedRect(oldSize, newSize, rect);
}

TBaseXMLGraphicLayer* TXMLGraphicLayer::FindLayer(const std::string& id)
{
    return children_->FindLayer(id);
}

void TXMLGraphicLayer::ResetCache()
{
    children_->ResetCache();
}

void TXMLGraphicLayer::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseXMLGraphicLayer::LoadFromXML(element, depth);
    AlphaPct = GetXMLAttributeInteger("AlphaPct", element, 100);
    BgColor = GetXMLAttributeColor("BgColor", element, forms::clNone, true);
    WidthEllips = GetXMLAttributeInteger("WidthEllips", element, 0);
    HeightEllips = GetXMLAttributeInteger("HeightEllips", element, 0);
    const int border = GetXMLAttributeInteger("Border", element, 0);
    LeftBorder = GetXMLAttributeInteger("LeftBorder", element, border);
    RightBorder = GetXMLAttributeInteger("RightBorder", element, border);
    TopBorder = GetXMLAttributeInteger("TopBorder", element, border);
    BottomBorder = GetXMLAttributeInteger("BottomBorder", element, border);
    children_->Clear();
    children_->LoadFromXML(element, depth);
}

void TXMLGraphicLayer::Assign(const rt::TPersistent* source)
{
    TBaseXMLGraphicLayer::Assign(source);
    if (const auto* group = dynamic_cast<const TXMLGraphicLayer*>(source)) {
        AlphaPct = group->AlphaPct;
        LeftBorder = group->LeftBorder;
        RightBorder = group->RightBorder;
        TopBorder = group->TopBorder;
        BottomBorder = group->BottomBorder;
        BgColor = group->BgColor;
        WidthEllips = group->WidthEllips;
        HeightEllips = group->HeightEllips;
        children_->Assign(*group->children_);
    }
}

int TXMLGraphicLayer::Width() const
{
    return ClampCoordinate((long long)children_->MaxWidth() + LeftBorder + RightBorder);
}

int TXMLGraphicLayer::Height() const
{
    return ClampCoordinate((long long)children_->MaxHeight() + TopBorder + BottomBorder);
}

bool TXMLGraphicLayer::Transparent() const
{
    return AlphaPct < 100 || (WidthEllips > 0 && HeightEllips > 0) || BgColor == forms::clNone;
}

bool TXMLGraphicLayer::AnyBorder() const
{
    return LeftBorder > 0 || RightBorder > 0 || TopBorder > 0 || BottomBorder > 0;
}

void TXMLGraphicLayer::InvalidateRoundedWindow(HDC dc, const TRect& clip) const
{
    const HWND window = WindowFromDC(dc);
    if (!window)
        return;
    // A repaint whose clip already covers the whole client area repaints the corners anyway;
    // invalidating again would make the window paint for ever.
    TRect client{};
    GetClientRect(window, &client);
    TRect covered{};
    if (IntersectRect(&covered, &client, &clip) && EqualRect(&covered, &client))
        return;
    TRect bounds{};
    GetWindowRect(window, &bounds);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bounds), 2);
    const TRect corners[2] = {forms::Rect(bounds.right - WidthEllips, bounds.top, bounds.right,
                                          bounds.top + HeightEllips),
                              forms::Rect(bounds.right - WidthEllips, bounds.bottom - HeightEllips,
                                          bounds.right, bounds.bottom)};
    // Touching counts, so that a corner box without height (only WidthEllips set) still asks.
    for (const TRect& corner : corners) {
        if (corner.left <= clip.right && corner.right >= clip.left && corner.top <= clip.bottom &&
            corner.bottom >= clip.top) {
            InvalidateRect(window, &bounds, FALSE);
            return;
        }
    }
}

HRGN TXMLGraphicLayer::LayerRegion(const TRect& rect, const TRect& clip) const
{
    if (WidthEllips <= 0 || HeightEllips <= 0)
        return CreateRectRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
    // A rounded region costs a piece per line of its corners: it is cut to what can show, the
    // corners kept where they may reach into it. The platform holds the corner ellipse to the
    // rectangle it rounds.
    const TRect normal =
        forms::Rect(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                    std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
    const int corner =
        std::min({std::max(WidthEllips, HeightEllips),
                  std::max(RectWidth(normal), RectHeight(normal)), VisibleExtent(clip)});
    const TRect bounds = DrawingBounds(clip, 0, corner);
    TRect shape{};
    if (normal.left >= bounds.left && normal.top >= bounds.top && normal.right <= bounds.right &&
        normal.bottom <= bounds.bottom)
        return CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom, WidthEllips,
                                  HeightEllips);
    if (!IntersectRect(&shape, &normal, &bounds))
        return CreateRectRgn(0, 0, 0, 0);
    return CreateRoundRectRgn(shape.left, shape.top, shape.right, shape.bottom,
                              std::min(WidthEllips, RectWidth(shape)),
                              std::min(HeightEllips, RectHeight(shape)));
}

namespace {

// The bounds of what a group's children can paint in rect, when each is a rectangle or a
// gradient: these paint inside their own rectangle, a frame's pen at most its width beyond it (a
// pixel more for the rounding of fractional edges). False when another kind may paint anywhere.
bool ChildrenBounds(TXMLGraphicLayer& group, const TRect& rect, TRect& bounds)
{
    const TRect inner = forms::Rect(ClampCoordinate((long long)rect.left + group.LeftBorder),
                                    ClampCoordinate((long long)rect.top + group.TopBorder),
                                    ClampCoordinate((long long)rect.right - group.RightBorder),
                                    ClampCoordinate((long long)rect.bottom - group.BottomBorder));
    bounds = TRect{};
    for (int i = 0; i < group.Children().Count(); ++i) {
        TBaseXMLGraphicLayer& child = group.Children().Items(i);
        int reach = 0;
        if (auto* shape = dynamic_cast<TXMLGraphicRect*>(&child))
            reach = shape->Border + 2;
        else if (!dynamic_cast<TXMLGraphicGradient*>(&child))
            return false;
        TRect r = static_cast<TBaseSizableXMLGraphicLayer&>(child).ComputeLayerRect(inner);
        r = forms::Rect(std::min(r.left, r.right), std::min(r.top, r.bottom),
                        std::max(r.left, r.right), std::max(r.top, r.bottom));
        r = forms::Rect(ClampCoordinate((long long)r.left - reach),
                        ClampCoordinate((long long)r.top - reach),
                        ClampCoordinate((long long)r.right + reach),
                        ClampCoordinate((long long)r.bottom + reach));
        UnionRect(&bounds, &bounds, &r);
    }
    return true;
}

} // namespace

void TXMLGraphicLayer::Draw(forms::TCanvas& canvas, const TRect& rect)
{
    if (AlphaPct <= 0)
        return;
    TCanvasLock lock(canvas);
    const HDC dc = canvas.Handle();
    const TRect clip = canvas.ClipRect();
    if (WidthEllips > 0 || HeightEllips > 0)
        InvalidateRoundedWindow(dc, clip);

    rt::TGdiObject<HRGN> region(LayerRegion(rect, clip));
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    OffsetRgn(region.Get(), -origin.x, -origin.y);
    rt::TGdiObject<HRGN> saved(CreateRectRgn(0, 0, 0, 0));
    const bool hadClip = GetClipRgn(dc, saved.Get()) == 1;
    ExtSelectClipRgn(dc, region.Get(), RGN_AND);
    const auto unclipped =
        rt::ScopeExit([&] { SelectClipRgn(dc, hadClip ? saved.Get() : nullptr); });
    if (AlphaPct >= 100)
        DrawContent(canvas, rect);
    else if (TRect part{}; RectWidth(rect) > 0 && RectHeight(rect) > 0 &&
                           IntersectRect(&part, &rect, &clip)) {
        // Composed off screen, then blended with the opacity. Only the part that can show is
        // composed; the content is laid out in the whole rectangle, moved to the part's
        // corner.
        // Started as a copy of what lies below, the picture composed over it changes
        // nothing where the children paint nothing: only their part is composed.
        const bool copied = BgColor == forms::clNone && (AnyBorder() || children_->AllTransparent());
        TRect painted{};
        if (copied && ChildrenBounds(*this, rect, painted) && !IntersectRect(&part, &part, &painted))
            part = TRect{};
        if (IsRectEmpty(&part))
            return;
        // One scratch picture per group, kept between draws (making a bitmap costs more
        // than composing a small one); it starts as a new one would, black or the copy.
        if (!scratch_)
            scratch_ = std::make_unique<TQPXBitmap>();
        TQPXBitmap& bitmap = *scratch_;
        bitmap.SetPixelFormat(forms::pf24bit);
        bitmap.SetSize(RectWidth(part), RectHeight(part));
        bitmap.SetOpacity(uint8_t(AlphaPct));
        TCanvasLock bitmapLock(bitmap.Canvas());
        BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), dc, part.left,
               part.top, copied ? SRCCOPY : BLACKNESS);
        TRect content = rect;
        OffsetRect(&content, -part.left, -part.top);
        DrawContent(bitmap.Canvas(), content);
        bitmap.DrawAt(dc, part.left, part.top);
    }
}


void TXMLGraphicLayer::DrawContent(forms::TCanvas& canvas, const TRect& rect)
{
    const bool allTransparent = children_->AllTransparent();
    if (BgColor != forms::clNone && (AnyBorder() || allTransparent)) {
        TDCStateGuard state(canvas.Handle());
        rt::TGdiObject<HBRUSH> brush(CreateSolidBrush(forms::ColorToRGB(BgColor)));
        FillRect(canvas.Handle(), &rect, brush.Get());
    }
    if (children_->Count() == 0)
        return;
    const TRect inner = forms::Rect(ClampCoordinate((long long)rect.left + LeftBorder),
                                    ClampCoordinate((long long)rect.top + TopBorder),
                                    ClampCoordinate((long long)rect.right - RightBorder),
                                    ClampCoordinate((long long)rect.bottom - BottomBorder));
    if (RectWidth(inner) <= 0 || RectHeight(inner) <= 0)
        return;
    for (int i = 0; i < children_->Count(); ++i)
        children_->Items(i).Draw(canvas, inner);
}
