// The toolbar's skins: what its skinned controls and the options dialog ask a skin for. A skin
// is a set of ".skin" files (one picture per control state and a few metrics) and the pictures
// they name; the dynamic skin (dynamicskin.h) reads them and hands out the skins of this header's
// interfaces. The toolkit has skins of the same names (ui/skinning/skins.h, ui/skinning/xmltabskins.h) with other
// identifiers and operations; the two families do not mix, but the toolbar's skin classes are
// built on the toolkit's (see docs/toolbar.md).
#pragma once

#include "forms/drawing/graphic.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"
#include "ui/skinning/xmlskins.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace toolbarlib {

// Texts are 8-bit (system code page) unless an operation takes a wide text; texts going out are
// BSTRs holding those bytes (ui::MakeSkinText / ui::TakeSkinText).

// A skin service: metrics by name (0 for a name it does not know) and the area to repaint when
// the skinned control changes size (width in x, height in y).
struct IBaseSkin : public IUnknown {
    virtual LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) = 0;
    virtual BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) = 0;
};

// A panel's background; transparent when the parent's background must be painted first.
struct IPanelSkin : public IBaseSkin {
    virtual void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) = 0;
    virtual BOOL STDMETHODCALLTYPE IsTransparent() = 0;
    virtual void STDMETHODCALLTYPE PaintBackground(HDC dc, RECT rect) = 0;
};

// One tab of a skinned tab control; flags are the state flags below.
struct ITabControlButtonSkin : public IBaseSkin {
    virtual BOOL STDMETHODCALLTYPE GetButtonRect(WORD flags, RECT* rect) = 0;
    virtual void STDMETHODCALLTYPE Paint(WORD flags, RECT rect, forms::TCanvas* canvas) = 0;
    virtual void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) = 0;
};

struct ITabControlSkin : public IBaseSkin {
    virtual void STDMETHODCALLTYPE PaintDropDownButton(WORD flags, forms::TCanvas* canvas,
                                                       RECT rect) = 0;
    virtual void STDMETHODCALLTYPE PaintBackground(RECT rect, forms::TCanvas* canvas) = 0;
    // A new button skin for one tab; the icon is lent, not owned.
    virtual void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* icon,
                                                    ITabControlButtonSkin** buttonSkin) = 0;
};

struct IDropDownButtonSubSkin : public IBaseSkin {
    virtual BOOL STDMETHODCALLTYPE GetButtonRect(WORD flags, RECT* rect) = 0;
    virtual void STDMETHODCALLTYPE Paint(WORD flags, forms::TCanvas* canvas, RECT rect) = 0;
    virtual void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) = 0;
};

struct IDropDownButtonSkin : public IBaseSkin {
    virtual void STDMETHODCALLTYPE PaintBackground(RECT rect, forms::TCanvas* canvas) = 0;
    virtual void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* picture,
                                                    IDropDownButtonSubSkin** buttonSkin) = 0;
};

// Named texts a button skin lends its picture. GetText answers a wide BSTR the caller frees
// (empty when absent).
struct ISkinExternalText : public IUnknown {
    virtual void STDMETHODCALLTYPE ClearTexts() = 0;
    virtual void STDMETHODCALLTYPE SetText(LPCWSTR name, LPCWSTR value) = 0;
    virtual BSTR STDMETHODCALLTYPE GetText(LPCWSTR name) = 0;
};

// Named pictures a button skin lends its picture (not owned).
struct ISkinExternalGraphic : public IUnknown {
    virtual void STDMETHODCALLTYPE ClearGraphics() = 0;
    virtual void STDMETHODCALLTYPE SetGraphic(LPCWSTR name, forms::TGraphic* graphic) = 0;
    virtual forms::TGraphic* STDMETHODCALLTYPE GetGraphic(LPCWSTR name) = 0;
};

// A whole skin. GetSkinService and GetSkinFromFile hand out a new skin (or null) that the
// caller queries for the interface it needs; LoadGraphic a picture the caller owns (or null).
struct IQPXSkin : public IUnknown {
    virtual BSTR STDMETHODCALLTYPE GetSkinName() = 0;
    virtual BSTR STDMETHODCALLTYPE GetSkinID() = 0;
    virtual BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) = 0;
    virtual COLORREF STDMETHODCALLTYPE GetColor(LPCSTR name) = 0;
    virtual void STDMETHODCALLTYPE GetSkinService(LPCSTR serviceName, IUnknown** skin) = 0;
    virtual void STDMETHODCALLTYPE GetSkinFromFile(LPCSTR fileName, REFIID iid, void** skin) = 0;
    virtual forms::TGraphic* STDMETHODCALLTYPE LoadGraphic(LPCSTR fileName) = 0;
};

} // namespace toolbarlib

RT_DECLARE_UUID(toolbarlib::IQPXSkin, "F5E732F0-EE30-4E3C-9D44-E3F3FE192E18")
RT_DECLARE_UUID(toolbarlib::IBaseSkin, "93C3B159-83BC-4C21-9CCD-C8ADDCA07A28")
RT_DECLARE_UUID(toolbarlib::IPanelSkin, "F021888D-9264-462B-BAF2-7157DC7DBEBA")
RT_DECLARE_UUID(toolbarlib::ITabControlSkin, "DA24D30C-441A-4130-96F3-989C23C91280")
RT_DECLARE_UUID(toolbarlib::ITabControlButtonSkin, "91DF1222-8532-459A-A847-AB45256FD7FE")
RT_DECLARE_UUID(toolbarlib::IDropDownButtonSkin, "B44D856C-F4EC-4C6A-8B93-CDDE0F955371")
RT_DECLARE_UUID(toolbarlib::IDropDownButtonSubSkin, "7B379E14-3470-4C40-91A0-84FAA1A637F7")
RT_DECLARE_UUID(toolbarlib::ISkinExternalText, "DFE0C301-FB90-4A59-A80D-DC9AF6533D06")
RT_DECLARE_UUID(toolbarlib::ISkinExternalGraphic, "1B2B906D-A124-4462-B158-7CD3D47A35BD")

namespace toolbarlib {

// Button states; a set holds member n in bit n.
enum TTabButtonState : uint8_t {
    tbsDisabled,
    tbsEnabled,
    tbsDown,
    tbsOver,
    tbsSelected,
    tbsFocused,
    tbsVisible,
    tbsSeparator,
    tbsDropDown
};
using TTabButtonStates = uint16_t;
enum TButtonState : uint8_t {
    bsDisabled,
    bsEnabled,
    bsDown,
    bsOver,
    bsFocused,
    bsVisible,
    bsDropDown,
    bsDropDownAndButton,
    bsDropDownDown,
    bsDropDownOver
};
using TButtonStates = uint16_t;

// The state flags controls pass: $0010 disabled, $0020 enabled, $0040 down, $0080 over,
// $0100 selected, $0200 focused, $0400 visible, $0800 separator, $1000 drop-down, $2000
// drop-down and button, $4000 drop-down part down, $8000 drop-down part over.
constexpr WORD sfDisabled = 0x0010;
constexpr WORD sfEnabled = 0x0020;
constexpr WORD sfDown = 0x0040;
constexpr WORD sfOver = 0x0080;
constexpr WORD sfSelected = 0x0100;
constexpr WORD sfFocused = 0x0200;
constexpr WORD sfVisible = 0x0400;
constexpr WORD sfSeparator = 0x0800;
constexpr WORD sfDropDown = 0x1000;
constexpr WORD sfDropDownAndButton = 0x2000;
constexpr WORD sfDropDownDown = 0x4000;
constexpr WORD sfDropDownOver = 0x8000;

// Flags to states: every flag becomes its state ($0010 tbsDisabled / bsDisabled). States to
// flags: $0020 with the enabled state, $0010 without it; every other state but the disabled one
// adds its flag.
TTabButtonStates FlagsToTabButtonStates(WORD flags);
WORD TabButtonStatesToFlags(TTabButtonStates states);
TButtonStates FlagsToButtonStates(WORD flags);
WORD ButtonStatesToFlags(TButtonStates states);
// The member names, in member order (what a States attribute lists).
extern const char* const TabButtonStateNames[9];
extern const char* const ButtonStateNames[10];

// The base of whole skins: the identifier the skin was made with.
class TQPXCustomSkin : public rt::TInterfacedObject<IQPXSkin> {
public:
    BSTR STDMETHODCALLTYPE GetSkinID() override;
    BOOL STDMETHODCALLTYPE LoadColors(rt::TStrings* lines) override;

    const std::string& SkinID() const { return id_; }

protected:
    explicit TQPXCustomSkin(std::string id) : id_(std::move(id)) {}

private:
    std::string id_;
};

// The base of skins read from a ".skin" document: the element that holds this kind and how it
// is read. The document, its variants by colour depth and its metrics are read the toolkit's way
// (ui::LoadSkinFromStream).
class TBaseXMLSkin : public ui::TBaseXMLSkin {
public:
    virtual std::string GetSkinElementName() const = 0;
    virtual void LoadFromXMLElement(IXMLDOMNode* element) = 0;
    // rt::EInvalidGraphic for invalid XML or a root without an element of this kind; a document
    // that is not one XML element loads nothing (a kind that cannot be empty then raises too).
    void LoadFromStream(rt::TStream& stream);

protected:
    // After a load that did not raise: kinds that must not stay empty raise here.
    virtual void CheckLoaded() {}

private:
    std::string GetXMLElementName() const final { return GetSkinElementName(); }
    void LoadFromXML(IXMLDOMNode* element) final { LoadFromXMLElement(element); }
};

} // namespace toolbarlib
