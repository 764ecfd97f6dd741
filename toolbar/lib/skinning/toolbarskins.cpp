// State flags, the skin bases and panel skins.
#include "toolbar/lib/skinning/toolbarskins.h"

#include "runtime/text/sysutils.h"
#include "toolbar/lib/skinning/toolbarxmlskins.h"
#include "ui/bitmaps/colorlibrary.h"
#include "ui/skinning/skins.h"
#include "ui/xmlpictures/xmlattributes.h"
#include "ui/skinning/xmltabskins.h"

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
    ReadPanel(
        element,
        [this](TXMLGraphic& sender, TXMLGraphicExternalData& request) {
            HandleExternalData(sender, request);
        },
        true);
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

BOOL STDMETHODCALLTYPE TXMLPanelSkin::GetChangedRect(POINT oldSize, POINT newSize, RECT* rect)
{
    RECT r{};
    const bool changed = PictureChangedRect(oldSize, newSize, r);
    if (rect != nullptr)
        *rect = r;
    return changed;
}

void STDMETHODCALLTYPE TXMLPanelSkin::SetCaption(LPCWSTR caption)
{
    TBasePanelSkin::SetCaption(caption);
    if (Picture() != nullptr)
        Picture()->InvalidateLayers();
}

} // namespace toolbarlib
