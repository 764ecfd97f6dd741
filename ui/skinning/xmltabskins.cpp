// Tab-control and drop-down-button skins: reading, choosing a button picture for a state word,
// and the per-button sub-skins with their lent texts and pictures.
#include "ui/skinning/xmltabskins.h"

#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"
#include "ui/xmlpictures/xmlattributes.h"

#include <bit>

namespace ui {

using namespace forms;

namespace {

// Word bit of each member, in member order.
constexpr DWORD kTabBits[] = {0x10,  0x20,   0x40,   0x80,   0x100,  0x200,  0x400,
                              0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000};
constexpr DWORD kButtonBits[] = {0x10,  0x20,   0x40,   0x80,   0x200,
                                 0x400, 0x1000, 0x2000, 0x4000, 0x8000};
constexpr const char* kTabNames[] = {
    "tbsDisabled",          "tbsEnabled",      "tbsDown",         "tbsOver",
    "tbsSelected",          "tbsFocused",      "tbsVisible",      "tbsSeparator",
    "tbsDropDown",          "tbsDropDownAndButton", "tbsDropDownDown", "tbsDropDownOver",
    "tbsNormalButton"};
constexpr const char* kButtonNames[] = {
    "bsDisabled", "bsEnabled",  "bsDown",              "bsOver",           "bsFocused",
    "bsVisible",  "bsDropDown", "bsDropDownAndButton", "bsDropDownDown",   "bsDropDownOver"};

template <size_t N> uint16_t WordToSet(DWORD word, const DWORD (&bits)[N], size_t first)
{
    uint16_t set = 0;
    for (size_t i = first; i < N; ++i)
        if (word & bits[i])
            set |= uint16_t(1u << i);
    return set;
}

template <size_t N> DWORD SetToWord(uint16_t set, const DWORD (&bits)[N])
{
    DWORD word = (set & (1u << 1)) ? 0x20 : 0x10;
    for (size_t i = 2; i < N; ++i)
        if (set & (1u << i))
            word |= bits[i];
    return word;
}

std::string WideText(LPCWSTR text)
{
    return text == nullptr ? std::string() : rt::WideToAnsi(std::wstring_view(text));
}

} // namespace

BOOL SkinPictureChangedRect(TXMLGraphic* picture, POINT oldSize, POINT newSize, RECT* rect)
{
    RECT r{};
    bool changed = false;
    if (picture) {
        TRect layers{};
        changed = picture->GetLayersRect(TSize{oldSize.x, oldSize.y}, TSize{newSize.x, newSize.y},
                                         layers);
        r = layers;
    }
    if (rect != nullptr)
        *rect = r;
    return changed;
}

void DrawSkinPicture(TXMLGraphic* picture, TCanvas* canvas, const RECT& rect)
{
    if (picture && canvas)
        picture->Draw(*canvas, rect);
}

RECT GrowByOverlaps(RECT rect, const TXMLButtonDefinition& definition)
{
    rect.left -= definition.LeftOverlap;
    rect.top -= definition.TopOverlap;
    rect.right += definition.RightOverlap;
    rect.bottom += definition.BottomOverlap;
    return rect;
}

TTabButtonStates StateWordToTabButtonStates(DWORD word)
{
    return WordToSet(word, kTabBits, 1);
}

DWORD TabButtonStatesToStateWord(TTabButtonStates states)
{
    return SetToWord(states, kTabBits);
}

TButtonStates StateWordToButtonStates(DWORD word)
{
    return WordToSet(word, kButtonBits, 0);
}

DWORD ButtonStatesToStateWord(TButtonStates states)
{
    return SetToWord(states, kButtonBits);
}

TStateLists ParseStateList(const std::string& text, const char* const* names, int count)
{
    std::string list = text;
    if (!list.empty() && list.front() == '[')
        list.erase(0, 1);
    if (!list.empty() && list.back() == ']')
        list.pop_back();
    rt::TStringList items;
    items.SetCommaText(list);
    TStateLists result;
    for (int i = 0; i < items.GetCount(); ++i) {
        std::string item = items.Get(i);
        if (item.empty())
            continue;
        uint16_t* target = item[0] == '*'   ? &result.Required
                           : item[0] == '-' ? &result.Excluded
                                            : &result.States;
        std::erase_if(item, [](char c) { return c == '*' || c == '-'; });
        for (int n = 0; n < count; ++n)
            if (rt::SameText(item, names[n]))
                *target |= uint16_t(1u << n);
    }
    return result;
}

std::unique_ptr<TXMLGraphic> ReadSkinPicture(IXMLDOMNode* element, bool emptyWhenAbsent)
{
    TXMLNode node = FindXMLChild(element, "XMLGraphic");
    if (!node && !emptyWhenAbsent)
        return nullptr;
    auto picture = std::make_unique<TXMLGraphic>();
    if (node)
        picture->LoadFromXMLElement(node.Get());
    return picture;
}

void ReadButtonDefinitions(IXMLDOMNode* element, const char* containerName, const char* itemName,
                           const char* const* names, int count, bool overlaps,
                           TXMLButtonDefinitions& list)
{
    ForEachXMLChild(element, [&](IXMLDOMNode* container) {
        if (!rt::SameText(XMLNodeName(container), containerName))
            return;
        ForEachXMLChild(container, [&](IXMLDOMNode* item) {
            if (!rt::SameText(XMLNodeName(item), itemName))
                return;
            auto definition = std::make_unique<TXMLButtonDefinition>();
            std::string states;
            FindXMLAttribute("States", item, states);
            const TStateLists lists = ParseStateList(states, names, count);
            definition->States = lists.States;
            definition->RequiredStates = lists.Required;
            definition->ExcludedStates = lists.Excluded;
            if (overlaps) {
                definition->LeftOverlap = GetXMLAttributeInteger("LeftOverlap", item, 0);
                definition->RightOverlap = GetXMLAttributeInteger("RightOverlap", item, 0);
                definition->TopOverlap = GetXMLAttributeInteger("TopOverlap", item, 0);
                definition->BottomOverlap = GetXMLAttributeInteger("BottomOverlap", item, 0);
            }
            definition->Picture = ReadSkinPicture(item, true);
            list.push_back(std::move(definition));
        });
    });
}

TXMLButtonDefinition* ChooseButtonDefinition(const TXMLButtonDefinitions& definitions,
                                            uint16_t states, DWORD word,
                                            DWORD (*toWord)(uint16_t))
{
    if (definitions.empty())
        return nullptr;
    auto score = [states](const TXMLButtonDefinition& d) {
        if ((states & d.ExcludedStates) != 0 || (states & d.RequiredStates) != d.RequiredStates)
            return -1;
        if (states == d.States)
            return 100;
        return std::popcount(static_cast<unsigned>(states & d.States));
    };
    TXMLButtonDefinition* best = definitions.front().get();
    int bestScore = score(*best);
    if (bestScore != 100)
        for (size_t i = 1; i < definitions.size(); ++i) {
            const int s = score(*definitions[i]);
            if (s == 100) {
                best = definitions[i].get();
                break;
            }
            if (s != -1 && s > bestScore) {
                best = definitions[i].get();
                bestScore = s;
            }
        }
    for (const auto& d : definitions)
        if (toWord(d->States) == word)
            return d.get();
    return best;
}

TXMLButtonDefinition* ChooseTabDropDownDefinition(const TXMLButtonDefinitions& definitions,
                                                  DWORD stateWord)
{
    if (definitions.empty())
        return nullptr;
    constexpr uint16_t kUsed = (1u << tbsEnabled) | (1u << tbsDown) | (1u << tbsOver) |
                               (1u << tbsSelected) | (1u << tbsFocused) | (1u << tbsVisible);
    for (const auto& d : definitions)
        if (TabButtonStatesToStateWord(d->States & kUsed) == stateWord)
            return d.get();
    for (const auto& d : definitions)
        if (TabButtonStatesToStateWord(d->States & kUsed) & stateWord & (0x40 | 0x80 | 0x100))
            return d.get();
    return definitions.front().get();
}

// ---- the skins' shared reading ------------------------------------------------------------------

void TXMLButtonSkinCore::ReadFrame(IXMLDOMNode* element)
{
    picture_.reset();
    leftBorder_ = GetXMLAttributeInteger("LeftBorder", element, 0);
    rightBorder_ = GetXMLAttributeInteger("RightBorder", element, 0);
    topBorder_ = GetXMLAttributeInteger("TopBorder", element, 0);
    bottomBorder_ = GetXMLAttributeInteger("BottomBorder", element, 0);
    picture_ = ReadSkinPicture(element, false);
}

LONG TXMLButtonSkinCore::FindMetric(
    LPCSTR name, std::initializer_list<std::pair<const char*, int32_t>> builtIn) const
{
    const std::string text = name == nullptr ? std::string() : std::string(name);
    int32_t value = 0;
    if (metrics_.Find(text, value))
        return value;
    if (text.compare(0, metricPrefix_.size(), metricPrefix_) != 0)
        return 0;
    for (const auto& [suffix, builtInValue] : builtIn)
        if (text.compare(metricPrefix_.size(), std::string::npos, suffix) == 0)
            return builtInValue;
    return 0;
}

BOOL TXMLButtonSkinCore::PictureChangedRect(POINT oldSize, POINT newSize, RECT* rect) const
{
    return SkinPictureChangedRect(picture_.get(), oldSize, newSize, rect);
}

void TXMLButtonSkinCore::DrawPicture(RECT rect, TCanvas* canvas) const
{
    DrawSkinPicture(picture_.get(), canvas, rect);
}

void TXMLTabControlSkinCore::ReadTabControl(IXMLDOMNode* element)
{
    tabButtons_.clear();
    dropDowns_.clear();
    currentDropDown_ = nullptr;
    dropDownPicture_.reset();
    std::string position;
    FindXMLAttribute("TabPosition", element, position);
    tabPosition_ = position == "Bottom" ? 1 : position == "Left" ? 2 : position == "Right" ? 3 : 0;
    ReadFrame(element);
    tabSpacing_ = GetXMLAttributeInteger("TabSpacing", element, 0);
    ReadButtonDefinitions(element, "TabButtons", "TabButton", stateNames_, stateCount_, true,
                          tabButtons_);
    ReadButtonDefinitions(element, "DropDownButtons", "DropDownButton", stateNames_, stateCount_,
                          true, dropDowns_);
    ReadMetrics(element);
}

void TXMLTabControlSkinCore::CheckTabButtons() const
{
    // Button skins measure and paint a chosen definition: a skin without one is never handed out.
    if (tabButtons_.empty())
        throw EInvalidXMLGraphic("XMLTabControl skin does not have any button");
}

LONG TXMLTabControlSkinCore::TabControlMetric(LPCSTR name) const
{
    return FindMetric(name, {{"TABSSPACING", tabSpacing_},
                             {"TABPOSITION", tabPosition_},
                             {"TABSXBORDER", leftBorder_},
                             {"TABSYBORDER", topBorder_}});
}

TXMLButtonDefinition* TXMLTabControlSkinCore::ChooseDropDownDefinition(DWORD stateWord) const
{
    return ChooseTabDropDownDefinition(dropDowns_, stateWord);
}

TXMLGraphic* TXMLTabControlSkinCore::GetDropDownPicture(DWORD stateWord)
{
    TXMLButtonDefinition* definition = ChooseDropDownDefinition(stateWord);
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

void TXMLTabControlSkinCore::DrawDropDown(DWORD stateWord, TCanvas* canvas, RECT rect)
{
    if (TXMLGraphic* picture = GetDropDownPicture(stateWord))
        DrawSkinPicture(picture, canvas, GrowByOverlaps(rect, *currentDropDown_));
}

void TXMLDropDownButtonSkinCore::ReadDropDownButton(IXMLDOMNode* element)
{
    buttons_.clear();
    ReadFrame(element);
    ReadButtonDefinitions(element, "Buttons", "Button", stateNames_, stateCount_, false,
                          buttons_);
    ReadMetrics(element);
}

void TXMLDropDownButtonSkinCore::CheckButtons() const
{
    if (buttons_.empty())
        throw EInvalidXMLGraphic("XMLDropDownButton skin does not have any button");
}

LONG TXMLDropDownButtonSkinCore::DropDownButtonMetric(LPCSTR name) const
{
    return FindMetric(name, {{"DROPDOWNBUTTONXBORDER", leftBorder_},
                             {"DROPDOWNBUTTONYBORDER", topBorder_}});
}

// ---- the toolkit's tab-control and drop-down-button skins ---------------------------------------

TXMLTabControlSkin::TXMLTabControlSkin()
    : TXMLTabControlSkinCore("MVRM_", kTabNames, static_cast<int>(std::size(kTabNames)))
{
}

void TXMLTabControlSkin::LoadFromXML(IXMLDOMNode* element)
{
    ReadTabControl(element);
    CheckTabButtons();
}

void STDMETHODCALLTYPE TXMLTabControlSkin::CreateTabButtonSkin(LPCWSTR caption, TGraphic* icon,
                                                               ITabControlButtonSkin** buttonSkin)
{
    if (buttonSkin != nullptr)
        *buttonSkin = new TXMLTabButtonSkin(this, caption, icon);
}

TXMLDropDownButtonSkin::TXMLDropDownButtonSkin()
    : TXMLDropDownButtonSkinCore("MVRM_", kButtonNames, static_cast<int>(std::size(kButtonNames)))
{
}

void TXMLDropDownButtonSkin::LoadFromXML(IXMLDOMNode* element)
{
    ReadDropDownButton(element);
    CheckButtons();
}

void STDMETHODCALLTYPE TXMLDropDownButtonSkin::CreateButtonSkin(LPCWSTR caption, TGraphic* image,
                                                                IDropDownButtonSubSkin** buttonSkin)
{
    if (buttonSkin != nullptr)
        *buttonSkin = new TXMLDropDownButtonSubSkin(this, caption, image);
}

// ---- sub-skins ---------------------------------------------------------------------------------

TXMLGraphic* TXMLButtonSubSkinBase::PictureFor(TXMLButtonDefinition* definition)
{
    if (definition == nullptr)
        return nullptr;
    if (definition != current_ || !picture_) {
        auto copy = std::make_unique<TXMLGraphic>();
        copy->Assign(definition->Picture.get());
        copy->OnExternalData = [this](TXMLGraphic& sender, TXMLGraphicExternalData& request) {
            HandleExternalData(sender, request);
        };
        copy->InvalidateLayers();
        picture_ = std::move(copy);
        current_ = definition;
    }
    return picture_.get();
}

void TXMLButtonSubSkinBase::Invalidate()
{
    if (picture_)
        picture_->InvalidateLayers();
}

void TXMLButtonSubSkinBase::HandleExternalData(TXMLGraphic& sender,
                                               TXMLGraphicExternalData& request)
{
    if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request)) {
        if (rt::SameText(image->Name, iconName_) && icon_ != nullptr && !icon_->Empty()) {
            image->SetGraphic(icon_, false);
            return;
        }
        for (const auto& [name, graphic] : graphics_)
            if (name == image->Name) {
                image->SetGraphic(graphic, false);
                break;
            }
        return; // answered either way
    }
    if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request)) {
        if (text->Name == captionName_) {
            text->Text = caption_;
            return;
        }
        for (const auto& [name, value] : texts_)
            if (name == text->Name) {
                text->Text = value;
                return;
            }
    }
    if (TXMLGraphicExternalDataEvent& owner = OwnerHandler())
        owner(sender, request);
}

void TXMLButtonSubSkinBase::StoreCaption(LPCWSTR caption)
{
    caption_ = WideText(caption);
}

void TXMLButtonSubSkinBase::DoSetCaption(LPCWSTR caption)
{
    StoreCaption(caption);
    // A text layer keeps the caption it fetched until its layers are invalidated.
    Invalidate();
}

void TXMLButtonSubSkinBase::DoClearGraphics()
{
    graphics_.clear();
    Invalidate();
}

void TXMLButtonSubSkinBase::DoSetGraphic(LPCWSTR name, TGraphic* graphic)
{
    const std::string key = WideText(name);
    std::erase_if(graphics_, [&](const auto& entry) { return entry.first == key; });
    graphics_.emplace_back(key, graphic);
    Invalidate();
}

TGraphic* TXMLButtonSubSkinBase::DoGetGraphic(LPCWSTR name) const
{
    const std::string key = WideText(name);
    for (const auto& [entry, graphic] : graphics_)
        if (entry == key)
            return graphic;
    return nullptr;
}

void TXMLButtonSubSkinBase::DoClearTexts()
{
    texts_.clear();
    Invalidate();
}

void TXMLButtonSubSkinBase::DoSetText(LPCWSTR name, LPCWSTR value)
{
    const std::string key = WideText(name);
    std::erase_if(texts_, [&](const auto& entry) { return entry.first == key; });
    texts_.emplace_back(key, WideText(value));
    Invalidate();
}

void TXMLButtonSubSkinBase::DoGetText(LPCWSTR name, BSTR* value) const
{
    if (value == nullptr)
        return;
    const std::string key = WideText(name);
    std::string found;
    for (const auto& [entry, text] : texts_)
        if (entry == key) {
            found = text;
            break;
        }
    *value = SysAllocString(rt::AnsiToWide(found).c_str());
}

TXMLTabButtonSkin::TXMLTabButtonSkin(TXMLTabControlSkin* owner, LPCWSTR caption, TGraphic* icon)
    : TXMLButtonSubSkin(owner, "TabButtonIcon", "TabCaption")
{
    icon_ = icon;
    DoSetCaption(caption);
}

TXMLGraphic* TXMLTabButtonSkin::Choose(DWORD stateWord)
{
    return PictureFor(ChooseButtonDefinition(Owner().TabButtonDefinitions(),
                                             StateWordToTabButtonStates(stateWord), stateWord,
                                             &TabButtonStatesToStateWord));
}

BOOL STDMETHODCALLTYPE TXMLTabButtonSkin::GetButtonSize(DWORD stateWord, BOOL, DWORD, RECT* rect)
{
    RECT r{};
    // A skin without tab buttons (nothing loaded) measures 0.
    if (TXMLGraphic* picture = Choose(stateWord)) {
        const TXMLButtonDefinition& d = *CurrentDefinition();
        r.right = picture->Width() - d.LeftOverlap - d.RightOverlap;
        r.bottom = picture->Height() - d.TopOverlap - d.BottomOverlap;
    }
    if (rect != nullptr)
        *rect = r;
    return TRUE;
}

void STDMETHODCALLTYPE TXMLTabButtonSkin::GetOverlaps(int* left, int* right, int* top,
                                                      int* bottom)
{
    const TXMLButtonDefinition* d = CurrentDefinition();
    if (left != nullptr)
        *left = d ? d->LeftOverlap : 0;
    if (right != nullptr)
        *right = d ? d->RightOverlap : 0;
    if (top != nullptr)
        *top = d ? d->TopOverlap : 0;
    if (bottom != nullptr)
        *bottom = d ? d->BottomOverlap : 0;
}

void STDMETHODCALLTYPE TXMLTabButtonSkin::Draw(DWORD stateWord, BOOL, TCanvas* canvas, RECT rect)
{
    if (TXMLGraphic* picture = Choose(stateWord))
        DrawSkinPicture(picture, canvas, GrowByOverlaps(rect, *CurrentDefinition()));
}

TXMLDropDownButtonSubSkin::TXMLDropDownButtonSubSkin(TXMLDropDownButtonSkin* owner,
                                                     LPCWSTR caption, TGraphic* image)
    : TXMLButtonSubSkin(owner, "Image", "Caption")
{
    icon_ = image;
    DoSetCaption(caption);
}

TXMLGraphic* TXMLDropDownButtonSubSkin::Choose(DWORD stateWord)
{
    return PictureFor(ChooseButtonDefinition(Owner().ButtonDefinitions(),
                                             StateWordToButtonStates(stateWord), stateWord,
                                             &ButtonStatesToStateWord));
}

BOOL STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::GetButtonSize(DWORD stateWord, DWORD,
                                                                RECT* rect)
{
    RECT r{};
    if (TXMLGraphic* picture = Choose(stateWord)) {
        r.right = picture->Width();
        r.bottom = picture->Height();
    }
    if (rect != nullptr)
        *rect = r;
    return TRUE;
}

void STDMETHODCALLTYPE TXMLDropDownButtonSubSkin::Draw(DWORD stateWord, TCanvas* canvas,
                                                       RECT rect)
{
    if (TXMLGraphic* picture = Choose(stateWord))
        DrawSkinPicture(picture, canvas, rect);
}

} // namespace ui
