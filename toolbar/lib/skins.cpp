// State flags, the skin bases and panel skins.
#include "toolbar/lib/skins.h"

#include "runtime/sysutils.h"
#include "toolbar/lib/xmlskins.h"
#include "ui/colorlibrary.h"
#include "ui/skins.h"
#include "ui/xmlattributes.h"
#include "ui/xmltabskins.h"

namespace toolbarlib {

using namespace forms;

namespace {

// The flag of each member, in member order.
constexpr WORD kTabFlags[] = {sfDisabled, sfEnabled, sfDown,      sfOver,    sfSelected,
                              sfFocused,  sfVisible, sfSeparator, sfDropDown};
constexpr WORD kButtonFlags[] = {sfDisabled,     sfEnabled,     sfDown,     sfOver,
                                 sfFocused,      sfVisible,     sfDropDown, sfDropDownAndButton,
                                 sfDropDownDown, sfDropDownOver};

template <size_t N> uint16_t ToStates(WORD flags, const WORD (&table)[N])
{
    uint16_t states = 0;
    for (size_t i = 0; i < N; ++i)
        if (flags & table[i])
            states |= uint16_t(1u << i);
    return states;
}

template <size_t N> WORD ToFlags(uint16_t states, const WORD (&table)[N])
{
    WORD flags = (states & (1u << 1)) ? sfEnabled : sfDisabled;
    for (size_t i = 2; i < N; ++i)
        if (states & (1u << i))
            flags |= table[i];
    return flags;
}

} // namespace

const char* const TabButtonStateNames[9] = {"tbsDisabled", "tbsEnabled",   "tbsDown",
                                            "tbsOver",     "tbsSelected",  "tbsFocused",
                                            "tbsVisible",  "tbsSeparator", "tbsDropDown"};
const char* const ButtonStateNames[10] = {"bsDisabled",    "bsEnabled",           "bsDown",
                                          "bsOver",        "bsFocused",           "bsVisible",
                                          "bsDropDown",    "bsDropDownAndButton", "bsDropDownDown",
                                          "bsDropDownOver"};

TTabButtonStates FlagsToTabButtonStates(WORD flags)
{
    return ToStates(flags, kTabFlags);
}

WORD TabButtonStatesToFlags(TTabButtonStates states)
{
    return ToFlags(states, kTabFlags);
}

TButtonStates FlagsToButtonStates(WORD flags)
{
    return ToStates(flags, kButtonFlags);
}

WORD ButtonStatesToFlags(TButtonStates states)
{
    return ToFlags(states, kButtonFlags);
}

// ---- bases -------------------------------------------------------------------------------------

BSTR STDMETHODCALLTYPE TQPXCustomSkin::GetSkinID()
{
    return ui::MakeSkinText(id_);
}

BOOL STDMETHODCALLTYPE TQPXCustomSkin::LoadColors(rt::TStrings*)
{
    return FALSE;
}

void TBaseXMLSkin::LoadFromStream(rt::TStream& stream)
{
    ui::LoadSkinFromStream(*this, stream);
    CheckLoaded();
}

// ---- panel skins -------------------------------------------------------------------------------

BOOL STDMETHODCALLTYPE TBasePanelSkin::GetChangedRect(POINT, POINT, RECT* rect)
{
    if (rect != nullptr)
        *rect = RECT{};
    return FALSE;
}

void STDMETHODCALLTYPE TBasePanelSkin::SetCaption(LPCWSTR caption)
{
    caption_ = caption == nullptr ? std::string() : rt::WideToAnsi(std::wstring_view(caption));
}

void TXMLPanelSkin::LoadFromXMLElement(IXMLDOMNode* element)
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
        try {
            picture_->LoadFromXMLElement(graphic.Get());
            picture_->OnExternalData = [this](TXMLGraphic& sender,
                                              TXMLGraphicExternalData& request) {
                HandleExternalData(sender, request);
            };
            picture_->InvalidateLayers();
        } catch (const rt::EInvalidGraphic&) {
            // The picture stays as far as it was read, without the handler; the rest loads.
        }
    }
    metrics_.LoadFromXML(element);
}

void TXMLPanelSkin::HandleExternalData(TXMLGraphic& sender, TXMLGraphicExternalData& request)
{
    if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request))
        if (rt::SameText(text->Name, "Caption")) {
            text->Text = Caption();
            return;
        }
    if (OnExternalData)
        OnExternalData(sender, request);
}

LONG STDMETHODCALLTYPE TXMLPanelSkin::GetMetric(LPCSTR name)
{
    const std::string text = name == nullptr ? std::string() : std::string(name);
    const std::pair<const char*, int32_t> builtIn[] = {
        {"QPXM_PANELBORDER", borderWidth_},
        {"QPXM_PANELLEFTMARGIN", leftMargin_},
        {"QPXM_PANELRIGHTMARGIN", rightMargin_},
        {"QPXM_PANELTOPMARGIN", topMargin_},
        {"QPXM_PANELBOTTOMMARGIN", bottomMargin_},
        {"QPXM_PANELWIDTH", width_},
        {"QPXM_PANELHEIGHT", height_},
        {"TEXTCOLOR", static_cast<int32_t>(textColor_)}};
    for (const auto& [key, value] : builtIn)
        if (rt::SameText(text, key))
            return value;
    int32_t value = 0;
    return metrics_.Find(text, value) ? value : 0;
}

BOOL STDMETHODCALLTYPE TXMLPanelSkin::GetChangedRect(POINT oldSize, POINT newSize, RECT* rect)
{
    return ui::SkinPictureChangedRect(picture_.get(), oldSize, newSize, rect);
}

BOOL STDMETHODCALLTYPE TXMLPanelSkin::IsTransparent()
{
    return !picture_ || picture_->Transparent();
}

void STDMETHODCALLTYPE TXMLPanelSkin::PaintBackground(HDC dc, RECT rect)
{
    if (!picture_ || dc == nullptr)
        return;
    TCanvas canvas;
    canvas.SetHandle(dc);
    picture_->Draw(canvas, rect);
    canvas.SetHandle(nullptr);
}

void STDMETHODCALLTYPE TXMLPanelSkin::SetCaption(LPCWSTR caption)
{
    TBasePanelSkin::SetCaption(caption);
    if (picture_)
        picture_->InvalidateLayers();
}

} // namespace toolbarlib
