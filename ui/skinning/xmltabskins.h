// Tab-control and drop-down-button skins: a background picture and button pictures chosen by the
// button's state. A control asks the skin for one sub-skin per button; the sub-skin picks the
// picture for the current state, lends it the button's caption, icon and any named texts and
// pictures, and draws it. Read from skin files like the panel skin (variants, metrics).
#pragma once

#include "ui/skinning/xmlskins.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

RT_INTERFACE(ITabControlButtonSkin, IBaseSkin, "3B3F2C3E-A2B1-4D23-87A4-1FA147B03C5C")
{
    virtual BOOL STDMETHODCALLTYPE GetButtonSize(DWORD stateWord, BOOL flag, DWORD extra,
                                                 RECT* rect) = 0;
    virtual void STDMETHODCALLTYPE GetOverlaps(int* left, int* right, int* top, int* bottom) = 0;
    virtual void STDMETHODCALLTYPE Draw(DWORD stateWord, BOOL flag, forms::TCanvas* canvas,
                                        RECT rect) = 0;
    virtual void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) = 0;
};

RT_INTERFACE(IDropDownButtonSubSkin, IBaseSkin, "325C4562-D039-465A-B1A7-8C28D2B68045")
{
    virtual BOOL STDMETHODCALLTYPE GetButtonSize(DWORD stateWord, DWORD extra, RECT* rect) = 0;
    virtual void STDMETHODCALLTYPE Draw(DWORD stateWord, forms::TCanvas* canvas, RECT rect) = 0;
    virtual void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) = 0;
};

RT_INTERFACE(ITabControlSkin, IBaseSkin, "B149501E-557A-48EF-B3BF-DDF6260DB021")
{
    virtual void STDMETHODCALLTYPE DrawDropDownButton(DWORD stateWord, forms::TCanvas* canvas,
                                                      RECT rect) = 0;
    virtual void STDMETHODCALLTYPE DrawBackground(RECT rect, forms::TCanvas* canvas) = 0;
    virtual void STDMETHODCALLTYPE CreateTabButtonSkin(LPCWSTR caption, forms::TGraphic* icon,
                                                       ITabControlButtonSkin** buttonSkin) = 0;
};

RT_INTERFACE(IDropDownButtonSkin, IBaseSkin, "083487E5-862B-43E3-9E22-3A03CD3DE72F")
{
    virtual void STDMETHODCALLTYPE DrawBackground(RECT rect, forms::TCanvas* canvas) = 0;
    virtual void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* image,
                                                    IDropDownButtonSubSkin** buttonSkin) = 0;
};

// Named pictures a sub-skin lends its picture (not owned; names compared case-sensitively).
RT_INTERFACE(ISkinExternalGraphic, IUnknown, "39CBDCA8-A9EC-4868-9461-B0702110F062")
{
    virtual void STDMETHODCALLTYPE ClearGraphics() = 0;
    virtual void STDMETHODCALLTYPE SetGraphic(LPCWSTR name, forms::TGraphic* graphic) = 0;
    virtual forms::TGraphic* STDMETHODCALLTYPE GetGraphic(LPCWSTR name) = 0;
};

// Named texts a sub-skin lends its picture; GetText hands out a BSTR the caller frees.
RT_INTERFACE(ISkinExternalText, IUnknown, "F6963A84-CDC0-4BFB-9491-DAD61152041B")
{
    virtual void STDMETHODCALLTYPE ClearTexts() = 0;
    virtual void STDMETHODCALLTYPE SetText(LPCWSTR name, LPCWSTR value) = 0;
    virtual void STDMETHODCALLTYPE GetText(LPCWSTR name, BSTR* value) = 0;
};

namespace ui {

// Button states; a set holds member n in bit n.
enum TTabButtonState : uint8_t {
    tbsDisabled, tbsEnabled, tbsDown, tbsOver, tbsSelected, tbsFocused, tbsVisible,
    tbsSeparator, tbsDropDown, tbsDropDownAndButton, tbsDropDownDown, tbsDropDownOver,
    tbsNormalButton
};
using TTabButtonStates = uint16_t;
enum TButtonState : uint8_t {
    bsDisabled, bsEnabled, bsDown, bsOver, bsFocused, bsVisible, bsDropDown,
    bsDropDownAndButton, bsDropDownDown, bsDropDownOver
};
using TButtonStates = uint16_t;

// The state word controls pass (0x10 disabled, 0x20 enabled, 0x40 down ...) and the sets.
// Word to tab set never yields tbsDisabled; set to word gives 0x10 whenever enabled is absent.
TTabButtonStates StateWordToTabButtonStates(DWORD word);
DWORD TabButtonStatesToStateWord(TTabButtonStates states);
TButtonStates StateWordToButtonStates(DWORD word);
DWORD ButtonStatesToStateWord(TButtonStates states);

// A States attribute ("[tbsEnabled,*tbsSelected,-tbsFocused]"): exact, required ("*") and
// excluded ("-") members; unknown names are ignored. names are the enumeration's member names.
struct TStateLists {
    uint16_t States = 0;
    uint16_t Required = 0;
    uint16_t Excluded = 0;
};
TStateLists ParseStateList(const std::string& text, const char* const* names, int count);

// One state picture of a button kind.
struct TXMLButtonDefinition {
    std::unique_ptr<TXMLGraphic> Picture;
    uint16_t States = 0;
    uint16_t RequiredStates = 0;
    uint16_t ExcludedStates = 0;
    int LeftOverlap = 0;
    int RightOverlap = 0;
    int TopOverlap = 0;
    int BottomOverlap = 0;
};
using TXMLButtonDefinitions = std::vector<std::unique_ptr<TXMLButtonDefinition>>;

// The definition for a state set (exact match, else the best score without a broken required or
// excluded state, else the first); word is the control's state word, exact is the set-to-word
// conversion of a definition's States. Null for an empty list.
TXMLButtonDefinition* ChooseButtonDefinition(const TXMLButtonDefinitions& definitions,
                                            uint16_t states, DWORD word,
                                            DWORD (*toWord)(uint16_t));
// The drop-down definition of a tab control for a state word: the first whose states (enabled,
// down, over, selected, focused, visible) give the word exactly, else the first sharing the
// down, over or selected bit, else the first; null for an empty list.
TXMLButtonDefinition* ChooseTabDropDownDefinition(const TXMLButtonDefinitions& definitions,
                                                  DWORD stateWord);

// The picture's changed area for a size change (false, and rect empty, without a picture).
BOOL SkinPictureChangedRect(TXMLGraphic* picture, POINT oldSize, POINT newSize, RECT* rect);
// The picture stretched into rect; nothing without a picture or canvas.
void DrawSkinPicture(TXMLGraphic* picture, forms::TCanvas* canvas, const RECT& rect);
// rect grown by the definition's overlaps (left and top out, right and bottom further).
RECT GrowByOverlaps(RECT rect, const TXMLButtonDefinition& definition);

// The first XMLGraphic child as a new picture without a handler; null without one unless
// emptyWhenAbsent.
std::unique_ptr<TXMLGraphic> ReadSkinPicture(IXMLDOMNode* element, bool emptyWhenAbsent);
// Appends the definitions named itemName inside every container named containerName (names
// ignoring case): States read against the member names, overlaps when asked, the first
// XMLGraphic as the picture (empty without one).
void ReadButtonDefinitions(IXMLDOMNode* element, const char* containerName, const char* itemName,
                           const char* const* names, int count, bool overlaps,
                           TXMLButtonDefinitions& list);

// What the tab-control and drop-down-button skins of both skin families read and answer: the
// borders, the background picture, the button definitions and the file's metrics. A family's
// skin class adds its interface; the built-in metric names start with the family's prefix
// ("MVRM_" for the toolkit's).
class TXMLButtonSkinCore {
public:
    TMVRSkinMetrics& Metrics() { return metrics_; }
    TXMLGraphic* Picture() const { return picture_.get(); }

    // The skin set's picture handler: asked for what the button pictures do not answer.
    TXMLGraphicExternalDataEvent OnExternalData;

protected:
    explicit TXMLButtonSkinCore(std::string metricPrefix) : metricPrefix_(std::move(metricPrefix))
    {
    }
    // The borders and the background picture; the file's metrics come last (ReadMetrics).
    void ReadFrame(IXMLDOMNode* element);
    void ReadMetrics(IXMLDOMNode* element) { metrics_.LoadFromXML(element); }
    // The file's metric of the name, else the built-in one (prefix and suffix, exact), else 0.
    LONG FindMetric(LPCSTR name,
                    std::initializer_list<std::pair<const char*, int32_t>> builtIn) const;
    BOOL PictureChangedRect(POINT oldSize, POINT newSize, RECT* rect) const;
    void DrawPicture(RECT rect, forms::TCanvas* canvas) const;

    int leftBorder_ = 0;
    int rightBorder_ = 0;
    int topBorder_ = 0;
    int bottomBorder_ = 0;

private:
    const std::string metricPrefix_;
    TMVRSkinMetrics metrics_;
    std::unique_ptr<TXMLGraphic> picture_;
};

// A tab-control skin's reading and answers: the tab spacing and position, the tab-button and
// drop-down definitions (States read against the family's state names) and the cached copy of
// the chosen drop-down picture.
class TXMLTabControlSkinCore : public TXMLButtonSkinCore {
public:
    // The drop-down definition for a state word (null without drop-down definitions); its
    // picture is a cached copy.
    TXMLButtonDefinition* ChooseDropDownDefinition(DWORD stateWord) const;
    TXMLGraphic* GetDropDownPicture(DWORD stateWord);

    const TXMLButtonDefinitions& TabButtonDefinitions() const { return tabButtons_; }
    const TXMLButtonDefinitions& DropDownDefinitions() const { return dropDowns_; }
    uint8_t TabPosition() const { return tabPosition_; }

protected:
    TXMLTabControlSkinCore(std::string metricPrefix, const char* const* stateNames,
                           int stateCount)
        : TXMLButtonSkinCore(std::move(metricPrefix)), stateNames_(stateNames),
          stateCount_(stateCount)
    {
    }
    void ReadTabControl(IXMLDOMNode* element);
    // EInvalidXMLGraphic "XMLTabControl skin does not have any button" without a tab button.
    void CheckTabButtons() const;
    LONG TabControlMetric(LPCSTR name) const;
    void DrawDropDown(DWORD stateWord, forms::TCanvas* canvas, RECT rect);

private:
    const char* const* stateNames_;
    int stateCount_;
    TXMLButtonDefinition* currentDropDown_ = nullptr;
    int tabSpacing_ = 0;
    uint8_t tabPosition_ = 0; // 0 top, 1 bottom, 2 left, 3 right
    TXMLButtonDefinitions tabButtons_;
    TXMLButtonDefinitions dropDowns_;
    std::unique_ptr<TXMLGraphic> dropDownPicture_;
};

// A drop-down-button skin's reading and answers: its button definitions.
class TXMLDropDownButtonSkinCore : public TXMLButtonSkinCore {
public:
    const TXMLButtonDefinitions& ButtonDefinitions() const { return buttons_; }

protected:
    TXMLDropDownButtonSkinCore(std::string metricPrefix, const char* const* stateNames,
                               int stateCount)
        : TXMLButtonSkinCore(std::move(metricPrefix)), stateNames_(stateNames),
          stateCount_(stateCount)
    {
    }
    void ReadDropDownButton(IXMLDOMNode* element);
    // EInvalidXMLGraphic "XMLDropDownButton skin does not have any button" without a button.
    void CheckButtons() const;
    LONG DropDownButtonMetric(LPCSTR name) const;

private:
    const char* const* stateNames_;
    int stateCount_;
    TXMLButtonDefinitions buttons_;
};

class TXMLTabButtonSkin;

class TXMLTabControlSkin : public TBaseXMLSkin,
                           public TXMLTabControlSkinCore,
                           public rt::TInterfacedObject<rt::ComChain<ITabControlSkin, IBaseSkin>> {
public:
    TXMLTabControlSkin();

    std::string GetXMLElementName() const override { return "TabControlSkin"; }
    void LoadFromXML(IXMLDOMNode* element) override;

    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override { return TabControlMetric(name); }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        return PictureChangedRect(oldSize, newSize, rect);
    }
    void STDMETHODCALLTYPE DrawDropDownButton(DWORD stateWord, forms::TCanvas* canvas,
                                              RECT rect) override
    {
        DrawDropDown(stateWord, canvas, rect);
    }
    void STDMETHODCALLTYPE DrawBackground(RECT rect, forms::TCanvas* canvas) override
    {
        DrawPicture(rect, canvas);
    }
    void STDMETHODCALLTYPE CreateTabButtonSkin(LPCWSTR caption, forms::TGraphic* icon,
                                               ITabControlButtonSkin** buttonSkin) override;
};

class TXMLDropDownButtonSkin
    : public TBaseXMLSkin,
      public TXMLDropDownButtonSkinCore,
      public rt::TInterfacedObject<rt::ComChain<IDropDownButtonSkin, IBaseSkin>> {
public:
    TXMLDropDownButtonSkin();

    std::string GetXMLElementName() const override { return "DropDownButtonSkin"; }
    void LoadFromXML(IXMLDOMNode* element) override;

    LONG STDMETHODCALLTYPE GetMetric(LPCSTR name) override { return DropDownButtonMetric(name); }
    BOOL STDMETHODCALLTYPE GetChangedRect(POINT oldSize, POINT newSize, RECT* rect) override
    {
        return PictureChangedRect(oldSize, newSize, rect);
    }
    void STDMETHODCALLTYPE DrawBackground(RECT rect, forms::TCanvas* canvas) override
    {
        DrawPicture(rect, canvas);
    }
    void STDMETHODCALLTYPE CreateButtonSkin(LPCWSTR caption, forms::TGraphic* image,
                                            IDropDownButtonSubSkin** buttonSkin) override;
};

// What both button sub-skins share: the cached picture of the current definition, the caption,
// the icon and the named texts and pictures lent to it. The sub-skin keeps its owner skin alive.
class TXMLButtonSubSkinBase {
public:
    TXMLButtonSubSkinBase(std::string iconName, std::string captionName)
        : iconName_(std::move(iconName)), captionName_(std::move(captionName))
    {
    }
    virtual ~TXMLButtonSubSkinBase() = default;

    TXMLButtonDefinition* CurrentDefinition() const { return current_; }
    TXMLGraphic* Picture() const { return picture_.get(); }
    const std::string& CaptionText() const { return caption_; }

protected:
    // The picture for the definition (a copy made when the definition changes); null for none.
    TXMLGraphic* PictureFor(TXMLButtonDefinition* definition);
    void Invalidate();
    void HandleExternalData(TXMLGraphic& sender, TXMLGraphicExternalData& request);
    void DoSetCaption(LPCWSTR caption);
    // Keeps the caption without touching the picture (it shows when next asked for its texts).
    void StoreCaption(LPCWSTR caption);
    void DoClearGraphics();
    void DoSetGraphic(LPCWSTR name, forms::TGraphic* graphic);
    forms::TGraphic* DoGetGraphic(LPCWSTR name) const;
    void DoClearTexts();
    void DoSetText(LPCWSTR name, LPCWSTR value);
    void DoGetText(LPCWSTR name, BSTR* value) const;
    virtual TXMLGraphicExternalDataEvent& OwnerHandler() = 0;

    forms::TGraphic* icon_ = nullptr;

private:
    TXMLButtonDefinition* current_ = nullptr;
    std::unique_ptr<TXMLGraphic> picture_;
    std::string caption_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::vector<std::pair<std::string, forms::TGraphic*>> graphics_;
    const std::string iconName_;
    const std::string captionName_;
};

// A button sub-skin object of either skin family: the base above under the family's named-picture
// and named-text interfaces and its button interface chain, with the operations both families
// answer alike. It keeps the skin that made it (TOwner) alive.
template <class TOwner, class TGraphicInterface, class TTextInterface, class TButtonChain>
class TXMLButtonSubSkin
    : public TXMLButtonSubSkinBase,
      public rt::TInterfacedObject<TGraphicInterface, TTextInterface, TButtonChain> {
public:
    LONG STDMETHODCALLTYPE GetMetric(LPCSTR) override { return 0; }
    void STDMETHODCALLTYPE ClearGraphics() override { DoClearGraphics(); }
    void STDMETHODCALLTYPE SetGraphic(LPCWSTR name, forms::TGraphic* graphic) override
    {
        DoSetGraphic(name, graphic);
    }
    forms::TGraphic* STDMETHODCALLTYPE GetGraphic(LPCWSTR name) override
    {
        return DoGetGraphic(name);
    }
    void STDMETHODCALLTYPE ClearTexts() override { DoClearTexts(); }
    void STDMETHODCALLTYPE SetText(LPCWSTR name, LPCWSTR value) override { DoSetText(name, value); }

protected:
    TXMLButtonSubSkin(TOwner* owner, std::string iconName, std::string captionName)
        : TXMLButtonSubSkinBase(std::move(iconName), std::move(captionName)), owner_(owner)
    {
    }
    TXMLGraphicExternalDataEvent& OwnerHandler() override { return owner_->OnExternalData; }
    TOwner& Owner() const { return *owner_.Get(); }

private:
    rt::ComPtr<TOwner> owner_;
};

class TXMLTabButtonSkin
    : public TXMLButtonSubSkin<TXMLTabControlSkin, ISkinExternalGraphic, ISkinExternalText,
                               rt::ComChain<ITabControlButtonSkin, IBaseSkin>> {
public:
    TXMLTabButtonSkin(TXMLTabControlSkin* owner, LPCWSTR caption, forms::TGraphic* icon);

    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE GetButtonSize(DWORD stateWord, BOOL flag, DWORD extra,
                                         RECT* rect) override;
    void STDMETHODCALLTYPE GetOverlaps(int* left, int* right, int* top, int* bottom) override;
    void STDMETHODCALLTYPE Draw(DWORD stateWord, BOOL flag, forms::TCanvas* canvas,
                                RECT rect) override;
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { DoSetCaption(caption); }
    void STDMETHODCALLTYPE GetText(LPCWSTR name, BSTR* value) override { DoGetText(name, value); }

private:
    TXMLGraphic* Choose(DWORD stateWord);
};

class TXMLDropDownButtonSubSkin
    : public TXMLButtonSubSkin<TXMLDropDownButtonSkin, ISkinExternalGraphic, ISkinExternalText,
                               rt::ComChain<IDropDownButtonSubSkin, IBaseSkin>> {
public:
    TXMLDropDownButtonSubSkin(TXMLDropDownButtonSkin* owner, LPCWSTR caption,
                              forms::TGraphic* image);

    BOOL STDMETHODCALLTYPE GetChangedRect(POINT, POINT, RECT*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE GetButtonSize(DWORD stateWord, DWORD extra, RECT* rect) override;
    void STDMETHODCALLTYPE Draw(DWORD stateWord, forms::TCanvas* canvas, RECT rect) override;
    void STDMETHODCALLTYPE SetCaption(LPCWSTR caption) override { DoSetCaption(caption); }
    void STDMETHODCALLTYPE GetText(LPCWSTR name, BSTR* value) override { DoGetText(name, value); }

private:
    TXMLGraphic* Choose(DWORD stateWord);
};

} // namespace ui
