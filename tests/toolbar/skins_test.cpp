// The toolbar's skins: state flags, which tab or drop-down picture the flags choose, overlaps,
// the variant by colour depth, metric names, what the pictures are lent, and loads that give no
// usable skin.
#include "toolbar/lib/skinning/toolbarskins.h"
#include "toolbar/lib/skinning/toolbarxmlskins.h"
#include "toolbar/lib/skinning/toolbarxmltabskins.h"

#include "forms/drawing/bitmap.h"
#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "tests/ui/uitest.h"
#include "ui/bitmaps/colorlibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skins_test {

using namespace forms;
using namespace toolbarlib;

namespace {

// The toolkit's skins of the same names are in the global namespace.
using toolbarlib::IDropDownButtonSubSkin;
using toolbarlib::ISkinExternalGraphic;
using toolbarlib::ISkinExternalText;
using toolbarlib::ITabControlButtonSkin;

template <typename T> rt::ComPtr<T> Load(const std::string& text)
{
    rt::ComPtr<T> skin;
    skin.Attach(new T);
    rt::TStringStream stream(text);
    skin->LoadFromStream(stream);
    return skin;
}

// A picture of a plain rectangle w x h in a colour.
std::string Picture(int w, int h, const char* color = "#FF0000")
{
    return "<XMLGraphic Width=\"" + std::to_string(w) + "\" Height=\"" + std::to_string(h) +
           "\"><Rectangle BgColor=\"" + color + "\"/></XMLGraphic>";
}

// A tab-control skin whose tab buttons carry these States lists, in this order.
std::string TabSkin(const std::vector<std::string>& states, const std::string& rest = {})
{
    std::string text = "<XML><TabControlSkin><TabButtons>";
    for (const std::string& s : states)
        text += "<TabButton States=\"" + s + "\">" + Picture(10, 10) + "</TabButton>";
    return text + "</TabButtons>" + rest + "</TabControlSkin></XML>";
}

int IndexOf(const ui::TXMLButtonDefinitions& list, const ui::TXMLButtonDefinition* definition)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == definition)
            return static_cast<int>(i);
    return -1;
}

TEST(ToolbarSkinStates, FlagsAndStatesConvertByTheTable)
{
    // Every flag becomes its state, $0010 included.
    EXPECT_EQ(FlagsToTabButtonStates(0x0410), (1u << tbsDisabled) | (1u << tbsVisible));
    EXPECT_EQ(FlagsToTabButtonStates(0x1920), (1u << tbsEnabled) | (1u << tbsSelected) |
                                                  (1u << tbsSeparator) | (1u << tbsDropDown));
    // Selected and separator have no button state; the drop-down flags do.
    EXPECT_EQ(FlagsToButtonStates(0x0110 | 0x0800 | 0xE000),
              (1u << bsDisabled) | (1u << bsDropDownAndButton) | (1u << bsDropDownDown) |
                  (1u << bsDropDownOver));
    // States to flags: $0020 with enabled, $0010 without; the disabled state adds nothing.
    EXPECT_EQ(TabButtonStatesToFlags(0), 0x0010);
    EXPECT_EQ(TabButtonStatesToFlags((1u << tbsDisabled) | (1u << tbsVisible)), 0x0410);
    EXPECT_EQ(TabButtonStatesToFlags((1u << tbsEnabled) | (1u << tbsDropDown)), 0x1020);
    EXPECT_EQ(ButtonStatesToFlags((1u << bsEnabled) | (1u << bsFocused) | (1u << bsDropDownOver)),
              0x8220);
}

TEST(ToolbarTabSkin, FlagsChooseADefinitionByScore)
{
    const std::string scored =
        TabSkin({"[tbsEnabled,tbsSelected,-tbsDown]", "[*tbsEnabled,tbsOver]",
                 "[tbsDisabled,tbsVisible]", "[tbsEnabled,tbsVisible,tbsFocused]"});
    // {tbsVisible} converts to $0410 like {tbsDisabled, tbsVisible}: listed first, it wins over
    // the exact score.
    const std::string override =
        TabSkin({"[*tbsFocused]", "[tbsVisible,-tbsDown]", "[tbsDisabled,tbsVisible]"});
    const std::string noneFits = TabSkin({"[*tbsFocused]", "[-tbsDown]", "[tbsOver,-tbsDown]"});
    struct Case {
        const std::string* skin;
        WORD flags;
        int expected;
    };
    const Case cases[] = {
        {&scored, 0x0120, 0},   // equal to the plain set: 100
        {&scored, 0x0520, 0},   // 2 (first of the highest) against 0, 1 and 2
        {&scored, 0x0160, 3},   // the first is excluded by down: -1
        {&scored, 0x0410, 2},   // a disabled tab: {disabled, visible} scores 100
        {&scored, 0x0810, 2},   // the second requires enabled: -1; the third shares one
        {&override, 0x0410, 1}, // the exact flags beat the score of 100
        {&noneFits, 0x0040, 0}, // every definition -1: the first
    };
    for (const Case& c : cases) {
        auto skin = Load<TXMLTabControlSkin>(*c.skin);
        rt::ComPtr<ITabControlButtonSkin> button;
        skin->CreateButtonSkin(L"Tab", nullptr, button.GetAddressOf());
        auto* tab = static_cast<TXMLTabButtonSkin*>(button.Get());
        EXPECT_EQ(IndexOf(skin->TabButtonDefinitions(), tab->ChooseDefinition(c.flags)), c.expected)
            << std::hex << c.flags;
    }
}

TEST(ToolbarTabSkin, DropDownPictureChoice)
{
    auto skin = Load<TXMLTabControlSkin>(
        TabSkin({"[tbsEnabled]"}, "<DropDownButtons>"
                                  "<DropDownButton States=\"[tbsEnabled,tbsOver]\">" +
                                      Picture(11, 5) +
                                      "</DropDownButton>"
                                      "<DropDownButton States=\"[tbsEnabled,tbsSelected]\">" +
                                      Picture(12, 5) +
                                      "</DropDownButton>"
                                      "<DropDownButton States=\"[tbsEnabled]\">" +
                                      Picture(13, 5) + "</DropDownButton></DropDownButtons>"));
    struct Case {
        WORD flags;
        int width; // of the chosen definition's picture
    };
    const Case cases[] = {
        {0x0020, 13}, // exact
        {0x00A0, 11}, // exact
        {0x0320, 12}, // no exact one: the first sharing selected
        {0x00E0, 11}, // the first sharing down, selected or over
        {0x0010, 11}, // nothing shared: the first
    };
    for (const Case& c : cases) {
        TXMLGraphic* picture = skin->GetDropDownPicture(c.flags);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), c.width) << std::hex << c.flags;
        EXPECT_FALSE(picture->OnExternalData) << "the copy gets no handler";
    }

    // Without drop-down definitions nothing is chosen and nothing painted.
    auto plain = Load<TXMLTabControlSkin>(TabSkin({"[tbsEnabled]"}));
    EXPECT_EQ(plain->GetDropDownPicture(0x0020), nullptr);
    TSurface surface(20, 20);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    plain->PaintDropDownButton(0x0020, &canvas, RECT{0, 0, 20, 20});
    canvas.SetHandle(nullptr);
    EXPECT_EQ(surface.At(10, 10), clWhite);
}

TEST(ToolbarTabSkin, OverlapsShrinkTheButtonAndGrowThePaintedPicture)
{
    auto skin = Load<TXMLTabControlSkin>(
        "<XML><TabControlSkin><TabButtons><TabButton States=\"tbsEnabled\" LeftOverlap=\"2\" "
        "RightOverlap=\"3\" TopOverlap=\"1\" BottomOverlap=\"4\">" +
        Picture(30, 20, "#0000FF") + "</TabButton></TabButtons></TabControlSkin></XML>");
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateButtonSkin(L"", nullptr, button.GetAddressOf());
    RECT rect{-1, -1, -1, -1};
    EXPECT_TRUE(button->GetButtonRect(0x0020, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 25);
    EXPECT_EQ(rect.bottom, 15);

    TSurface surface(60, 50);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    button->Paint(0x0020, RECT{10, 10, 35, 25}, &canvas);
    canvas.SetHandle(nullptr);
    // Drawn into (8, 9) - (38, 29).
    EXPECT_EQ(surface.At(8, 9), clBlue);
    EXPECT_EQ(surface.At(37, 28), clBlue);
    EXPECT_EQ(surface.At(7, 9), clWhite);
    EXPECT_EQ(surface.At(8, 8), clWhite);
    EXPECT_EQ(surface.At(38, 28), clWhite);
    EXPECT_EQ(surface.At(37, 29), clWhite);
}

TEST(ToolbarTabSkin, PictureCopiedOnlyWhenTheChosenDefinitionChanges)
{
    auto skin = Load<TXMLTabControlSkin>(TabSkin({"[tbsEnabled]", "[tbsEnabled,tbsOver]"}));
    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateButtonSkin(L"", nullptr, button.GetAddressOf());
    auto* tab = static_cast<TXMLTabButtonSkin*>(button.Get());
    RECT rect;
    button->GetButtonRect(0x0020, &rect);
    TXMLGraphic* first = tab->Picture();
    ASSERT_NE(first, nullptr);
    button->GetButtonRect(0x0020, &rect);
    EXPECT_EQ(tab->Picture(), first);
    EXPECT_EQ(tab->CurrentDefinition(), skin->TabButtonDefinitions()[0].get());
    button->GetButtonRect(0x00A0, &rect);
    EXPECT_EQ(tab->CurrentDefinition(), skin->TabButtonDefinitions()[1].get());
    EXPECT_TRUE(tab->Picture()->OnExternalData) << "the copy asks the button skin";
}

TEST(ToolbarSkins, VariantByScreenColourDepth)
{
    struct Case {
        std::vector<const char*> depths; // "" for no ColorDepth attribute
        int screen;                      // bits per pixel
        int expected;                    // the BorderWidth of the chosen variant (its index + 1)
    };
    const Case cases[] = {
        {{"8Bits", "24Bits"}, 16, 1}, {{"8Bits", "24Bits"}, 24, 2},
        {{"8Bits", "24Bits"}, 32, 2}, {{"24bits", ""}, 32, 2}, // no ColorDepth counts above 24 bits
        {{"24Bits", "16Bits"}, 8, 2},                          // nothing fits: the smallest
    };
    for (const Case& c : cases) {
        std::string text = "<XML>";
        for (size_t i = 0; i < c.depths.size(); ++i)
            text += std::string("<Skin BorderWidth=\"") + std::to_string(i + 1) + "\"" +
                    (*c.depths[i] ? std::string(" ColorDepth=\"") + c.depths[i] + "\"" : "") + "/>";
        text += "</XML>";
        const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, c.screen);
        auto skin = Load<TXMLPanelSkin>(text);
        EXPECT_EQ(skin->GetMetric("QPXM_PANELBORDER"), c.expected) << text << " " << c.screen;
    }
}

TEST(ToolbarSkins, MetricNames)
{
    auto panel = Load<TXMLPanelSkin>(
        "<XML><Skin BorderWidth=\"3\" LeftMargin=\"4\" Height=\"30\" TextColor=\"#102030\">"
        "<Metric Name=\"Gap\" Value=\"$FF\"/><Metric Name=\"Accent\" Value=\"#0000FF\"/>"
        "<Metric Name=\"QPXM_PANELBORDER\" Value=\"99\"/><Metric Value=\"5\"/>"
        "<Metric Name=\"Empty\" Value=\"\"/></Skin></XML>");
    EXPECT_EQ(panel->GetMetric("qpxm_panelborder"), 3); // built-in names first, any case
    EXPECT_EQ(panel->GetMetric("QPXM_PANELLEFTMARGIN"), 4);
    EXPECT_EQ(panel->GetMetric("QPXM_PANELHEIGHT"), 30);
    EXPECT_EQ(panel->GetMetric("TextColor"),
              static_cast<LONG>(GetNearestSolidColor(RGB(0x10, 0x20, 0x30))));
    EXPECT_EQ(panel->GetMetric("GAP"), 255);
    EXPECT_EQ(panel->GetMetric("Accent"), static_cast<LONG>(GetNearestSolidColor(clBlue)));
    EXPECT_EQ(panel->GetMetric("Empty"), 0);
    EXPECT_EQ(panel->Metrics().Count(), 3); // without a Name or with an empty Value: not added
    EXPECT_EQ(panel->GetMetric("MVRM_PANELBORDER"), 0); // the toolkit's names mean nothing here

    const std::string tabs = "<TabButtons><TabButton States=\"tbsEnabled\"/></TabButtons>"
                             "<Metric Name=\"QPXM_TABSXBORDER\" Value=\"9\"/>";
    auto tab = Load<TXMLTabControlSkin>(
        "<XML><TabControlSkin TabPosition=\"Right\" LeftBorder=\"3\" TopBorder=\"5\" "
        "TabSpacing=\"4\">" +
        tabs + "</TabControlSkin></XML>");
    EXPECT_EQ(tab->GetMetric("QPXM_TABPOSITION"), 3);
    EXPECT_EQ(tab->GetMetric("QPXM_TABSSPACING"), 4);
    EXPECT_EQ(tab->GetMetric("qpxm_tabsspacing"), 0); // built-in names are exact
    EXPECT_EQ(tab->GetMetric("QPXM_TABSXBORDER"), 9); // the file's metric comes first
    EXPECT_EQ(tab->GetMetric("QPXM_TABSYBORDER"), 5);
    for (const char* position : {"right", "Top", ""})
        EXPECT_EQ(Load<TXMLTabControlSkin>("<XML><TabControlSkin TabPosition=\"" +
                                           std::string(position) + "\">" + tabs +
                                           "</TabControlSkin></XML>")
                      ->GetMetric("QPXM_TABPOSITION"),
                  0)
            << position;

    auto dropDown = Load<TXMLDropDownButtonSkin>(
        "<XML><DropDownButtonSkin LeftBorder=\"6\" TopBorder=\"7\"><Buttons><Button "
        "States=\"bsEnabled\"/></Buttons></DropDownButtonSkin></XML>");
    EXPECT_EQ(dropDown->GetMetric("QPXM_DROPDOWNBUTTONXBORDER"), 6);
    EXPECT_EQ(dropDown->GetMetric("QPXM_DROPDOWNBUTTONYBORDER"), 7);
}

TEST(ToolbarSkins, LoadsThatGiveNoUsableSkin)
{
    // An XML declaration beside the root: the panel stays empty.
    auto panel = Load<TXMLPanelSkin>("<?xml version=\"1.0\"?><XML><Skin BorderWidth=\"3\">" +
                                     Picture(10, 10) + "</Skin></XML>");
    EXPECT_EQ(panel->GetMetric("QPXM_PANELBORDER"), 0);
    EXPECT_TRUE(panel->IsTransparent());
    TSurface surface(20, 20);
    panel->PaintBackground(surface.DC(), RECT{0, 0, 20, 20});
    EXPECT_EQ(surface.At(5, 5), clWhite);

    // Tab-control and drop-down skins never come out without buttons.
    struct Case {
        std::string text;
        const char* message;
    };
    const Case tabCases[] = {
        {"<?xml version=\"1.0\"?>" + TabSkin({"tbsEnabled"}),
         "XMLTabControl skin does not have any button"},
        {"<XML><TabControlSkin/></XML>", "XMLTabControl skin does not have any button"},
        {"<XML><Skin/></XML>", nullptr}, // no element of its name: the toolkit's loader raises
    };
    for (const Case& c : tabCases) {
        rt::ComPtr<TXMLTabControlSkin> skin;
        skin.Attach(new TXMLTabControlSkin);
        rt::TStringStream stream(c.text);
        try {
            skin->LoadFromStream(stream);
            ADD_FAILURE() << c.text;
        } catch (const rt::EInvalidGraphic& e) {
            if (c.message) {
                EXPECT_EQ(e.Message(), c.message);
            }
        }
    }
    rt::ComPtr<TXMLDropDownButtonSkin> dropDown;
    dropDown.Attach(new TXMLDropDownButtonSkin);
    rt::TStringStream empty("<XML><DropDownButtonSkin><Buttons/></DropDownButtonSkin></XML>");
    try {
        dropDown->LoadFromStream(empty);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "XMLDropDownButton skin does not have any button");
    }

    // Invalid XML names where the parser stopped (Wine's parser reports line 0).
    rt::TStringStream broken("<XML><Skin></XML>");
    rt::ComPtr<TXMLPanelSkin> skin;
    skin.Attach(new TXMLPanelSkin);
    try {
        skin->LoadFromStream(broken);
        ADD_FAILURE();
    } catch (const rt::EInvalidGraphic& e) {
        const std::string& text = e.Message();
        EXPECT_EQ(text.rfind("TXMLGraphic: Invalid XML.\r\nLine: ", 0), 0u) << text;
        EXPECT_NE(text.find(", LinePos: "), std::string::npos);
        EXPECT_NE(text.find("\r\nReason: "), std::string::npos);
        EXPECT_NE(text.find("\r\nSrc: "), std::string::npos);
    }
}

// A picture refused part way (here a group nested too deeply) keeps the layers read before the
// fault, and the skin keeps its settings and draws what was read.
TEST(ToolbarSkins, APictureRefusedPartWayKeepsWhatWasRead)
{
    std::string nested;
    for (int i = 0; i < 40; ++i)
        nested += "<Layer>";
    for (int i = 0; i < 40; ++i)
        nested += "</Layer>";
    auto panel =
        Load<TXMLPanelSkin>(R"(<XML><Skin BorderWidth="3"><XMLGraphic Width="10" Height="10">)"
                            R"(<Rectangle BgColor="#00FF00"/>)" +
                            nested + R"(<Rectangle BgColor="#0000FF"/></XMLGraphic></Skin></XML>)");
    EXPECT_EQ(panel->GetMetric("QPXM_PANELBORDER"), 3);
    ASSERT_NE(panel->Picture(), nullptr);
    EXPECT_EQ(panel->Picture()->Layers().Count(), 1);
    EXPECT_FALSE(panel->IsTransparent());
    TSurface surface(20, 20);
    panel->PaintBackground(surface.DC(), RECT{0, 0, 20, 20});
    EXPECT_EQ(surface.At(5, 5), TColor(0x00FF00));
}

// A handler that records what reaches it and answers texts with "<name>!".
struct TRecorder {
    std::vector<std::string> requests;
    TXMLGraphicExternalDataEvent Handler()
    {
        return [this](TXMLGraphic&, TXMLGraphicExternalData& request) {
            if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request))
                requests.push_back("image " + image->Name);
            if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request)) {
                requests.push_back("text " + text->Name);
                text->Text = text->Name + "!";
            }
        };
    }
};

std::string AskText(TXMLGraphic& picture, const std::string& name)
{
    TXMLGraphicTextExternalData request(name);
    request.Text.clear();
    picture.OnExternalData(picture, request);
    return request.Text;
}

TGraphic* AskImage(TXMLGraphic& picture, const std::string& name)
{
    TXMLGraphicImageExternalData request(name);
    picture.OnExternalData(picture, request);
    bool owns = false;
    return request.TakeGraphic(owns);
}

TEST(ToolbarSkins, WhatButtonPicturesAreLent)
{
    TRecorder owner;
    auto skin = Load<TXMLTabControlSkin>(TabSkin({"[tbsEnabled]"}));
    skin->OnExternalData = owner.Handler();
    TBitmap icon(4, 4, pf24bit);
    TBitmap emptyIcon;
    TBitmap lent(2, 2, pf24bit);
    for (TGraphic* withIcon : {static_cast<TGraphic*>(&icon), static_cast<TGraphic*>(&emptyIcon)}) {
        rt::ComPtr<ITabControlButtonSkin> button;
        skin->CreateButtonSkin(L"Home", withIcon, button.GetAddressOf());
        RECT rect;
        button->GetButtonRect(0x0020, &rect);
        TXMLGraphic& picture = *static_cast<TXMLTabButtonSkin*>(button.Get())->Picture();
        rt::ComPtr<ISkinExternalGraphic> graphics;
        ASSERT_EQ(button.As(&graphics), S_OK);
        graphics->SetGraphic(L"TabButtonIcon", &lent);
        // The icon name ignores case; an empty icon leaves it to the registered picture.
        EXPECT_EQ(AskImage(picture, "tabbuttonicon"), withIcon == &icon ? withIcon : nullptr);
        EXPECT_EQ(AskImage(picture, "TabButtonIcon"), withIcon == &icon ? withIcon : &lent);
        EXPECT_EQ(AskImage(picture, "Other"), nullptr);
    }
    EXPECT_TRUE(owner.requests.empty()) << "image requests go no further";

    rt::ComPtr<ITabControlButtonSkin> button;
    skin->CreateButtonSkin(L"Home", nullptr, button.GetAddressOf());
    RECT rect;
    button->GetButtonRect(0x0020, &rect);
    rt::ComPtr<ISkinExternalText> texts;
    ASSERT_EQ(button.As(&texts), S_OK);
    texts->SetText(L"Count", L"3");
    BSTR count = texts->GetText(L"Count");
    EXPECT_STREQ(count, L"3");
    SysFreeString(count);
    TXMLGraphic& picture = *static_cast<TXMLTabButtonSkin*>(button.Get())->Picture();
    EXPECT_EQ(AskText(picture, "TabCaption"), "Home");
    EXPECT_EQ(AskText(picture, "Count"), "3");
    EXPECT_EQ(AskText(picture, "tabcaption"), "tabcaption!"); // exact name only
    EXPECT_EQ(AskText(picture, "Greeting"), "Greeting!");
    EXPECT_EQ(owner.requests, (std::vector<std::string>{"text tabcaption", "text Greeting"}));
    // SetCaption only stores the caption.
    button->SetCaption(L"Away");
    EXPECT_EQ(AskText(picture, "TabCaption"), "Away");

    // Drop-down buttons: "Image" and "Caption".
    TRecorder dropDownOwner;
    auto dropDown = Load<TXMLDropDownButtonSkin>(
        "<XML><DropDownButtonSkin><Buttons><Button States=\"bsEnabled\">" + Picture(8, 8) +
        "</Button></Buttons></DropDownButtonSkin></XML>");
    dropDown->OnExternalData = dropDownOwner.Handler();
    rt::ComPtr<IDropDownButtonSubSkin> sub;
    dropDown->CreateButtonSkin(L"Go", &icon, sub.GetAddressOf());
    sub->GetButtonRect(0x0020, &rect);
    EXPECT_EQ(rect.right, 8);
    TXMLGraphic& subPicture = *static_cast<TXMLDropDownButtonSubSkin*>(sub.Get())->Picture();
    EXPECT_EQ(AskImage(subPicture, "IMAGE"), &icon);
    EXPECT_EQ(AskText(subPicture, "Caption"), "Go");
    EXPECT_EQ(AskText(subPicture, "TabCaption"), "TabCaption!");

    // Panels: "Caption" in any case; everything else goes to the handler.
    TRecorder panelOwner;
    rt::ComPtr<TXMLPanelSkin> panel;
    panel.Attach(new TXMLPanelSkin);
    panel->OnExternalData = panelOwner.Handler();
    rt::TStringStream stream("<XML><Skin>" + Picture(8, 8) + "</Skin></XML>");
    panel->LoadFromStream(stream);
    panel->SetCaption(L"Options");
    EXPECT_EQ(AskText(*panel->Picture(), "caption"), "Options");
    EXPECT_EQ(AskText(*panel->Picture(), "Title"), "Title!");
    AskImage(*panel->Picture(), "Logo");
    EXPECT_EQ(panelOwner.requests, (std::vector<std::string>{"text Title", "image Logo"}));
}

TEST(ToolbarSkins, ButtonSkinsKeepTheirSkinAlive)
{
    rt::ComPtr<ITabControlButtonSkin> button;
    {
        auto skin = Load<TXMLTabControlSkin>(
            "<XML><TabControlSkin><TabButtons><TabButton States=\"tbsEnabled\">" +
            Picture(10, 10, "#00FF00") + "</TabButton></TabButtons></TabControlSkin></XML>");
        skin->CreateButtonSkin(L"", nullptr, button.GetAddressOf());
    }
    TSurface surface(10, 10);
    TCanvas canvas;
    canvas.SetHandle(surface.DC());
    button->Paint(0x0020, RECT{0, 0, 10, 10}, &canvas);
    canvas.SetHandle(nullptr);
    EXPECT_EQ(surface.At(5, 5), clLime);
}

} // namespace

}  // namespace skins_test
