// Skin files: variant choice by screen colour depth, metrics and the panel skin.
#include "ui/skinning/xmlskins.h"

#include "foundation/system/sysinfo.h"
#include "runtime/com/comguard.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/xmlpictures/xmlattributes.h"

namespace ui {

using namespace forms;

namespace {

constexpr GUID IID_XMLDOMDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

bool IsElement(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    return SUCCEEDED(node->get_nodeType(&type)) && type == NODE_ELEMENT;
}

} // namespace

int64_t SkinColorDepthCount(const std::string& text)
{
    if (rt::SameText(text, "8Bits"))
        return 256;
    if (rt::SameText(text, "16Bits"))
        return 65536;
    if (rt::SameText(text, "24Bits"))
        return 16777216;
    return 16777217;
}

// ---- metrics -----------------------------------------------------------------------------------

void TMVRSkinMetrics::Add(const std::string& name, int32_t value)
{
    items_.push_back({name, value});
}

bool TMVRSkinMetrics::Find(const std::string& name, int32_t& value) const
{
    for (const auto& item : items_)
        if (rt::SameText(item.Name, name)) {
            value = item.Value;
            return true;
        }
    return false;
}

void TMVRSkinMetrics::LoadFromXML(IXMLDOMNode* element)
{
    ForEachXMLChild(element, [this](IXMLDOMNode* child) {
        if (Count() >= MaxSkinMetrics || !IsElement(child) ||
            !rt::SameText(XMLNodeName(child), "Metric"))
            return;
        std::string name, text;
        FindXMLAttribute("Name", child, name);
        FindXMLAttribute("Value", child, text);
        if (name.empty() || text.empty())
            return;
        int32_t value = 0;
        if (!rt::TryStrToInt(text, value))
            value = static_cast<int32_t>(GetNearestSolidColor(ParseColorText(text)));
        Add(name, value);
    });
}

// ---- loading -----------------------------------------------------------------------------------

void LoadSkinFromStream(TBaseXMLSkin& skin, rt::TStream& stream)
{
    rt::TComInitGuard com;
    const rt::ComPtr<IXMLDOMDocument> document = LoadXMLDocument(stream, true);

    rt::ComPtr<IXMLDOMNodeList> top;
    long count = 0;
    if (SUCCEEDED(document->get_childNodes(top.GetAddressOf())) && top)
        top->get_length(&count);
    if (count != 1)
        return;
    TXMLNode root;
    top->get_item(0, root.GetAddressOf());
    if (!root || !IsElement(root.Get()) || !rt::SameText(XMLNodeName(root.Get()), "XML"))
        return;

    const int64_t screen = GetScreenColorCount();
    const std::string kind = skin.GetXMLElementName();
    TXMLNode choice, fallback;
    int64_t best = 0, smallest = 2147483647;
    bool done = false;
    ForEachXMLChild(root.Get(), [&](IXMLDOMNode* child) {
        if (done || !IsElement(child) || !rt::SameText(XMLNodeName(child), kind))
            return;
        std::string depthText;
        FindXMLAttribute("ColorDepth", child, depthText);
        const int64_t depth = SkinColorDepthCount(depthText);
        if (depth < smallest) {
            smallest = depth;
            fallback = TXMLNode(child);
        }
        if (depth <= screen && depth > best) {
            best = depth;
            choice = TXMLNode(child);
            if (depth == screen)
                done = true;
        }
    });
    if (!choice)
        choice = fallback;
    if (!choice)
        throw EInvalidXMLGraphic(rt::Format("Skin file holds no %s element.", {kind}));
    skin.LoadFromXML(choice.Get());
}

// ---- panel skins -------------------------------------------------------------------------------

LONG STDMETHODCALLTYPE TBasePanelSkin::GetMetric(LPCSTR name)
{
    return Metric(name == nullptr ? std::string() : std::string(name));
}

BOOL STDMETHODCALLTYPE TBasePanelSkin::GetChangedRect(POINT oldSize, POINT newSize, RECT* rect)
{
    RECT r{};
    const bool changed = ChangedRect(oldSize, newSize, r);
    if (rect != nullptr)
        *rect = r;
    return changed;
}

BOOL STDMETHODCALLTYPE TBasePanelSkin::IsTransparent()
{
    return Transparent();
}

void STDMETHODCALLTYPE TBasePanelSkin::PaintBackground(HDC dc, RECT rect)
{
    Paint(dc, rect);
}

void TXMLPanelSkinCore::ReadPanel(IXMLDOMNode* element,
                                  const TXMLGraphicExternalDataEvent& handler,
                                  bool handlerAfterLoad)
{
    picture_.reset();
    borderWidth_ = GetXMLAttributeInteger("BorderWidth", element, 0);
    leftMargin_ = GetXMLAttributeInteger("LeftMargin", element, 0);
    rightMargin_ = GetXMLAttributeInteger("RightMargin", element, 0);
    topMargin_ = GetXMLAttributeInteger("TopMargin", element, 0);
    bottomMargin_ = GetXMLAttributeInteger("BottomMargin", element, 0);
    width_ = GetXMLAttributeInteger("Width", element, 0);
    height_ = GetXMLAttributeInteger("Height", element, 0);
    textColor_ = GetNearestSolidColor(
        GetXMLAttributeColor("TextColor", element, ColorToRGB(clWindowText), false));
    if (TXMLNode graphic = FindXMLChild(element, "XMLGraphic")) {
        picture_ = std::make_unique<TXMLGraphic>();
        if (!handlerAfterLoad)
            picture_->OnExternalData = handler;
        try {
            picture_->LoadFromXMLElement(graphic.Get());
            if (handlerAfterLoad) {
                picture_->OnExternalData = handler;
                picture_->InvalidateLayers();
            }
        } catch (const rt::EInvalidGraphic& error) {
            // The picture stays as far as it was read. The toolkit's panel passes on any other
            // graphic error than the XML picture's own.
            if (!handlerAfterLoad && dynamic_cast<const EInvalidXMLGraphic*>(&error) == nullptr)
                throw;
        }
    }
    metrics_.LoadFromXML(element);
}

int32_t TXMLPanelSkinCore::PanelMetric(const std::string& name) const
{
    const std::pair<const char*, int32_t> builtIn[] = {
        {"PANELBORDER", borderWidth_},       {"PANELLEFTMARGIN", leftMargin_},
        {"PANELRIGHTMARGIN", rightMargin_},  {"PANELTOPMARGIN", topMargin_},
        {"PANELBOTTOMMARGIN", bottomMargin_}, {"PANELWIDTH", width_},
        {"PANELHEIGHT", height_}};
    for (const auto& [suffix, value] : builtIn)
        if (rt::SameText(name, metricPrefix_ + suffix))
            return value;
    if (rt::SameText(name, "TEXTCOLOR"))
        return static_cast<int32_t>(textColor_);
    int32_t value = 0;
    return metrics_.Find(name, value) ? value : 0;
}

bool TXMLPanelSkinCore::PictureChangedRect(POINT oldSize, POINT newSize, RECT& rect) const
{
    if (!picture_)
        return false;
    TRect r{};
    const bool changed =
        picture_->GetLayersRect(TSize{oldSize.x, oldSize.y}, TSize{newSize.x, newSize.y}, r);
    rect = r;
    return changed;
}

void TXMLPanelSkinCore::PaintPicture(HDC dc, const RECT& rect) const
{
    if (!picture_ || dc == nullptr)
        return;
    TCanvas canvas;
    canvas.SetHandle(dc);
    picture_->Draw(canvas, rect);
    canvas.SetHandle(nullptr);
}

void TXMLPanelSkin::LoadFromXML(IXMLDOMNode* element)
{
    ReadPanel(element, OnExternalData, false);
}

} // namespace ui
