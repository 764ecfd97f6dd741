// Tab-control and drop-down button skins: reading, the picture for state flags, button skins.
#include "toolbar/lib/xmltabskins.h"

#include "runtime/sysutils.h"
#include "ui/xmlattributes.h"

namespace toolbarlib {

using namespace forms;

namespace {

std::string MetricName(LPCSTR name)
{
    return name == nullptr ? std::string() : std::string(name);
}

DWORD TabStatesToWord(uint16_t states)
{
    return TabButtonStatesToFlags(states);
}

DWORD ButtonStatesToWord(uint16_t states)
{
    return ButtonStatesToFlags(states);
}

} // namespace

// ---- tab-control skin --------------------------------------------------------------------------

void TXMLTabControlSkin::LoadFromXMLElement(IXMLDOMNode* element)
{
    tabButtons_.clear();
    dropDowns_.clear();
    currentDropDown_ = nullptr;
    picture_.reset();
    dropDownPicture_.reset();
    std::string position;
    FindXMLAttribute("TabPosition", element, position);
    tabPosition_ = position == "Bottom" ? 1 : position == "Left" ? 2 : position == "Right" ? 3 : 0;
    leftBorder_ = GetXMLAttributeInteger("LeftBorder", element, 0);
    topBorder_ = GetXMLAttributeInteger("TopBorder", element, 0);
    tabSpacing_ = GetXMLAttributeInteger("TabSpacing", element, 0);
    picture_ = ui::ReadSkinPicture(element, false);
    ui::ReadButtonDefinitions(element, "TabButtons", "TabButton", TabButtonStateNames,
                              std::size(TabButtonStateNames), true, tabButtons_);
    ui::ReadButtonDefinitions(element, "DropDownButtons", "DropDownButton", TabButtonStateNames,
                              std::size(TabButtonStateNames), true, dropDowns_);
    metrics_.LoadFromXML(element);
    CheckLoaded();
}

void TXMLTabControlSkin::CheckLoaded()
{
    // Button skins measure and paint a chosen definition: a skin without one is never handed out.
    if (tabButtons_.empty())
        throw rt::EInvalidGraphic("XMLTabControl skin does not have any button");
}

LONG STDMETHODCALLTYPE TXMLTabControlSkin::GetMetric(LPCSTR name)
{
    const std::string text = MetricName(name);
    int32_t value = 0;
    if (metrics_.Find(text, value))
        return value;
    if (text == "QPXM_TABSSPACING")
        return tabSpacing_;
    if (text == "QPXM_TABPOSITION")
        return tabPosition_;
    if (text == "QPXM_TABSXBORDER")
        return leftBorder_;
    if (text == "QPXM_TABSYBORDER")
        return topBorder_;
    return 0;
}

BOOL STDMETHODCALLTYPE TXMLTabControlSkin::GetChangedRect(POINT oldSize, POINT newSize, RECT* rect)
{
    return ui::SkinPictureChangedRect(picture_.get(), oldSize, newSize, rect);
}

void STDMETHODCALLTYPE TXMLTabControlSkin::PaintBackground(RECT rect, TCanvas* canvas)
{
    ui::DrawSkinPicture(picture_.get(), canvas, rect);
}

TXMLGraphic* TXMLTabControlSkin::GetDropDownPicture(WORD flags)
{
    ui::TXMLButtonDefinition* definition = ui::ChooseTabDropDownDefinition(dropDowns_, flags);
    if (definition == nullptr)
        return nullptr;
    if (definition != currentDropDown_ || !dropDownPicture_) {
        auto copy = std::make_unique<TXMLGraphic>();
        copy->Assign(definition->Picture.get());
        copy->OnExternalData = nullptr;
        copy->InvalidateLayers();
        dropDownPicture_ = std::move(copy);
        currentDropDown_ = definition;
    }
    return dropDownPicture_.get();
}

void STDMETHODCALLTYPE TXMLTabControlSkin::PaintDropDownButton(WORD flags, TCanvas* canvas,
                                                               RECT rect)
{
    if (TXMLGraphic* picture = GetDropDownPicture(flags))
        ui::DrawSkinPicture(picture, canvas, ui::GrowByOverlaps(rect, *currentDropDown_));
}

void STDMETHODCALLTYPE TXMLTabControlSkin::CreateButtonSkin(LPCWSTR caption, TGraphic* icon,
                                                            ITabControlButtonSkin** buttonSkin)
{
    if (buttonSkin == nullptr)
        return;
    *buttonSkin = new TXMLTabButtonSkin(this, caption, icon);
}

// ---- drop-down button skin ---------------------------------------------------------------------

void TXMLDropDownButtonSkin::LoadFromXMLElement(IXMLDOMNode* element)
{
    buttons_.clear();
    picture_.reset();
    leftBorder_ = GetXMLAttributeInteger("LeftBorder", element, 0);
    topBorder_ = GetXMLAttributeInteger("TopBorder", element, 0);
    picture_ = ui::ReadSkinPicture(element, false);
    ui::ReadButtonDefinitions(element, "Buttons", "Button", ButtonStateNames,
                              std::size(ButtonStateNames), false, buttons_);
    metrics_.LoadFromXML(element);
    CheckLoaded();
}

void TXMLDropDownButtonSkin::CheckLoaded()
{
    if (buttons_.empty())
        throw rt::EInvalidGraphic("XMLDropDownButton skin does not have any button");
}

LONG STDMETHODCALLTYPE TXMLDropDownButtonSkin::GetMetric(LPCSTR name)
{
    const std::string text = MetricName(name);
    int32_t value = 0;
    if (metrics_.Find(text, value))
        return value;
    if (text == "QPXM_DROPDOWNBUTTONXBORDER")
        return leftBorder_;
    if (text == "QPXM_DROPDOWNBUTTONYBORDER")
        return topBorder_;
    return 0;
}

BOOL STDMETHODCALLTYPE TXMLDropDownButtonSkin::GetChangedRect(POINT oldSize, POINT newSize,
                                                              RECT* rect)
{
    return ui::SkinPictureChangedRect(picture_.get(), oldSize, newSize, rect);
}

void STDMETHODCALLTYPE TXMLDropDownButtonSkin::PaintBackground(RECT rect, TCanvas* canvas)
{
    ui::DrawSkinPicture(picture_.get(), canvas, rect);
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
    : ui::TXMLButtonSubSkinBase("TabButtonIcon", "TabCaption"), owner_(owner)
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
    return ui::ChooseButtonDefinition(owner_->TabButtonDefinitions(), FlagsToTabButtonStates(flags),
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
    : ui::TXMLButtonSubSkinBase("Image", "Caption"), owner_(owner)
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
    return ui::ChooseButtonDefinition(owner_->ButtonDefinitions(), FlagsToButtonStates(flags),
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
