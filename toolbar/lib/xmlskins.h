// Panel skins read from ".skin" files (element "Skin"): a background picture that may show the
// panel's caption, margins, sizes, a text colour and named metrics.
#pragma once

#include "toolbar/lib/skins.h"
#include "ui/xmlgraphic.h"
#include "ui/xmlskins.h"

#include <memory>
#include <string>

namespace toolbarlib {

// The panel kind: answers the panel operations with no picture and no metrics.
class TBasePanelSkin : public TBaseXMLSkin,
                       public rt::TInterfacedObject<rt::ComChain<IPanelSkin, IBaseSkin>> {
public:
    std::string GetSkinElementName() const override { return "Skin"; }

    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override;
    BOOL STDMETHODCALLTYPE IsTransparent() override { return FALSE; }
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override;

    const std::string& Caption() const { return caption_; }

protected:
    TBasePanelSkin() = default;

private:
    std::string caption_;
};

class TXMLPanelSkin : public TBasePanelSkin {
public:
    TXMLPanelSkin() = default;

    void LoadFromXMLElement(IXMLDOMNode* element) override;

    // "QPXM_PANELBORDER", the four "QPXM_PANEL...MARGIN", "QPXM_PANELWIDTH", "QPXM_PANELHEIGHT"
    // and "TEXTCOLOR" (ignoring case) first, then the file's metrics.
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override;
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override;
    BOOL STDMETHODCALLTYPE IsTransparent() override;
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override;
    // Keeps the caption and makes the picture ask for its texts again.
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override;

    ui::TMVRSkinMetrics& Metrics() { return metrics_; }
    TXMLGraphic* Picture() const { return picture_.get(); }

    // Asked for every image and for texts other than "Caption"; set by the creator.
    TXMLGraphicExternalDataEvent OnExternalData;

private:
    void HandleExternalData(TXMLGraphic& sender, TXMLGraphicExternalData& request);

    ui::TMVRSkinMetrics metrics_;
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

} // namespace toolbarlib
