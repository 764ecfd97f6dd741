// Tab-control and drop-down button skins: reading, the picture for state flags, button skins.
#include "toolbar/lib/skinning/toolbarxmltabskins.h"

#include "runtime/text/sysutils.h"
#include "ui/xmlpictures/xmlattributes.h"

namespace toolbarlib {

using namespace forms;

namespace {

DWORD TabStatesToWord(uint16_t states)
{
    return TabButtonStatesToFlags(states);
}

DWORD ButtonStatesToWord(uint16_t states)
{
    return ButtonStatesToFlags(states);
}

} // namespace

// ---- tab-control and drop-down button skins ----------------------------------------------------

TXMLTabControlSkin::TXMLTabControlSkin()
    : ui::TXMLTabControlSkinCore("QPXM_", TabButtonStateNames,
                                 static_cast<int>(std::size(TabButtonStateNames)))
{
}

void TXMLTabControlSkin::LoadFromXMLElement(IXMLDOMNode* element)
{
    ReadTabControl(element);
    CheckLoaded();
}

void STDMETHODCALLTYPE TXMLTabControlSkin::CreateButtonSkin(LPCWSTR caption, TGraphic* icon,
                                                            ITabControlButtonSkin** buttonSkin)
{
    if (buttonSkin == nullptr)
        return;
    *buttonSkin = new TXMLTabButtonSkin(this, caption, icon);
}

TXMLDropDownButtonSkin::TXMLDropDownButtonSkin()
    : ui::TXMLDropDownButtonSkinCore("QPXM_", ButtonStateNames,
                                     static_cast<int>(std::size(ButtonStateNames)))
{
}

void TXMLDropDownButtonSkin::LoadFromXMLElement(IXMLDOMNode* element)
{
    ReadDropDownButton(element);
    CheckLoaded();
}

void STDMETHODCALLTYPE TXMLDropDownButtonSkin::CreateButtonSkin(LPCWSTR caption, TGraphic* picture,
                                                                IDropDownButtonSubSkin** buttonSkin)
{
    if (buttonSkin == nullptr)
        return;
    *buttonSkin = new TXMLDropDownButtonSubSkin(this, caption, picture);
}

// ---- button skins ------------------------------------------------------------------------------

TXMLTabButtonSkin::TXMLTabButtonSkin(TXMLTabControlSkin* owner, LPCWSTR caption, TGraphic* icon)
    : TXMLButtonSubSkin(owner, "TabButtonIcon", "TabCaption")
{
    icon_ = icon;
    StoreCaption(caption);
}

BOOL STDMETHODCALLTYPE TXMLTabButtonSkin::GetChangedRect(POINT, POINT, RECT* rect)
{
    if (rect != nullptr)
        *rect = RECT{};
    return FALSE;
}

ui::TXMLButtonDefinition* TXMLTabButtonSkin::ChooseDefinition(WORD flags) const
{
    return ui::ChooseButtonDefinition(Owner().TabButtonDefinitions(), FlagsToTabButtonStates(flags),
                                      flags, &TabStatesToWord);
}

BOOL STDMETHODCALLTYPE TXMLTabButtonSkin::GetButtonRect(WORD flags, RECT* rect)
{
    RECT r{};
    if (TXMLGraphic* picture = Choose(flags)) {
        const ui::TXMLButtonDefinition& d = *CurrentDefinition();
        r.right = picture->Width() - d.LeftOverlap - d.RightOverlap;
        r.bottom = picture->Height() - d.TopOverlap - d.BottomOverlap;
    }
    if (rect != nullptr)
        *rect = r;
    return TRUE;
}

void STDMETHODCALLTYPE TXMLTabButtonSkin::Paint(WORD flags, RECT rect, TCanvas* canvas)
{
    if (TXMLGraphic* picture = Choose(flags))
        ui::DrawSkinPicture(picture, canvas, ui::GrowByOverlaps(rect, *CurrentDefinition()));
}

BSTR STDMETHODCALLTYPE TXMLTabButtonSkin::GetText(LPCWSTR name)
{
    BSTR value = nullptr;
    DoGetText(name, &value);
    return value;
}

TXMLDropDownButtonSubSkin::TXMLDropDownButtonSubSkin(TXMLDropDownButtonSkin* owner, LPCWSTR caption,
                                                     TGraphic* picture)
    : TXMLButtonSubSkin(owner, "Image", "Caption")
{
    icon_ = picture;
    StoreCaption(caption);
}

BOOL STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::GetChangedRect(POINT, POINT, RECT* rect)
{
    if (rect != nullptr)
        *rect = RECT{};
    return FALSE;
}

ui::TXMLButtonDefinition* TXMLDropDownButtonSubSkin::ChooseDefinition(WORD flags) const
{
    return ui::ChooseButtonDefinition(Owner().ButtonDefinitions(), FlagsToButtonStates(flags),
                                      flags, &ButtonStatesToWord);
}

BOOL STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::GetButtonRect(WORD flags, RECT* rect)
{
    RECT r{};
    if (TXMLGraphic* picture = Choose(flags)) {
        r.right = picture->Width();
        r.bottom = picture->Height();
    }
    if (rect != nullptr)
        *rect = r;
    return TRUE;
}

void STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::Paint(WORD flags, TCanvas* canvas, RECT rect)
{
    if (TXMLGraphic* picture = Choose(flags))
        ui::DrawSkinPicture(picture, canvas, rect);
}

BSTR STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::GetText(LPCWSTR name)
{
    BSTR value = nullptr;
    DoGetText(name, &value);
    return value;
}

} // namespace toolbarlib
