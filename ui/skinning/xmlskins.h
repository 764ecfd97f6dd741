// Skin files: XML documents describing the look of one kind of control. A file may carry
// variants for screens of different colour depth; the loader picks one. Panel skins (element
// "Skin") give a background picture, margins, sizes, a text colour and named metrics.
#pragma once

#include "runtime/com/com.h"
#include "runtime/streams/stream.h"
#include "ui/skinning/skins.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <msxml2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// Metrics read from one variant beyond this many are ignored (skin files come with a branding).
constexpr int MaxSkinMetrics = 4096;

// The base of skin kinds: the element name of a variant and how it is read.
class TBaseXMLSkin {
public:
    virtual ~TBaseXMLSkin() = default;
    virtual std::string GetXMLElementName() const = 0;
    virtual void LoadFromXML(IXMLDOMNode* element) = 0;
};

struct TMVRSkinMetric {
    std::string Name;
    int32_t Value = 0;
};

// Named values in document order; the first of a name (ignoring case) is the one found.
class TMVRSkinMetrics {
public:
    void Add(const std::string& name, int32_t value);
    bool Find(const std::string& name, int32_t& value) const;
    // Appends each Metric child with a non-empty Name and Value: an integer (decimal, "$" hex)
    // or else a colour text mapped to the nearest solid colour.
    void LoadFromXML(IXMLDOMNode* element);
    int Count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<TMVRSkinMetric> items_;
};

// The colour count a ColorDepth text stands for: "8Bits", "16Bits", "24Bits" (any case);
// anything else counts as more than all of them.
int64_t SkinColorDepthCount(const std::string& text);

// Reads the stream (ANSI text, at most MaxXMLGraphicDocumentBytes) and loads the variant that
// fits the screen into skin. EInvalidXMLGraphic for unparsable XML; a document that is not a
// single XML element changes nothing; EInvalidXMLGraphic when the root holds no variant.
void LoadSkinFromStream(TBaseXMLSkin& skin, rt::TStream& stream);

// The panel skin kind's base: answers the panel service operations through its virtuals.
class TBasePanelSkin : public TBaseXMLSkin,
                       public rt::TInterfacedObject<rt::ComChain<IPanelSkin, IBaseSkin>> {
public:
    std::string GetXMLElementName() const override { return "Skin"; }
    virtual int32_t Metric(const std::string&) { return 0; }
    virtual bool ChangedRect(POINT, POINT, RECT&) { return false; }
    virtual bool Transparent() { return false; }
    virtual void Paint(HDC dc, const RECT& rect) = 0;

    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override;
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override;
    BOOL STDMETHODCALLTYPE IsTransparent() override;
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override;

protected:
    TBasePanelSkin() = default;
};

// What the panel skins of both skin families read and answer: border, margins, size, text
// colour, the background picture and the file's metrics. The built-in metric names start with
// the family's prefix ("MVRM_" for the toolkit's).
class TXMLPanelSkinCore {
public:
    TMVRSkinMetrics& Metrics() { return metrics_; }
    TXMLGraphic* Picture() const { return picture_.get(); }
    int BorderWidth() const { return borderWidth_; }
    forms::TColor TextColor() const { return textColor_; }

protected:
    explicit TXMLPanelSkinCore(std::string metricPrefix) : metricPrefix_(std::move(metricPrefix))
    {
    }
    // A broken XMLGraphic leaves the rest of the skin usable. The toolkit's picture gets the
    // handler before it loads; with handlerAfterLoad only a picture that loaded gets it.
    void ReadPanel(IXMLDOMNode* element, const TXMLGraphicExternalDataEvent& handler,
                   bool handlerAfterLoad);
    // The built-in names (ignoring case) first: prefix + "PANELBORDER", the four margins,
    // "PANELWIDTH", "PANELHEIGHT", and "TEXTCOLOR"; then the file's metrics; else 0.
    int32_t PanelMetric(const std::string& name) const;
    bool PictureChangedRect(POINT oldSize, POINT newSize, RECT& rect) const;
    bool PictureTransparent() const { return !picture_ || picture_->Transparent(); }
    // The picture stretched over rect; nothing without a picture or a device context.
    void PaintPicture(HDC dc, const RECT& rect) const;

private:
    const std::string metricPrefix_;
    TMVRSkinMetrics metrics_;
    std::unique_ptr<TXMLGraphic> picture_;
    int32_t borderWidth_ = 0;
    int32_t leftMargin_ = 0;
    int32_t rightMargin_ = 0;
    int32_t topMargin_ = 0;
    int32_t bottomMargin_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    forms::TColor textColor_ = 0;
};

class TXMLPanelSkin : public TBasePanelSkin, public TXMLPanelSkinCore {
public:
    TXMLPanelSkin() : TXMLPanelSkinCore("MVRM_") {}

    void LoadFromXML(IXMLDOMNode* element) override;
    int32_t Metric(const std::string& name) override { return PanelMetric(name); }
    bool ChangedRect(POINT oldSize, POINT newSize, RECT& rect) override
    {
        return PictureChangedRect(oldSize, newSize, rect);
    }
    bool Transparent() override { return PictureTransparent(); }
    void Paint(HDC dc, const RECT& rect) override { PaintPicture(dc, rect); }

    // Handed to the picture; set before loading.
    TXMLGraphicExternalDataEvent OnExternalData;
};

} // namespace ui
