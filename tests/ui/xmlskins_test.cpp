// Skin files: which variant a screen gets, metrics, unusable documents, the panel skin's answers
// and drawing, and a randomized run over mutated skin files.
#include "ui/skinning/xmlskins.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/seam.h"
#include "runtime/streams/streams.h"
#include "tests/growth.h"
#include "tests/ui/uitest.h"

#include <gtest/gtest.h>

#include <random>

namespace xmlskins_test {

using namespace forms;
using namespace ui;

namespace {

// Loads text into a fresh panel skin on a screen of the given depth.
rt::ComPtr<TXMLPanelSkin> LoadPanel(const std::string& text, int screenBits = 32)
{
    const auto depth = rt::ScopedSeam(SetScreenBitsPerPixelOverride, screenBits);
    rt::ComPtr<TXMLPanelSkin> skin;
    skin.Attach(new TXMLPanelSkin);
    rt::TStringStream stream(text);
    LoadSkinFromStream(*skin.Get(), stream);
    return skin;
}

TEST(SkinFiles, VariantChoiceFollowsTheScreenColourCount)
{
    const std::string twoDepths = R"(<XML><Skin ColorDepth="8Bits" BorderWidth="8"/>
        <Skin ColorDepth="24bits" BorderWidth="24"/></XML>)";
    const std::string withDefault = R"(<XML><Skin ColorDepth="24Bits" BorderWidth="24"/>
        <Skin BorderWidth="99"/><Other BorderWidth="5"/></XML>)";
    const std::string twoDefaults = R"(<XML><Skin BorderWidth="1"/><Skin BorderWidth="2"/></XML>)";
    const std::string onlyDeep = R"(<XML><Skin ColorDepth="24Bits" BorderWidth="24"/>
        <Skin ColorDepth="16Bits" BorderWidth="16"/></XML>)";
    const struct {
        const std::string& text;
        int screen; // bits per pixel
        int border;
    } cases[] = {
        {twoDepths, 16, 8},    {twoDepths, 32, 24},  {withDefault, 32, 99},
        {withDefault, 24, 24}, {twoDefaults, 32, 1}, {onlyDeep, 8, 16},
    };
    for (const auto& c : cases) {
        auto skin = LoadPanel(c.text, c.screen);
        EXPECT_EQ(skin->GetMetric("MVRM_PANELBORDER"), c.border) << c.text << " @" << c.screen;
    }
}

TEST(SkinFiles, MetricsBuiltInNamesFirstThenNamedValues)
{
    auto skin = LoadPanel(R"(<XML><Skin BorderWidth="3" LeftMargin="$A" TopMargin="x" Width="40"
        TextColor="#FF0000"><Metric Name="Gap" Value="7"/><Metric name="Red" value="clRed"/>
        <Metric Name="Hex" Value="$10"/><Metric Name="gap" Value="9"/><Metric Name="" Value="1"/>
        <Metric Name="TEXTCOLOR" Value="5"/><Metric Name="Empty" Value=""/></Skin></XML>)");
    EXPECT_EQ(skin->GetMetric("mvrm_panelborder"), 3);
    EXPECT_EQ(skin->GetMetric("MVRM_PANELLEFTMARGIN"), 10);
    EXPECT_EQ(skin->GetMetric("MVRM_PANELTOPMARGIN"), 0);
    EXPECT_EQ(skin->GetMetric("MVRM_PANELWIDTH"), 40);
    EXPECT_EQ(skin->GetMetric("MVRM_PANELHEIGHT"), 0);
    EXPECT_EQ(skin->GetMetric("GAP"), 7);
    EXPECT_EQ(skin->GetMetric("red"), 0x0000FF);
    EXPECT_EQ(skin->GetMetric("Hex"), 16);
    EXPECT_EQ(skin->GetMetric("TextColor"), 0x0000FF);
    EXPECT_EQ(skin->GetMetric("Empty"), 0);
    EXPECT_EQ(skin->GetMetric("Unknown"), 0);
    EXPECT_EQ(skin->Metrics().Count(), 5);
    EXPECT_TRUE(skin->IsTransparent()); // no picture
}

TEST(SkinFiles, UnusableDocuments)
{
    // Not a single XML root: nothing loaded, no error.
    for (const char* text : {"<?xml version=\"1.0\"?><XML><Skin BorderWidth=\"3\"/></XML>",
                             "<!-- c --><XML><Skin BorderWidth=\"3\"/></XML>",
                             "<Root><Skin BorderWidth=\"3\"/></Root>"}) {
        auto skin = LoadPanel(text);
        EXPECT_EQ(skin->GetMetric("MVRM_PANELBORDER"), 0) << text;
        EXPECT_EQ(skin->TextColor(), 0) << text;
        EXPECT_EQ(skin->Picture(), nullptr);
    }
    // Parse errors carry the parser's line, position and reason (as far as the parser gives them);
    // a document type is refused as one, with its own reason where the parser loaded it (at line
    // 0, char 0: the parser reports no error of its own).
    const struct {
        const char* text;
        const char* reason; // nullptr: the parser's own
    } documents[] = {
        {"<XML>\n<Skin></XML>", nullptr},
        {"<!DOCTYPE XML [<!ENTITY b \"3\">]><XML><Skin BorderWidth=\"&b;\"/></XML>",
         "Line: 0, LinePos: 0\r\nReason: A document type declaration is not allowed.\r\n"},
    };
    for (const auto& d : documents) {
        try {
            LoadPanel(d.text);
            ADD_FAILURE() << "no error: " << d.text;
        } catch (const EInvalidXMLGraphic& e) {
            const std::string message = e.Message();
            EXPECT_EQ(message.rfind("TXMLGraphic: Invalid XML.\r\nLine: ", 0), 0u) << message;
            EXPECT_NE(message.find(d.reason != nullptr ? d.reason : "\r\nReason: "),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("\r\nSrc: "), std::string::npos);
        }
    }
    // A root without a variant of the kind.
    EXPECT_THROW(LoadPanel("<XML><TabControlSkin/></XML>"), EInvalidXMLGraphic);
}

TEST(SkinFiles, PanelSkinDrawsItsPictureAndSurvivesABrokenOne)
{
    auto skin = LoadPanel(R"(<XML><Skin BorderWidth="2"><XMLGraphic Width="10" Height="10">
        <Rectangle Left="0" Top="0" Width="Width" Height="Height" BgColor="#00FF00"/>
        </XMLGraphic><Metric Name="A" Value="1"/></Skin></XML>)");
    ASSERT_NE(skin->Picture(), nullptr);
    EXPECT_FALSE(skin->IsTransparent());
    TSurface surface(40, 30, clWhite);
    skin->PaintBackground(surface.DC(), RECT{5, 5, 35, 25});
    EXPECT_EQ(surface.At(20, 15), TColor(0x00FF00));
    EXPECT_EQ(surface.At(34, 24), TColor(0x00FF00));
    EXPECT_EQ(surface.At(2, 2), TColor(clWhite));
    EXPECT_EQ(surface.At(36, 26), TColor(clWhite));

    auto broken = LoadPanel(R"(<XML><Skin BorderWidth="2"><XMLGraphic>
        <Image Name="x"><StretchInfo MinWidth="-1"/></Image>
        <Rectangle Left="1/0" BgColor="#00FF00"/></XMLGraphic><Metric Name="A" Value="4"/>
        </Skin></XML>)");
    EXPECT_EQ(broken->GetMetric("MVRM_PANELBORDER"), 2);
    EXPECT_EQ(broken->GetMetric("A"), 4);
}

// Children are walked along their sibling links, and the picture is the first XMLGraphic child:
// a skin's load grows linearly with its children (one in eight a metric, the others skipped).
TEST(SkinFiles, ManyChildrenLoadInLinearTime)
{
    auto document = [](int children) {
        std::string text = R"(<XML><Skin BorderWidth="1"><XMLGraphic Width="7"/>)";
        for (int i = 0; i < children; ++i)
            text += i % 8 ? std::string("<Other/>")
                          : "<Metric Name=\"m" + std::to_string(i) + "\" Value=\"" +
                                std::to_string(i) + "\"/>";
        return text + R"(<XMLGraphic Width="9"/></Skin></XML>)";
    };
    const TGrowth growth = MeasureGrowth("panel skin children", 4000, [&](int children) {
        auto skin = LoadPanel(document(children));
        ASSERT_EQ(skin->Metrics().Count(), children / 8);
        const int last = children - 8;
        EXPECT_EQ(skin->GetMetric(("m" + std::to_string(last)).c_str()), last);
        ASSERT_NE(skin->Picture(), nullptr);
        EXPECT_EQ(skin->Picture()->Width(), 7);
    });
    EXPECT_LT(growth.Ratio(), kLinearGrowthBound);
}

TEST(SkinFiles, RandomMutationsLoadOrRaiseTheFormatError)
{
    const std::string sample = R"(<XML><Skin ColorDepth="8Bits" BorderWidth="1" TextColor="clRed">
<XMLGraphic Width="20" Height="20"><Gradient><Zone Color1="#102030" Color2="#FFFFFF"/></Gradient>
<Rectangle Left="2" Top="2" Width="Width - 4" Height="8" BgColor="#00FF00"/></XMLGraphic>
<Metric Name="Gap" Value="$7"/></Skin><Skin ColorDepth="24Bits" LeftMargin="3"/></XML>)";
    const char* const fragments[] = {"<Skin>",
                                     "</Skin>",
                                     "<Metric Name=\"a\" Value=\"b\"/>",
                                     " ColorDepth=\"16Bits\"",
                                     " BorderWidth=\"99999999999\"",
                                     "<XMLGraphic/>",
                                     "\"",
                                     "<",
                                     ">",
                                     "<!-- -->",
                                     "\xEF\xBB\xBF"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 300; ++round) {
        std::string text = sample;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text[at] = char(random() % 256);
                break;
            case 1:
                text.erase(at, 1 + random() % 12);
                break;
            default:
                text.insert(at, fragments[random() % std::size(fragments)]);
                break;
            }
        }
        try {
            auto skin = LoadPanel(text, random() % 2 ? 16 : 32);
            skin->GetMetric("MVRM_PANELBORDER");
            TSurface surface(30, 30);
            skin->PaintBackground(surface.DC(), RECT{0, 0, 30, 30});
            RECT changed{};
            skin->GetChangedRect(POINT{10, 10}, POINT{30, 30}, &changed);
        } catch (const EInvalidXMLGraphic&) {
        }
    }
    // Too large a document is refused before parsing.
    EXPECT_THROW(LoadPanel(std::string(size_t(MaxXMLGraphicDocumentBytes) + 1, ' ')),
                 EInvalidXMLGraphic);
}

} // namespace

} // namespace xmlskins_test
