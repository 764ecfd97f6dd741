// Tab-control and drop-down-button skins: state words and sets, state lists, which definition a
// state word chooses, reading (tab position, metrics, missing buttons) and the button sub-skins
// (overlaps, sizes, lent captions, texts and pictures).
#include "ui/skinning/xmltabskins.h"

#include "forms/drawing/bitmap.h"
#include "runtime/streams/streams.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

#include <random>

namespace xmltabskins_test {

using namespace forms;
using namespace ui;

namespace {

template <typename T> rt::ComPtr<T> Load(const std::string& text)
{
    rt::ComPtr<T> skin;
    skin.Attach(new T);
    rt::TStringStream stream(text);
    LoadSkinFromStream(*skin.Get(), stream);
    return skin;
}

// A picture of a plain rectangle w x h in a colour.
std::string Picture(int w, int h, const char* color)
{
    return "<XMLGraphic Width=\"" + std::to_string(w) + "\" Height=\"" + std::to_string(h) +
           "\"><Rectangle BgColor=\"" + color + "\"/></XMLGraphic>";
}

TEST(TabSkinStates, WordsAndSetsConvertByTheTable)
{
    // Word to set: 0x10 never gives tbsDisabled, but gives bsDisabled.
    EXPECT_EQ(StateWordToTabButtonStates(0x10), 0);
    EXPECT_EQ(StateWordToButtonStates(0x10), 1u << bsDisabled);
    EXPECT_EQ(StateWordToTabButtonStates(0x20 | 0x100 | 0x10000),
              (1u << tbsEnabled) | (1u << tbsSelected) | (1u << tbsNormalButton));
    // 0x100 (selected) and 0x800 (separator) have no button state.
    EXPECT_EQ(StateWordToButtonStates(0x20 | 0x100 | 0x800 | 0x200 | 0x8000),
              (1u << bsEnabled) | (1u << bsFocused) | (1u << bsDropDownOver));
    // Set to word: 0x10 unless enabled; the disabled member adds nothing more.
    EXPECT_EQ(TabButtonStatesToStateWord(0), 0x10u);
    EXPECT_EQ(TabButtonStatesToStateWord((1u << tbsDisabled) | (1u << tbsOver)), 0x10u | 0x80u);
    EXPECT_EQ(TabButtonStatesToStateWord((1u << tbsEnabled) | (1u << tbsDropDownDown)),
              0x20u | 0x4000u);
    EXPECT_EQ(ButtonStatesToStateWord((1u << bsEnabled) | (1u << bsVisible) | (1u << bsDropDown)),
              0x20u | 0x400u | 0x1000u);
}

TEST(TabSkinStates, StateListsReadExactRequiredAndExcluded)
{
    static const char* const names[] = {"tbsDisabled", "tbsEnabled", "tbsDown", "tbsOver",
                                        "tbsSelected", "tbsFocused"};
    const TStateLists lists =
        ParseStateList("[tbsEnabled, TBSOVER,*tbsSelected,-tbsFocused,bogus,*,-]", names, 6);
    EXPECT_EQ(lists.States, (1u << 1) | (1u << 3));
    EXPECT_EQ(lists.Required, 1u << 4);
    EXPECT_EQ(lists.Excluded, 1u << 5);
}

// Definitions A (tbsEnabled), B (tbsEnabled, tbsOver), C (tbsEnabled, -tbsSelected); each a
// picture of its own width, so the chosen one shows in GetButtonSize.
const std::string kThreeButtons = "<XML><TabControlSkin><TabButtons>"
                                  "<TabButton States=\"tbsEnabled\">" +
                                  Picture(10, 5, "#FF0000") +
                                  "</TabButton>"
                                  "<TabButton States=\"tbsEnabled,tbsOver\">" +
                                  Picture(20, 5, "#00FF00") +
                                  "</TabButton>"
                                  "<TabButton States=\"tbsEnabled,tbsDown,-tbsSelected\">" +
                                  Picture(30, 5, "#0000FF") +
                                  "</TabButton>"
                                  "<TabButton States=\"tbsDisabled\">" +
                                  Picture(40, 5, "#000000") +
                                  "</TabButton></TabButtons></TabControlSkin></XML>";

TEST(TabSkinChoice, DefinitionChosenForAStateWord)
{
    auto skin = Load<TXMLTabControlSkin>(kThreeButtons);
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateTabButtonSkin(L"Tab", nullptr, button.GetAddressOf());
    const struct {
        DWORD word;
        int width;
    } cases[] = {
        {0x20 | 0x80, 20},         // exact: B
        {0x20 | 0x40, 30},         // C holds exactly these states
        {0x20 | 0x40 | 0x100, 10}, // C excludes selected; A and B score 1, the first is kept
        {0x10, 40},                // the disabled-only definition matches 0x10 as a word
        {0x20 | 0x200 | 0x400, 10},
    };
    for (const auto& c : cases) {
        RECT size{};
        EXPECT_TRUE(button->GetButtonSize(c.word, FALSE, 0, &size));
        EXPECT_EQ(size.right, c.width) << std::hex << c.word;
    }
}

TEST(TabSkinChoice, ExcludingFirstDefinitionWinsOnlyWhenAllOthersFail)
{
    const std::string text = "<XML><TabControlSkin><TabButtons>"
                             "<TabButton States=\"tbsEnabled,-tbsSelected\">" +
                             Picture(10, 5, "#FF0000") +
                             "</TabButton><TabButton States=\"tbsOver,*tbsDown\">" +
                             Picture(20, 5, "#00FF00") +
                             "</TabButton></TabButtons></TabControlSkin></XML>";
    auto skin = Load<TXMLTabControlSkin>(text);
    const TTabButtonStates selected = StateWordToTabButtonStates(0x20 | 0x100);
    EXPECT_EQ(ChooseButtonDefinition(skin->TabButtonDefinitions(), selected, 0x20 | 0x100,
                                     &TabButtonStatesToStateWord),
              skin->TabButtonDefinitions()[0].get());
    const TTabButtonStates down = StateWordToTabButtonStates(0x40 | 0x100 | 0x20);
    EXPECT_EQ(ChooseButtonDefinition(skin->TabButtonDefinitions(), down, 0x40 | 0x100 | 0x20,
                                     &TabButtonStatesToStateWord),
              skin->TabButtonDefinitions()[1].get());
}

TEST(TabSkinReading, TabPositionMetricsAndMissingButtons)
{
    const struct {
        const char* position;
        LONG value;
    } positions[] = {{"Right", 3}, {"right", 0}, {"Left", 2}, {"Bottom", 1}, {"Top", 0}};
    for (const auto& p : positions) {
        auto skin = Load<TXMLTabControlSkin>(
            std::string("<XML><TabControlSkin TabPosition=\"") + p.position +
            "\" TabSpacing=\"4\" LeftBorder=\"2\" TopBorder=\"3\"><TabButtons><TabButton/>"
            "</TabButtons></TabControlSkin></XML>");
        EXPECT_EQ(skin->GetMetric("MVRM_TABPOSITION"), p.value) << p.position;
        EXPECT_EQ(skin->GetMetric("MVRM_TABSSPACING"), 4);
        EXPECT_EQ(skin->GetMetric("MVRM_TABSXBORDER"), 2);
        EXPECT_EQ(skin->GetMetric("MVRM_TABSYBORDER"), 3);
        EXPECT_EQ(skin->GetMetric("mvrm_tabsspacing"), 0); // built-in names are case-sensitive
    }
    // A Metric overrides the built-in name here (unlike panel skins).
    auto overridden = Load<TXMLTabControlSkin>(
        "<XML><TabControlSkin TabSpacing=\"4\"><Metric Name=\"MVRM_TABSSPACING\" Value=\"9\"/>"
        "<TabButtons><TabButton/></TabButtons></TabControlSkin></XML>");
    EXPECT_EQ(overridden->GetMetric("MVRM_TABSSPACING"), 9);

    EXPECT_THROW(Load<TXMLTabControlSkin>("<XML><TabControlSkin/></XML>"), EInvalidXMLGraphic);
    EXPECT_THROW(Load<TXMLDropDownButtonSkin>(
                     "<XML><DropDownButtonSkin><Buttons/></DropDownButtonSkin></XML>"),
                 EInvalidXMLGraphic);
    auto dropDown = Load<TXMLDropDownButtonSkin>(
        "<XML><DropDownButtonSkin LeftBorder=\"5\" TopBorder=\"6\"><Buttons><Button/><Button/>"
        "</Buttons><Buttons><Button/></Buttons></DropDownButtonSkin></XML>");
    EXPECT_EQ(dropDown->ButtonDefinitions().size(), 3u);
    EXPECT_EQ(dropDown->GetMetric("MVRM_DROPDOWNBUTTONXBORDER"), 5);
    EXPECT_EQ(dropDown->GetMetric("MVRM_DROPDOWNBUTTONYBORDER"), 6);
}

TEST(TabSkinButtons, OverlapsSizesAndDrawing)
{
    const std::string text = "<XML><TabControlSkin><TabButtons>"
                             "<TabButton States=\"tbsEnabled\" LeftOverlap=\"2\" RightOverlap=\"3\""
                             " TopOverlap=\"1\" BottomOverlap=\"4\">" +
                             Picture(30, 20, "#FF0000") +
                             "</TabButton></TabButtons><DropDownButtons>"
                             "<DropDownButton States=\"tbsEnabled\" LeftOverlap=\"1\">" +
                             Picture(8, 8, "#00FF00") +
                             "</DropDownButton><DropDownButton States=\"tbsEnabled,tbsOver\">" +
                             Picture(8, 8, "#0000FF") +
                             "</DropDownButton></DropDownButtons></TabControlSkin></XML>";
    auto skin = Load<TXMLTabControlSkin>(text);
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateTabButtonSkin(L"Tab", nullptr, button.GetAddressOf());
    int l = -1, r = -1, t = -1, b = -1;
    button->GetOverlaps(&l, &r, &t, &b);
    EXPECT_EQ(l + r + t + b, 0); // nothing chosen yet
    RECT size{};
    button->GetButtonSize(0x20, FALSE, 0, &size);
    EXPECT_EQ(size.right, 30 - 2 - 3);
    EXPECT_EQ(size.bottom, 20 - 1 - 4);
    button->GetOverlaps(&l, &r, &t, &b);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(b, 4);

    TSurface surface(60, 40);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    button->Draw(0x20, FALSE, &canvas, RECT{10, 10, 35, 25});
    EXPECT_EQ(surface.At(8, 9), TColor(0x0000FF));    // widened left and up
    EXPECT_EQ(surface.At(37, 28), TColor(0x0000FF));  // and right and down
    EXPECT_EQ(surface.At(7, 20), TColor(0xFFFFFF));

    // Drop-down buttons: exact word first, else a shared over bit.
    EXPECT_EQ(skin->ChooseDropDownDefinition(0x20), skin->DropDownDefinitions()[0].get());
    EXPECT_EQ(skin->ChooseDropDownDefinition(0x20 | 0x80 | 0x200),
              skin->DropDownDefinitions()[1].get());
    skin->DrawDropDownButton(0x20, &canvas, RECT{45, 10, 53, 18});
    EXPECT_EQ(surface.At(44, 12), TColor(0x00FF00));
    canvas.SetHandle(nullptr);
}

// Loaded pictures with a text asked by name and an image asked by name.
const std::string kTextButton =
    "<XML><TabControlSkin><TabButtons><TabButton States=\"tbsEnabled\">"
    "<XMLGraphic Width=\"10\" Height=\"10\"><Text Name=\"TabCaption\"/><Text Name=\"Other\"/>"
    "<Text Name=\"Unknown\"/><Image Name=\"TabButtonIcon\"/><Image Name=\"Extra\"/>"
    "</XMLGraphic></TabButton></TabButtons></TabControlSkin></XML>";

TEST(TabSkinButtons, LentCaptionTextsAndPictures)
{
    auto skin = Load<TXMLTabControlSkin>(kTextButton);
    std::vector<std::string> toOwner;
    skin->OnExternalData = [&](TXMLGraphic&, TXMLGraphicExternalData& request) {
        if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request))
            toOwner.push_back(text->Name);
        if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request))
            toOwner.push_back(image->Name);
    };
    TBitmap icon;
    icon.SetSize(4, 4);
    TBitmap extra;
    extra.SetSize(6, 6);
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateTabButtonSkin(L"First", &icon, button.GetAddressOf());
    rt::ComPtr<ISkinExternalText> texts;
    rt::ComPtr<ISkinExternalGraphic> graphics;
    ASSERT_TRUE(rt::Supports(button.Get(), texts));
    ASSERT_TRUE(rt::Supports(button.Get(), graphics));
    texts->SetText(L"Other", L"other text");
    graphics->SetGraphic(L"Extra", &extra);
    EXPECT_EQ(graphics->GetGraphic(L"Extra"), &extra);
    EXPECT_EQ(graphics->GetGraphic(L"extra"), nullptr); // names are case-sensitive
    BSTR value = nullptr;
    texts->GetText(L"Other", &value);
    EXPECT_STREQ(value, L"other text");
    SysFreeString(value);

    RECT size{};
    button->GetButtonSize(0x20, FALSE, 0, &size);
    auto* sub = static_cast<TXMLTabButtonSkin*>(button.Get());
    TXMLGraphic* picture = sub->Picture();
    ASSERT_NE(picture, nullptr);
    auto text = [&](int index) {
        return static_cast<TXMLGraphicText&>(picture->Layers().Items(index)).GetText();
    };
    auto image = [&](int index) {
        return static_cast<TXMLGraphicImage&>(picture->Layers().Items(index)).LoadImage();
    };
    EXPECT_EQ(text(0), "First");
    EXPECT_EQ(text(1), "other text");
    EXPECT_EQ(text(2), "Unknown");
    EXPECT_NE(image(3), nullptr);
    EXPECT_NE(image(4), nullptr);
    // Only the text nobody lent reached the owner skin's handler; images never do.
    EXPECT_EQ(toOwner, std::vector<std::string>{"Unknown"});

    // A new caption is fetched again (the picture had taken the old one).
    button->SetCaption(L"Second");
    EXPECT_EQ(text(0), "Second");
}

TEST(TabSkinButtons, SkinWithoutDefinitionsMeasuresZeroAndDrawsNothing)
{
    // A document that loads nothing leaves the skin without any definition.
    auto skin = Load<TXMLTabControlSkin>("<?xml version=\"1.0\"?><XML><TabControlSkin/></XML>");
    EXPECT_TRUE(skin->TabButtonDefinitions().empty());
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateTabButtonSkin(L"Tab", nullptr, button.GetAddressOf());
    RECT size{1, 1, 1, 1};
    EXPECT_TRUE(button->GetButtonSize(0x20, FALSE, 0, &size));
    EXPECT_EQ(size.right - size.left + size.bottom - size.top, 0);
    TSurface surface(20, 20);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    button->Draw(0x20, FALSE, &canvas, RECT{0, 0, 20, 20});
    skin->DrawDropDownButton(0x20, &canvas, RECT{0, 0, 20, 20});
    canvas.SetHandle(nullptr);
    EXPECT_EQ(surface.At(10, 10), TColor(0xFFFFFF));
}

TEST(TabSkinButtons, SubSkinKeepsItsOwnerAlive)
{
    rt::ComPtr<IDropDownButtonSubSkin> button;
    {
        auto skin = Load<TXMLDropDownButtonSkin>(
            "<XML><DropDownButtonSkin><Buttons><Button States=\"bsEnabled\">" +
            Picture(12, 7, "#FF0000") + "</Button></Buttons></DropDownButtonSkin></XML>");
        skin->CreateButtonSkin(L"Web", nullptr, button.GetAddressOf());
        EXPECT_EQ(skin->RefCount(), 2u);
    }
    // The skin is gone from the caller's hands; the sub-skin still measures its picture.
    RECT size{};
    button->GetButtonSize(0x20, 0, &size);
    EXPECT_EQ(size.right, 12);
    EXPECT_EQ(size.bottom, 7);
}

TEST(TabSkinReading, RandomMutationsLoadOrRaiseTheFormatError)
{
    const char* const fragments[] = {"<TabButton/>", "</TabButtons>", " States=\"[*tbsOver,-\"",
                                     " LeftOverlap=\"99999999999\"", "<XMLGraphic/>", "\"",
                                     "<", ">", "<DropDownButtons><DropDownButton/>",
                                     " TabPosition=\"Left\""};
    std::mt19937 random(20261214);
    for (int round = 0; round < 200; ++round) {
        std::string text = kThreeButtons;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 12); break;
            default: text.insert(at, fragments[random() % std::size(fragments)]); break;
            }
        }
        try {
            auto skin = Load<TXMLTabControlSkin>(text);
            rt::ComPtr<ITabControlButtonSkin> button;
            skin->CreateTabButtonSkin(L"Tab", nullptr, button.GetAddressOf());
            TSurface surface(30, 30);
            TCanvas canvas;
            canvas.SetHandle(surface.DC());
            const DWORD word = DWORD(random() % 0x20000);
            RECT size{};
            button->GetButtonSize(word, FALSE, 0, &size);
            button->Draw(word, FALSE, &canvas, RECT{0, 0, 30, 30});
            skin->DrawDropDownButton(word, &canvas, RECT{0, 0, 10, 10});
            canvas.SetHandle(nullptr);
        } catch (const EInvalidXMLGraphic&) {
        }
    }
}

} // namespace

}  // namespace xmltabskins_test
