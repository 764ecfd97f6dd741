// TXMLGraphic: the read-only, scalable picture described in XML as a tree of layers
// (backgrounds, gradients, images, rectangles, texts, lines) placed by integer expressions that
// see the size of the rectangle being painted. Branding graphics (.xgr files) and every skin
// use it. Images and texts are supplied by name through OnExternalData. See docs/ui.md.
#pragma once

#include "forms/drawing/graphic.h"
#include "foundation/expressions/expressions.h"
#include "runtime/core/exceptions.h"
#include "runtime/variants/variant.h"
#include "ui/richtext/qpxstyleobject.h"
#include "ui/xmlpictures/xmlattributes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EInvalidXMLGraphic : public rt::EInvalidGraphic {
public:
    using rt::EInvalidGraphic::EInvalidGraphic;
    const char* ClassName() const override { return "EInvalidXMLGraphic"; }
};
class EInvalidXMLGraphicOperation : public rt::EInvalidGraphicOperation {
public:
    using rt::EInvalidGraphicOperation::EInvalidGraphicOperation;
    const char* ClassName() const override { return "EInvalidXMLGraphicOperation"; }
};

class TXMLGraphic;
class TQPXSpriteBitmap;
class TQPXBitmap;

// Limits on outside input: documents larger, nested deeper or holding more layers, zones or lines
// are refused with EInvalidXMLGraphic; pixel values are held within +-MaxXMLGraphicCoordinate and
// pen widths and borders at most MaxXMLGraphicPenWidth.
constexpr int64_t MaxXMLGraphicDocumentBytes = 4 * 1024 * 1024;
constexpr int MaxXMLGraphicDepth = 32;
// The element nesting the parser is asked to refuse beyond (the definition documents' bound).
constexpr long MaxXMLGraphicElementDepth = 256;
constexpr int MaxXMLGraphicLayers = 4096;
constexpr int MaxXMLGraphicItems = 1024; // zones of a gradient, lines of a pen
constexpr int MaxXMLGraphicCoordinate = 1 << 24;
constexpr int MaxXMLGraphicRepeats = 8192; // steps of a repeated pen layer
// Wider pens and frames are drawn this wide: the platform's wide-pen drawing costs time and
// memory with the width.
constexpr int MaxXMLGraphicPenWidth = 256;
// Dotted references that lead back into themselves stop at this depth with their default.
constexpr int MaxXMLGraphicReferenceDepth = 16;

// Parses the rest of the stream (bytes as text in the system code page, at most
// MaxXMLGraphicDocumentBytes) into a new Msxml2.DOMDocument; the caller keeps COM initialised
// while it uses the document. The parser is asked to refuse a document type and nesting beyond
// MaxXMLGraphicElementDepth, and a document that has a type once loaded is refused whatever the
// parser did with the request. Anything that does not load raises EInvalidXMLGraphic
// "TXMLGraphic: Invalid XML.", followed with detailed by the parser's line, position, reason and
// source text.
rt::ComPtr<IXMLDOMDocument> LoadXMLDocument(rt::TStream& stream, bool detailed);

// ---- external data -----------------------------------------------------------------------------

class TXMLGraphicExternalData {
public:
    virtual ~TXMLGraphicExternalData() = default;
};

// A picture asked for by name. The handler answers with SetGraphic.
class TXMLGraphicImageExternalData : public TXMLGraphicExternalData {
public:
    explicit TXMLGraphicImageExternalData(std::string name) : Name(std::move(name)) {}
    ~TXMLGraphicImageExternalData() override;
    TXMLGraphicImageExternalData(const TXMLGraphicImageExternalData&) = delete;
    TXMLGraphicImageExternalData& operator=(const TXMLGraphicImageExternalData&) = delete;

    // Frees a picture held and owned before, then keeps graphic (when not null) and the flag.
    void SetGraphic(forms::TGraphic* graphic, bool owns);
    forms::TGraphic* Graphic() const { return graphic_; }
    bool OwnsGraphic() const { return owns_; }
    // Hands the picture and the flag to the caller; the request keeps nothing.
    forms::TGraphic* TakeGraphic(bool& owns);

    const std::string Name;

private:
    forms::TGraphic* graphic_ = nullptr;
    bool owns_ = false;
};

// A text asked for by name; Text starts as the name, so an unknown name shows itself.
class TXMLGraphicTextExternalData : public TXMLGraphicExternalData {
public:
    explicit TXMLGraphicTextExternalData(std::string name) : Name(name), Text(std::move(name)) {}
    const std::string Name;
    std::string Text;
};

using TXMLGraphicExternalDataEvent =
    std::function<void(TXMLGraphic& sender, TXMLGraphicExternalData& request)>;

// ---- layers ------------------------------------------------------------------------------------

// Base of the layers: each reads one element and draws into the rectangle its container hands
// down. Layers are pictures of their own but refuse streams, the clipboard and resizing.
class TBaseXMLGraphicLayer : public forms::TGraphic {
public:
    explicit TBaseXMLGraphicLayer(TXMLGraphic& owner) : owner_(owner) {}

    // A new layer of this layer's own class for the owner picture.
    virtual std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const = 0;
    // The value of a name or expression in this layer's context.
    virtual rt::Variant ResolveVariable(const std::string& name, const rt::Variant& defaultValue);
    // Whether (and where) the drawing changes when the painted size changes.
    virtual bool GetChangedRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                                forms::TRect& rect);
    virtual TBaseXMLGraphicLayer* FindLayer(const std::string& id);
    virtual void LoadFromXML(IXMLDOMNode* element, int depth);
    // Drops what came from the external-data handler.
    virtual void ResetCache() {}

    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    bool Empty() const override { return false; }
    int Width() const override { return -1; }
    int Height() const override { return -1; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void LoadFromStream(rt::TStream& stream) override;
    void SaveToStream(rt::TStream& stream) override;
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override;
    // Copies the ID; layers add their own data.
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    const std::string& ID() const { return id_; }
    TXMLGraphic& Owner() const { return owner_; }
    virtual const char* LayerClassName() const = 0;

private:
    TXMLGraphic& owner_;
    std::string id_;
};

// The owned layers of a picture or a group, in document order.
class TXMLGraphicLayerList {
public:
    explicit TXMLGraphicLayerList(TXMLGraphic& owner) : owner_(owner) {}

    // Appends a copy of each layer of the source (made for this list's owner).
    void Assign(const TXMLGraphicLayerList& source);
    // Reads the registered child elements of element; unregistered names are skipped.
    void LoadFromXML(IXMLDOMNode* element, int depth);
    void Clear() { layers_.clear(); }

    int Count() const { return static_cast<int>(layers_.size()); }
    TBaseXMLGraphicLayer& Items(int index) const { return *layers_.at(index); }
    // 0 for an empty list, else the largest answer but at least 0.
    int MaxWidth() const;
    int MaxHeight() const;
    bool AllTransparent() const;
    bool GetChangedRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                        forms::TRect& rect) const;
    TBaseXMLGraphicLayer* FindLayer(const std::string& id) const;
    void ResetCache();

private:
    TXMLGraphic& owner_;
    std::vector<std::unique_ptr<TBaseXMLGraphicLayer>> layers_;
};

// Layers placed by the expressions Left, Top, Width, Height.
class TBaseSizableXMLGraphicLayer : public TBaseXMLGraphicLayer {
public:
    using TBaseXMLGraphicLayer::TBaseXMLGraphicLayer;

    rt::Variant ResolveVariable(const std::string& name, const rt::Variant& defaultValue) override;
    // -1 for the text "-1" (reach the container's edge), else the scaled expression.
    int Width() const override;
    int Height() const override;
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    // Lays the layer out in the container (which its expressions then see as Width, Height).
    forms::TRect ComputeLayerRect(const forms::TRect& container);
    const forms::TRect& ContainerRect() const { return container_; }
    bool Scaled() const { return scaled_; }

protected:
    // The text evaluated with this layer's cache; defaultValue when it has no value.
    rt::Variant Evaluate(const std::string& text, const rt::Variant& defaultValue) const;
    // The size the identifiers Width and Height give.
    virtual forms::TSize ExpressionSize() const;
    int ScaledSize(const std::string& text) const;

    std::string leftText_ = "0";
    std::string topText_ = "0";
    std::string widthText_ = "-1";
    std::string heightText_ = "-1";

private:
    mutable TExpressionEvaluatorsCache cache_{false, false};
    forms::TRect container_{};
    bool scaled_ = false;
};

// Element Layer: a group drawing its children inside its borders, optionally rounded, with a
// background and an opacity.
class TXMLGraphicLayer : public TBaseXMLGraphicLayer {
public:
    explicit TXMLGraphicLayer(TXMLGraphic& owner);
    ~TXMLGraphicLayer() override;

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicLayer"; }
    rt::Variant ResolveVariable(const std::string& name, const rt::Variant& defaultValue) override;
    bool GetChangedRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                        forms::TRect& rect) override;
    TBaseXMLGraphicLayer* FindLayer(const std::string& id) override;
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void ResetCache() override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override;
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    // The background and the children, without clipping or opacity.
    void DrawContent(forms::TCanvas& canvas, const forms::TRect& rect);

    int AlphaPct = 100;
    int LeftBorder = 0;
    int RightBorder = 0;
    int TopBorder = 0;
    int BottomBorder = 0;
    forms::TColor BgColor = forms::clNone;
    int WidthEllips = 0;
    int HeightEllips = 0;
    TXMLGraphicLayerList& Children() { return *children_; }

private:
    bool AnyBorder() const;
    void InvalidateRoundedWindow(HDC dc, const forms::TRect& clip) const;
    // The region the group draws in: its rectangle, rounded when both ellipse sizes are set.
    HRGN LayerRegion(const forms::TRect& rect, const forms::TRect& clip) const;

    std::unique_ptr<TXMLGraphicLayerList> children_;
    std::unique_ptr<TQPXBitmap> scratch_;
};

struct TXMLGraphicGradientRecord {
    forms::TColor Color1 = forms::clBlack;
    forms::TColor Color2 = forms::clBlack;
    double Percentage = 100;
};

// Element Gradient: zones of two-colour gradients along one direction.
class TXMLGraphicGradient : public TBaseSizableXMLGraphicLayer {
public:
    using TBaseSizableXMLGraphicLayer::TBaseSizableXMLGraphicLayer;

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicGradient"; }
    bool GetChangedRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                        forms::TRect& rect) override;
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    // Transparent while the percentages add up to less than 100.
    bool Transparent() const override;
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    uint8_t Direction = 1; // gdHorizontal 0, gdVertical 1
    std::vector<TXMLGraphicGradientRecord> Zones;
};

// Element Rectangle: a fill and a frame, optionally rounded.
class TXMLGraphicRect : public TBaseSizableXMLGraphicLayer {
public:
    using TBaseSizableXMLGraphicLayer::TBaseSizableXMLGraphicLayer;

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicRect"; }
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    bool Transparent() const override;
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    forms::TColor BgColor = forms::clNone;
    forms::TColor BorderColor = forms::clNone;
    int Border = 0;
    int WidthEllips = 0;
    int HeightEllips = 0;
};

// How an image layer sizes its picture, and the nine-slice lines of the picture.
class TImageStretchInfos {
public:
    void Assign(const TImageStretchInfos& source) { *this = source; }
    void LoadFromXML(IXMLDOMNode* element);
    // rect sized for the picture: its own size (NoStretch), its aspect (Proportional), then held
    // within the limits; the top-left corner stays.
    void GetImageRect(const forms::TGraphic* picture, forms::TRect& rect) const;
    // A new sprite over the picture, or null when the picture is a sprite already (it then only
    // gets a new grid).
    std::unique_ptr<TQPXSpriteBitmap> CreateSprite(forms::TGraphic& picture) const;

    bool NoStretch = false;
    int MinWidth = 0;
    int MaxWidth = 2147483647;
    int MinHeight = 0;
    int MaxHeight = 2147483647;
    int TopLineHeight = 0;
    int BottomLineHeight = 0;
    int LeftColumnWidth = 0;
    int RightColumnWidth = 0;
    bool Proportional = false;
};

// A picture that may or may not be owned.
class TGraphicHolder {
public:
    TGraphicHolder() = default;
    ~TGraphicHolder() { Reset(); }
    TGraphicHolder(const TGraphicHolder&) = delete;
    TGraphicHolder& operator=(const TGraphicHolder&) = delete;

    void Reset(forms::TGraphic* graphic = nullptr, bool owns = false);
    forms::TGraphic* Get() const { return graphic_; }
    bool Owns() const { return owns_; }

private:
    forms::TGraphic* graphic_ = nullptr;
    bool owns_ = false;
};

// Element Image: a picture supplied by name, drawn as a nine-slice sprite.
class TXMLGraphicImage : public TBaseSizableXMLGraphicLayer {
public:
    using TBaseSizableXMLGraphicLayer::TBaseSizableXMLGraphicLayer;

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicImage"; }
    rt::Variant ResolveVariable(const std::string& name, const rt::Variant& defaultValue) override;
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void ResetCache() override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override;
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    // The picture, asked from the handler on first need (again after ResetCache).
    forms::TGraphic* LoadImage();
    const std::string& Name() const { return name_; }
    const TImageStretchInfos& StretchInfos() const { return stretchInfos_; }

protected:
    // An image records no rectangle: Width and Height are 0 in its expressions.
    forms::TSize ExpressionSize() const override { return forms::TSize{0, 0}; }

private:
    void MakeSprite();
    int Extent(bool horizontal);

    std::string name_;
    std::string xPos_ = "0";
    std::string yPos_ = "0";
    TGraphicHolder picture_;
    bool loaded_ = false;
    TImageStretchInfos stretchInfos_;
};

// Element Text: a literal text or one supplied by name.
class TXMLGraphicText : public TBaseSizableXMLGraphicLayer {
public:
    enum : uint8_t { taLeft = 0, taRight = 1, taCenter = 2 };
    enum : uint8_t { tvTop = 1, tvBottom = 2, tvMiddle = 3 };
    enum : uint8_t { teNone = 0, teEnd = 1, tePath = 2, teWord = 3 };
    enum : uint8_t { tsLiteral = 0, tsToFetch = 1, tsFetched = 2 };

    explicit TXMLGraphicText(TXMLGraphic& owner);
    ~TXMLGraphicText() override;

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicText"; }
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void ResetCache() override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    int Width() const override;
    int Height() const override;
    bool Transparent() const override { return true; }
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    const std::string& GetText();
    forms::TRect MeasureText();
    UINT GetDrawTextFlags() const;
    TStyleObject& Style() { return *style_; }

    uint8_t Align = taCenter;
    uint8_t VAlign = tvTop;
    uint8_t Ellipsis = teNone;
    bool Wrap = false;
    bool IgnoreWhenEmpty = false;
    uint8_t TextState() const { return state_; }

private:
    std::unique_ptr<TStyleObject> style_;
    std::string name_;
    std::string text_;
    uint8_t state_ = tsLiteral;
};

// Element Pen: lines between expression points, optionally repeated in steps.
class TXMLGraphicPenLayer : public TBaseSizableXMLGraphicLayer {
public:
    explicit TXMLGraphicPenLayer(TXMLGraphic& owner);

    std::unique_ptr<TBaseXMLGraphicLayer> NewInstance(TXMLGraphic& owner) const override;
    const char* LayerClassName() const override { return "TXMLGraphicPenLayer"; }
    bool GetChangedRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                        forms::TRect& rect) override;
    void LoadFromXML(IXMLDOMNode* element, int depth) override;
    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    bool Empty() const override { return lines_.empty(); }
    bool Transparent() const override { return true; }
    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;

    void DetectSizeDependence();
    forms::TPen& Pen() { return pen_; }
    int RepeatXOffset = 0;
    int RepeatYOffset = 0;
    bool DependsOnWidth() const { return dependsOnWidth_; }
    bool DependsOnHeight() const { return dependsOnHeight_; }
    size_t LineCount() const { return lines_.size(); }

protected:
    forms::TSize ExpressionSize() const override;

private:
    // The four points of a line in pixels; False when one has no whole-number value.
    bool LinePoints(const std::array<std::string, 4>& line, std::array<int, 4>& points) const;

    forms::TPen pen_;
    std::vector<std::array<std::string, 4>> lines_; // FromX, FromY, ToX, ToY
    forms::TRect drawRect_{};
    bool dependsOnWidth_ = false;
    bool dependsOnHeight_ = false;
};

// ---- the picture -------------------------------------------------------------------------------

using TXMLGraphicLayerFactory =
    std::function<std::unique_ptr<TBaseXMLGraphicLayer>(TXMLGraphic& owner)>;

class TXMLGraphic : public forms::TGraphic {
    RT_PUBLISHED
public:
    TXMLGraphic();
    ~TXMLGraphic() override;

    // Element names of the layer kinds; a descendant may add its own.
    virtual void RegisterLayerClasses();
    void RegisterLayerClass(const std::string& elementName, TXMLGraphicLayerFactory factory);
    // The factory of an element name (ignoring case), or null.
    const TXMLGraphicLayerFactory* FindLayerClass(const std::string& elementName) const;

    // A document whose only top-level node is an element XML (any case) with an XMLGraphic
    // child. EInvalidXMLGraphic "TXMLGraphic: Invalid XML." or "XMLGraphic XML node not found.".
    void LoadFromStream(rt::TStream& stream) override;
    // The layers and declared size of an XMLGraphic element (skins embed one).
    void LoadFromXMLElement(IXMLDOMNode* element);

    void Draw(forms::TCanvas& canvas, const forms::TRect& rect) override;
    // The larger of the declared size and the layers' widest (highest) answer; cached until the
    // next load or InvalidateLayers.
    int Width() const override;
    int Height() const override;
    bool Empty() const override { return layers_->Count() == 0; }
    bool Transparent() const override;
    // The union of what the layers redraw when the painted size changes.
    bool GetLayersRect(const forms::TSize& oldSize, const forms::TSize& newSize,
                       forms::TRect& rect) const;
    // Forgets the cached size and every image and text fetched from the handler.
    void InvalidateLayers();
    // Depth-first, document order; null for an empty ID or no match (IDs ignore case).
    TBaseXMLGraphicLayer* FindLayerByID(const std::string& id) const;
    // "ID.rest": the layer's answer for rest; defaultValue without a dot or for an unknown ID.
    rt::Variant ResolveLayerValue(const std::string& name, const rt::Variant& defaultValue);

    void Assign(const rt::TPersistent* source) override;
    using forms::TGraphic::Assign;
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SaveToStream(rt::TStream& stream) override;
    void LoadFromClipboardFormat(uint16_t format, HANDLE data, HPALETTE palette) override;
    void SaveToClipboardFormat(uint16_t& format, HANDLE& data, HPALETTE& palette) override;

    TXMLGraphicLayerList& Layers() { return *layers_; }
    TXMLGraphicExternalDataEvent OnExternalData;
    int DeclaredWidth() const { return declaredWidth_; }
    int DeclaredHeight() const { return declaredHeight_; }

private:
    friend class TXMLGraphicLayerList;
    struct TNameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::unique_ptr<TXMLGraphicLayerList> layers_;
    std::map<std::string, TXMLGraphicLayerFactory, TNameLess> layerClasses_;
    int declaredWidth_ = 0;
    int declaredHeight_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = -1;
    int loadedLayers_ = 0;   // counted while loading, against MaxXMLGraphicLayers
    int referenceDepth_ = 0; // nesting of dotted references being resolved
};
