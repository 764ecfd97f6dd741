// Skin files: XML documents describing the look of one kind of control. A file may carry
// variants for screens of different colour depth; the loader picks one. Panel skins (element
// "Skin") give a background picture, margins, sizes, a text colour and named metrics.
#pragma once

#include "runtime/com.h"
#include "runtime/stream.h"
#include "ui/skins.h"
#include "ui/xmlgraphic.h"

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

class TXMLPanelSkin : public TBasePanelSkin {
public:
    TXMLPanelSkin() = default;

    void LoadFromXML(IXMLDOMNode* element) override;
    int32_t Metric(const std::string& name) override;
    bool ChangedRect(POINT oldSize, POINT newSize, RECT& rect) override;
    bool Transparent() override;
    void Paint(HDC dc, const RECT& rect) override;

    TMVRSkinMetrics& Metrics() { return metrics_; }
    TXMLGraphic* Picture() const { return picture_.get(); }
    int BorderWidth() const { return borderWidth_; }
    forms::TColor TextColor() const { return textColor_; }

    // Handed to the picture; set before loading.
    TXMLGraphicExternalDataEvent OnExternalData;

private:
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

} // namespace ui
