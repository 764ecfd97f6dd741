// The XML picture: registration of layer kinds, loading documents, sizes, drawing and lookups.
#include "ui/xmlpictures/xmlgraphic.h"

#include "foundation/system/xmldocument.h"
#include "runtime/com/comguard.h"
#include "runtime/core/scopeexit.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/drawingtools.h"
#include "ui/xmlpictures/xmlgraphic_internal.h"

#include <algorithm>

using forms::TRect;
using forms::TSize;
using namespace xmlgraphic;

RT_PUBLISH(TXMLGraphic, forms::TGraphic)

namespace {

template <typename T> TXMLGraphicLayerFactory FactoryOf()
{
    return [](TXMLGraphic& owner) -> std::unique_ptr<TBaseXMLGraphicLayer> {
        return std::make_unique<T>(owner);
    };
}

bool IsElement(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    return SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

} // namespace

bool TXMLGraphic::TNameLess::operator()(const std::string& a, const std::string& b) const
{
    return rt::CompareText(a, b) < 0;
}

TXMLGraphic::TXMLGraphic() : layers_(std::make_unique<TXMLGraphicLayerList>(*this))
{
    RegisterLayerClasses();
}

TXMLGraphic::~TXMLGraphic() = default;

void TXMLGraphic::RegisterLayerClasses()
{
    RegisterLayerClass("Layer", FactoryOf<TXMLGraphicLayer>());
    RegisterLayerClass("Gradient", FactoryOf<TXMLGraphicGradient>());
    RegisterLayerClass("Image", FactoryOf<TXMLGraphicImage>());
    RegisterLayerClass("Rectangle", FactoryOf<TXMLGraphicRect>());
    RegisterLayerClass("Text", FactoryOf<TXMLGraphicText>());
    RegisterLayerClass("Pen", FactoryOf<TXMLGraphicPenLayer>());
}

void TXMLGraphic::RegisterLayerClass(const std::string& elementName,
                                     TXMLGraphicLayerFactory factory)
{
    layerClasses_[elementName] = std::move(factory);
}

const TXMLGraphicLayerFactory* TXMLGraphic::FindLayerClass(const std::string& elementName) const
{
    const auto found = layerClasses_.find(elementName);
    return found == layerClasses_.end() ? nullptr : &found->second;
}

rt::ComPtr<IXMLDOMDocument> LoadXMLDocument(rt::TStream& stream, bool detailed)
{
    if (stream.Size() - stream.Position() > MaxXMLGraphicDocumentBytes)
        throw EInvalidXMLGraphic("TXMLGraphic: Invalid XML.");
    // Bytes become characters through the system code page, as stored pictures expect.
    rt::TStringList lines;
    lines.LoadFromStream(stream);
    const rt::TBStr text(lines.Text());

    rt::ComPtr<IXMLDOMDocument> document;
    const HRESULT created = CreateXmlDocument(document);
    if (created == E_NOINTERFACE)
        throw EInvalidXMLGraphic("TXMLGraphic: Invalid XML.");
    rt::OleCheck(created, "Creating an MSXML document");
    // Pictures and skins come with the repository, from the network: a bounded nesting, where the
    // parser keeps to it, and the loader refuses a document type.
    RestrictXmlDocument(document.Get(), MaxXMLGraphicElementDepth);
    TXmlLoadError error;
    if (LoadXmlText(document.Get(), text.ToWString(), &error))
        return document;
    if (!detailed)
        throw EInvalidXMLGraphic("TXMLGraphic: Invalid XML.");
    throw EInvalidXMLGraphic(
        rt::Format("TXMLGraphic: Invalid XML.\r\nLine: %d, LinePos: %d\r\nReason: %s\r\nSrc: %s",
                   {static_cast<int>(error.Line), static_cast<int>(error.Column),
                    rt::WideToAnsi(error.Reason), rt::WideToAnsi(error.Source)}));
}

void TXMLGraphic::LoadFromStream(rt::TStream& stream)
{
    rt::TComInitGuard com;
    const rt::ComPtr<IXMLDOMDocument> document = LoadXMLDocument(stream, false);

    rt::ComPtr<IXMLDOMNodeList> top;
    long count = 0;
    if (SUCCEEDED(document->get_childNodes(top.GetAddressOf())) && top)
        top->get_length(&count);
    TXMLNode root;
    if (count == 1)
        top->get_item(0, root.GetAddressOf());
    TXMLNode graphic;
    if (root && IsElement(root.Get()) && rt::SameText(XMLNodeName(root.Get()), "XML"))
        graphic = FindXMLChild(root.Get(), "XMLGraphic");
    if (!graphic)
        throw EInvalidXMLGraphic(rt::Format("%s XML node not found.", {"XMLGraphic"}));
    LoadFromXMLElement(graphic.Get());
}

void TXMLGraphic::LoadFromXMLElement(IXMLDOMNode* element)
{
    layers_->Clear();
    loadedLayers_ = 0;
    cachedWidth_ = cachedHeight_ = -1;
    // A refused layer ends the load; the layers read before it stay (each is added only once
    // it has loaded whole), and the skins that catch the error draw what was read.
    layers_->LoadFromXML(element, 0);
    declaredWidth_ = GetXMLAttributeInteger("Width", element, 0);
    declaredHeight_ = GetXMLAttributeInteger("Height", element, 0);
    cachedWidth_ = cachedHeight_ = -1;
    Changed();
}

void TXMLGraphic::Draw(forms::TCanvas& canvas, const TRect& rect)
{
    TCanvasLock lock(canvas);
    const TRect clip = canvas.ClipRect();
    if (IsRectEmpty(&clip))
        return;
    const HDC dc = canvas.Handle();
    for (int i = 0; i < layers_->Count(); ++i) {
        // No layer's clipping, pen or brush reaches the next.
        TDCStateGuard state(dc, &canvas);
        layers_->Items(i).Draw(canvas, rect);
    }
}

int TXMLGraphic::Width() const
{
    if (cachedWidth_ < 0)
        cachedWidth_ = std::max(declaredWidth_, layers_->MaxWidth());
    return cachedWidth_;
}

int TXMLGraphic::Height() const
{
    if (cachedHeight_ < 0)
        cachedHeight_ = std::max(declaredHeight_, layers_->MaxHeight());
    return cachedHeight_;
}

bool TXMLGraphic::Transparent() const
{
    return layers_->AllTransparent();
}

bool TXMLGraphic::GetLayersRect(const TSize& oldSize, const TSize& newSize, TRect& rect) const
{
    return layers_->GetChangedRect(oldSize, newSize, rect);
}

void TXMLGraphic::InvalidateLayers()
{
    cachedWidth_ = cachedHeight_ = -1;
    layers_->ResetCache();
}

TBaseXMLGraphicLayer* TXMLGraphic::FindLayerByID(const std::string& id) const
{
    return layers_->FindLayer(id);
}

rt::Variant TXMLGraphic::ResolveLayerValue(const std::string& name, const rt::Variant& defaultValue)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos || referenceDepth_ >= MaxXMLGraphicReferenceDepth)
        return defaultValue;
    TBaseXMLGraphicLayer* layer = FindLayerByID(name.substr(0, dot));
    if (!layer)
        return defaultValue;
    // A reference that leads back to itself (a group's width made of a child that asks for
    // that width) ends at the depth limit instead of running out of stack.
    ++referenceDepth_;
    const auto resolved = rt::ScopeExit([this] { --referenceDepth_; });
    return layer->ResolveVariable(name.substr(dot + 1), defaultValue);
}

void TXMLGraphic::Assign(const rt::TPersistent* source)
{
    const auto* picture = dynamic_cast<const TXMLGraphic*>(source);
    if (!picture) {
        forms::TGraphic::Assign(source);
        return;
    }
    declaredWidth_ = picture->declaredWidth_;
    declaredHeight_ = picture->declaredHeight_;
    OnExternalData = picture->OnExternalData;
    layerClasses_ = picture->layerClasses_;
    layers_->Clear();
    layers_->Assign(*picture->layers_);
    cachedWidth_ = cachedHeight_ = -1;
    Changed();
}

void TXMLGraphic::SetWidth(int)
{
    throw EInvalidXMLGraphicOperation("Cannot resize TXMLGraphic");
}

void TXMLGraphic::SetHeight(int)
{
    throw EInvalidXMLGraphicOperation("Cannot resize TXMLGraphic");
}

void TXMLGraphic::SaveToStream(rt::TStream&)
{
    throw EInvalidXMLGraphicOperation("Cannot save a TXMLGraphic to a stream");
}

void TXMLGraphic::LoadFromClipboardFormat(uint16_t, HANDLE, HPALETTE)
{
    throw EInvalidXMLGraphicOperation("Cannot load a TXMLGraphic from clipboard");
}

void TXMLGraphic::SaveToClipboardFormat(uint16_t&, HANDLE&, HPALETTE&)
{
    throw EInvalidXMLGraphicOperation("Cannot save a TXMLGraphic to clipboard");
}
