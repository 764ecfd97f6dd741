// The layer base, the layer list and the layers placed by expressions.
#include "forms/drawing/screen.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

#include <algorithm>
#include <cmath>

using forms::TRect;
using forms::TSize;

namespace xmlgraphic {

int ClampCoordinate(long long value)
{
    return int(std::clamp<long long>(value, -MaxXMLGraphicCoordinate, MaxXMLGraphicCoordinate));
}

bool ToPixels(const rt::Variant& value, int& pixels)
{
    try {
        const double number = value.AsDouble();
        if (!std::isfinite(number))
            return false;
        const double held =
            std::clamp(number, -double(MaxXMLGraphicCoordinate), double(MaxXMLGraphicCoordinate));
        pixels = rt::Variant(held).AsInteger();
        return true;
    } catch (const rt::Exception&) {
        return false;
    }
}

int ToPixelsDef(const rt::Variant& value, int defaultValue)
{
    int pixels = 0;
    return ToPixels(value, pixels) ? pixels : defaultValue;
}

int ScalePixels(int value)
{
    return ClampCoordinate((long long)value * forms::Screen().PixelsPerInch() / 96);
}

int VisibleExtent(const TRect& visible)
{
    return int(std::min<long long>(
        2LL * (std::max(RectWidth(visible), 0) + std::max(RectHeight(visible), 0)),
        MaxXMLGraphicCoordinate));
}

TRect DrawingBounds(const TRect& visible, int penWidth, int extra)
{
    const long long room = (long long)std::max(penWidth, 0) / 2 + 2 + std::max(extra, 0);
    return forms::Rect(ClampCoordinate(visible.left - room), ClampCoordinate(visible.top - room),
                       ClampCoordinate(visible.right + room),
                       ClampCoordinate(visible.bottom + room));
}

bool ClipLine(int& x1, int& y1, int& x2, int& y2, const TRect& bounds)
{
    auto inside = [&bounds](int x, int y) {
        return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
    };
    if (inside(x1, y1) && inside(x2, y2))
        return true;
    // Liang-Barsky: the part of the line between the parameters t0 and t1 lies inside.
    const double dx = double(x2) - x1;
    const double dy = double(y2) - y1;
    double t0 = 0;
    double t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x1) - bounds.left, double(bounds.right) - x1,
                         double(y1) - bounds.top, double(bounds.bottom) - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double fromX = x1;
    const double fromY = y1;
    x1 = int(std::lround(fromX + t0 * dx));
    y1 = int(std::lround(fromY + t0 * dy));
    x2 = int(std::lround(fromX + t1 * dx));
    y2 = int(std::lround(fromY + t1 * dy));
    return true;
}

} // namespace xmlgraphic

using namespace xmlgraphic;

// ---- base --------------------------------------------------------------------------------------

rt::Variant TBaseXMLGraphicLayer::ResolveVariable(const std::string&, const rt::Variant& def)
{
    return def;
}

bool TBaseXMLGraphicLayer::GetChangedRect(const TSize&, const TSize&, TRect&)
{
    return false;
}

TBaseXMLGraphicLayer* TBaseXMLGraphicLayer::FindLayer(const std::string&)
{
    return nullptr;
}

void TBaseXMLGraphicLayer::LoadFromXML(IXMLDOMNode* element, int)
{
    id_ = GetXMLAttributeString("ID", element, {});
}

void TBaseXMLGraphicLayer::Draw(forms::TCanvas&, const TRect&)
{
}

void TBaseXMLGraphicLayer::SetWidth(int)
{
    throw EInvalidXMLGraphicOperation("Cannot resize TBaseXMLGraphicLayer");
}

void TBaseXMLGraphicLayer::SetHeight(int)
{
    throw EInvalidXMLGraphicOperation("Cannot resize TBaseXMLGraphicLayer");
}

void TBaseXMLGraphicLayer::LoadFromStream(rt::TStream&)
{
    throw EInvalidXMLGraphicOperation("Cannot load a TBaseXMLGraphicLayer from stream");
}

void TBaseXMLGraphicLayer::SaveToStream(rt::TStream&)
{
    throw EInvalidXMLGraphicOperation("Cannot save a TBaseXMLGraphicLayer to stream");
}

void TBaseXMLGraphicLayer::LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE)
{
    throw EInvalidXMLGraphicOperation("Cannot load a TBaseXMLGraphicLayer from clipboard");
}

void TBaseXMLGraphicLayer::SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&)
{
    throw EInvalidXMLGraphicOperation("Cannot save a TBaseXMLGraphicLayer to clipboard");
}

void TBaseXMLGraphicLayer::Assign(const rt::TPersistent* source)
{
    if (const auto* layer = dynamic_cast<const TBaseXMLGraphicLayer*>(source))
        id_ = layer->id_;
    else
        forms::TGraphic::Assign(source);
}

// ---- list --------------------------------------------------------------------------------------

void TXMLGraphicLayerList::Assign(const TXMLGraphicLayerList& source)
{
    for (const auto& layer : source.layers_) {
        auto copy = layer->NewInstance(owner_);
        copy->Assign(layer.get());
        layers_.push_back(std::move(copy));
    }
}

void TXMLGraphicLayerList::LoadFromXML(IXMLDOMNode* element, int depth)
{
    if (depth > MaxXMLGraphicDepth)
        throw EInvalidXMLGraphic("TXMLGraphic: Layers nested too deeply.");
    ForEachXMLChild(element, [&](IXMLDOMNode* child) {
        const TXMLGraphicLayerFactory* factory = owner_.FindLayerClass(XMLNodeName(child));
        if (!factory)
            return;
        if (++owner_.loadedLayers_ > MaxXMLGraphicLayers)
            throw EInvalidXMLGraphic("TXMLGraphic: Too many layers.");
        auto layer = (*factory)(owner_);
        layer->LoadFromXML(child, depth + 1);
        layers_.push_back(std::move(layer));
    });
}

int TXMLGraphicLayerList::MaxWidth() const
{
    int result = 0;
    for (const auto& layer : layers_)
        result = std::max(result, layer->Width());
    return result;
}

int TXMLGraphicLayerList::MaxHeight() const
{
    int result = 0;
    for (const auto& layer : layers_)
        result = std::max(result, layer->Height());
    return result;
}

bool TXMLGraphicLayerList::AllTransparent() const
{
    return std::all_of(layers_.begin(), layers_.end(),
                       [](const auto& layer) { return layer->Transparent(); });
}

bool TXMLGraphicLayerList::GetChangedRect(const TSize& oldSize, const TSize& newSize,
                                          TRect& rect) const
{
    rect = TRect{};
    for (const auto& layer : layers_) {
        TRect changed{};
        if (layer->GetChangedRect(oldSize, newSize, changed))
            UnionRect(&rect, &rect, &changed);
    }
    return !IsRectEmpty(&rect);
}

TBaseXMLGraphicLayer* TXMLGraphicLayerList::FindLayer(const std::string& id) const
{
    if (id.empty())
        return nullptr;
    for (const auto& layer : layers_) {
        if (rt::SameText(layer->ID(), id))
            return layer.get();
        if (TBaseXMLGraphicLayer* found = layer->FindLayer(id))
            return found;
    }
    return nullptr;
}

void TXMLGraphicLayerList::ResetCache()
{
    for (const auto& layer : layers_)
        layer->ResetCache();
}

// ---- sizable -----------------------------------------------------------------------------------

rt::Variant TBaseSizableXMLGraphicLayer::Evaluate(const std::string& text,
                                                  const rt::Variant& defaultValue) const
{
    // Plain numbers, negative ones included (the expression language has no unary minus),
    // are their own value.
    int32_t number = 0;
    if (rt::TryStrToInt(text, number))
        return number;
    rt::Variant result;
    const TSize size = ExpressionSize();
    try {
        cache_.Evaluate(text, defaultValue, result,
                        [&](const std::string& name, rt::Variant& value) {
                            if (rt::SameText(name, "Width"))
                                value = int(size.cx);
                            else if (rt::SameText(name, "Height"))
                                value = int(size.cy);
                            else if (name.find('.') != std::string::npos)
                                value = Owner().ResolveLayerValue(name, 0);
                            else
                                value = 0;
                        });
    } catch (const rt::Exception&) {
        return defaultValue;
    }
    return result;
}

TSize TBaseSizableXMLGraphicLayer::ExpressionSize() const
{
    return TSize{RectWidth(container_), RectHeight(container_)};
}

rt::Variant TBaseSizableXMLGraphicLayer::ResolveVariable(const std::string& name,
                                                         const rt::Variant& defaultValue)
{
    return Evaluate(name, defaultValue);
}

int TBaseSizableXMLGraphicLayer::ScaledSize(const std::string& text) const
{
    if (text == "-1")
        return -1;
    return ScalePixels(ToPixelsDef(Evaluate(text, "-1"), -1));
}

int TBaseSizableXMLGraphicLayer::Width() const
{
    return ScaledSize(widthText_);
}

int TBaseSizableXMLGraphicLayer::Height() const
{
    return ScaledSize(heightText_);
}

void TBaseSizableXMLGraphicLayer::LoadFromXML(IXMLDOMNode* element, int depth)
{
    TBaseXMLGraphicLayer::LoadFromXML(element, depth);
    leftText_ = GetXMLAttributeString("Left", element, "0");
    topText_ = GetXMLAttributeString("Top", element, "0");
    widthText_ = GetXMLAttributeString("Width", element, "-1");
    heightText_ = GetXMLAttributeString("Height", element, "-1");
    // Read and kept; sizes are always scaled to the screen and positions never are.
    scaled_ = GetXMLAttributeBoolean("Scaled", element, false);
}

void TBaseSizableXMLGraphicLayer::Assign(const rt::TPersistent* source)
{
    TBaseXMLGraphicLayer::Assign(source);
    if (const auto* layer = dynamic_cast<const TBaseSizableXMLGraphicLayer*>(source)) {
        leftText_ = layer->leftText_;
        topText_ = layer->topText_;
        widthText_ = layer->widthText_;
        heightText_ = layer->heightText_;
        scaled_ = layer->scaled_;
    }
}

TRect TBaseSizableXMLGraphicLayer::ComputeLayerRect(const TRect& container)
{
    container_ = container;
    // The offset is added to the edge as a number before the sum is rounded to pixels.
    auto edge = [this](LONG base, const std::string& text) {
        int pixels = 0;
        try {
            const double offset = Evaluate(text, 0).AsDouble();
            if (ToPixels(rt::Variant(double(base) + offset), pixels))
                return pixels;
        } catch (const rt::Exception&) {
        }
        return int(base);
    };
    auto extent = [this](LONG from, const std::string& text) {
        return ClampCoordinate((long long)from + ScalePixels(ToPixelsDef(Evaluate(text, 0), 0)));
    };
    TRect r{};
    r.top = edge(container.top, topText_);
    r.left = edge(container.left, leftText_);
    r.right = widthText_ == "-1" ? container.right : extent(r.left, widthText_);
    r.bottom = heightText_ == "-1" ? container.bottom : extent(r.top, heightText_);
    return r;
}
