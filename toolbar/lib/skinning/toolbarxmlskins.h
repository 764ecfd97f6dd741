// Panel skins read from ".skin" files (element "Skin"): a background picture that may show the
// panel's caption, margins, sizes, a text colour and named metrics.
#pragma once

#include "toolbar/lib/skinning/toolbarskins.h"
#include "ui/xmlpictures/xmlgraphic.h"
#include "ui/skinning/xmlskins.h"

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

// The toolkit's panel skin reading (ui::TXMLPanelSkinCore) under the toolbar's interface and
// metric names, with the caption it lends its picture.
class TXMLPanelSkin : public TBasePanelSkin, public ui::TXMLPanelSkinCore {
public:
    TXMLPanelSkin() : ui::TXMLPanelSkinCore("QPXM_") {}

    void LoadFromXMLElement(IXMLDOMNode* element) override;

    // "QPXM_PANELBORDER", the four "QPXM_PANEL...MARGIN", "QPXM_PANELWIDTH", "QPXM_PANELHEIGHT"
    // and "TEXTCOLOR" (ignoring case) first, then the file's metrics.
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override
    {
        return PanelMetric(name == nullptr ? std::string() : std::string(name));
    }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override;
    BOOL STDMETHODCALLTYPE IsTransparent() override { return PictureTransparent(); }
    void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) override { PaintPicture(dc, rect); }
    // Keeps the caption and makes the picture ask for its texts again.
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override;

    // Asked for every image and for texts other than "Caption"; set by the creator.
    TXMLGraphicExternalDataEvent OnExternalData;

private:
    void HandleExternalData(TXMLGraphic& sender, TXMLGraphicExternalData& request);
};

} // namespace toolbarlib
