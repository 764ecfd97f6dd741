// Tab-control and drop-down button skins read from ".skin" files: a background and one picture
// per button state. A control asks the skin for a button skin per button; the button skin picks
// the picture for the state flags and lends it the button's caption, icon and named texts and
// pictures.
#pragma once

#include "toolbar/lib/skinning/toolbarskins.h"
#include "ui/skinning/xmltabskins.h"

#include <memory>
#include <string>

namespace toolbarlib {

// The toolkit's tab-control skin reading (ui::TXMLTabControlSkinCore) under the toolbar's
// interface, state names and metric names.
class TXMLTabControlSkin : public TBaseXMLSkin,
                           public ui::TXMLTabControlSkinCore,
                           public rt::TInterfacedObject<rt::ComChain<ITabControlSkin, IBaseSkin>> {
public:
    TXMLTabControlSkin();

    std::string GetSkinElementName() const override { return "TabControlSkin"; }
    // rt::EInvalidGraphic "XMLTabControl skin does not have any button" without a TabButton.
    void LoadFromXMLElement(IXMLDOMNode* element) override;

    // The file's metrics first (ignoring case), then exactly "QPXM_TABSSPACING",
    // "QPXM_TABPOSITION", "QPXM_TABSXBORDER", "QPXM_TABSYBORDER".
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override { return TabControlMetric(name); }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        return PictureChangedRect(oldSize, newSize, rect);
    }
    void STDMETHODCALLTYPE PaintDropDownButton(WORD flags, forms::TCanvas* canvas,
                                               RECT rect) override
    {
        DrawDropDown(flags, canvas, rect);
    }
    void STDMETHODCALLTYPE PaintBackground(RECT rect, forms::TCanvas* canvas) override
    {
        DrawPicture(rect, canvas);
    }
    void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* icon,
                                            ITabControlButtonSkin** buttonSkin) override;

protected:
    void CheckLoaded() override { CheckTabButtons(); }
};

class TXMLDropDownButtonSkin
    : public TBaseXMLSkin,
      public ui::TXMLDropDownButtonSkinCore,
      public rt::TInterfacedObject<rt::ComChain<IDropDownButtonSkin, IBaseSkin>> {
public:
    TXMLDropDownButtonSkin();

    std::string GetSkinElementName() const override { return "DropDownButtonSkin"; }
    // rt::EInvalidGraphic "XMLDropDownButton skin does not have any button" without a Button.
    void LoadFromXMLElement(IXMLDOMNode* element) override;

    // The file's metrics first, then exactly "QPXM_DROPDOWNBUTTONXBORDER" and
    // "QPXM_DROPDOWNBUTTONYBORDER".
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override { return DropDownButtonMetric(name); }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        return PictureChangedRect(oldSize, newSize, rect);
    }
    void STDMETHODCALLTYPE PaintBackground(RECT rect, forms::TCanvas* canvas) override
    {
        DrawPicture(rect, canvas);
    }
    void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* picture,
                                            IDropDownButtonSubSkin** buttonSkin) override;

protected:
    void CheckLoaded() override { CheckButtons(); }
};

// One tab's skin. Keeps its tab-control skin alive. SetCaption only stores the caption: the
// picture shows it when it next asks for its texts (another definition chosen, or any change of
// the named texts and pictures).
class TXMLTabButtonSkin
    : public ui::TXMLButtonSubSkin<TXMLTabControlSkin, ISkinExternalGraphic, ISkinExternalText,
                                   rt::ComChain<ITabControlButtonSkin, IBaseSkin>> {
public:
    TXMLTabButtonSkin(TXMLTabControlSkin* owner, LPCWSTR caption, forms::TGraphic* icon);

    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT* rect) override;
    // The chosen picture's size less the definition's overlaps.
    BOOL STDMETHODCALLTYPE GetButtonRect(WORD flags, RECT* rect) override;
    // The chosen picture drawn into rect grown by the definition's overlaps.
    void STDMETHODCALLTYPE Paint(WORD flags, RECT rect, forms::TCanvas* canvas) override;
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { StoreCaption(caption); }
    BSTR STDMETHODCALLTYPE GetText(LPCWSTR name) override;

    // The definition for the flags (the chosen picture is cached per definition).
    ui::TXMLButtonDefinition* ChooseDefinition(WORD flags) const;

private:
    TXMLGraphic* Choose(WORD flags) { return PictureFor(ChooseDefinition(flags)); }
};

// One drop-down button's skin: as the tab's, with the image "Image", the text "Caption" and
// no overlaps.
class TXMLDropDownButtonSubSkin
    : public ui::TXMLButtonSubSkin<TXMLDropDownButtonSkin, ISkinExternalGraphic, ISkinExternalText,
                                   rt::ComChain<IDropDownButtonSubSkin, IBaseSkin>> {
public:
    TXMLDropDownButtonSubSkin(TXMLDropDownButtonSkin* owner, LPCWSTR caption,
                              forms::TGraphic* picture);

    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT* rect) override;
    BOOL STDMETHODCALLTYPE GetButtonRect(WORD flags, RECT* rect) override;
    void STDMETHODCALLTYPE Paint(WORD flags, forms::TCanvas* canvas, RECT rect) override;
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { StoreCaption(caption); }
    BSTR STDMETHODCALLTYPE GetText(LPCWSTR name) override;

    ui::TXMLButtonDefinition* ChooseDefinition(WORD flags) const;

private:
    TXMLGraphic* Choose(WORD flags) { return PictureFor(ChooseDefinition(flags)); }
};

} // namespace toolbarlib
