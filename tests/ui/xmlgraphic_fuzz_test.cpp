// Randomized loading: mutated picture documents (fixed seed) each end in a picture or the
// format's own error, and every loaded picture can be measured and drawn.
#include "tests/ui/uitest.h"
#include "tests/ui/xmlgraphictest.h"

#include <gtest/gtest.h>

#include <random>

namespace xmlgraphic_fuzz_test {

namespace {

const char* const Sample = R"(<XML><XMLGraphic Width="40" Height="30">
<Gradient Direction="Horizontal" Width="Width - 2"><Zone Color1="#102030" Color2="[#FFFFFF,clRed]" Percentage="60"/><Zone Color1="clBtnFace" Percentage="40"/></Gradient>
<Layer ID="g" Border="2" AlphaPct="70" BgColor="#FF0000" WidthEllips="6" HeightEllips="6">
 <Rectangle ID="r" Left="g.Width + 1" Top="3" Width="20" Height="Height div 2" BgColor="#00FF00" BorderColor="#000000" Border="1" WidthEllips="8" HeightEllips="8"/>
 <Image ID="i" Name="pic" XPos="Center" YPos="-4"><StretchInfo TopLineHeight="2" BottomLineHeight="2" LeftColumnWidth="3" RightColumnWidth="3" Proportional="1" MinWidth="4"/></Image>
 <Text Name="caption" Left="r.Width" Align="Center" VAlign="Middle" Wrap="True" Ellipsis="End" fontsize="9" fontstyle="[fsBold,fsItalic]" fontcolor="#0000FF"/>
 <Layer AlphaPct="40"><Text Value="literal" IgnoreWhenEmpty="1"/></Layer>
</Layer>
<Pen Color="#808080" PenWidth="2" Style="Dot" RepeatXOffset="3" RepeatYOffset="1"><Line FromX="0" FromY="0" ToX="Width" ToY="Height"/><Line FromX="i.Width" FromY="1" ToX="2" ToY="r.Height"/></Pen>
</XMLGraphic></XML>)";

// Pieces that make mutations reach the format's corners.
const char* const Fragments[] = {
    "<Layer>",
    "</Layer>",
    "<Rectangle/>",
    "<Text Value=\"x\"/>",
    "<Pen><Line FromX=\"1\" FromY=\"1\" ToX=\"9\" ToY=\"9\"/></Pen>",
    " Width=\"-1\"",
    " Width=\"99999999999\"",
    " Left=\"1/0\"",
    " Height=\"g.Width\"",
    " AlphaPct=\"50\"",
    " Border=\"-5\"",
    " RepeatXOffset=\"-1\"",
    " Percentage=\"1e308\"",
    " MinWidth=\"2147483647\"",
    " NoStretch=\"1\"",
    "\"",
    "<",
    ">",
    "&amp;",
    "<!-- -->",
    "<Image Name=\"pic\"><StretchInfo Width=\"16\" Height=\"16\"/></Image>",
    "\xC3\xA9",
    "g.g.g",
};

std::string Mutate(std::string text, std::mt19937& random)
{
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        switch (random() % 5) {
        case 0:
            text[at] = char(random() % 256);
            break;
        case 1:
            text.erase(at, 1 + random() % 12);
            break;
        case 2:
            text.insert(at, Fragments[random() % std::size(Fragments)]);
            break;
        case 3: {
            const size_t length = std::min<size_t>(1 + random() % 40, text.size() - at);
            text.insert(random() % text.size(), text.substr(at, length));
            break;
        }
        default:
            text[at] = "<>/=\" 0123456789-.#"[random() % 20];
            break;
        }
    }
    return text;
}

} // namespace

TEST_F(XMLGraphicTest, MutatedDocumentsLoadOrRaiseTheFormatsError)
{
    std::mt19937 random(20261213);
    TTestDataHandler handler;
    handler.Images["pic"] = {12, 9, RGB(0, 0, 255)};
    handler.Texts["caption"] = "Caption text";
    TSurface surface(48, 36);
    int loaded = 0;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string document = i == 0 ? std::string(Sample) : Mutate(Sample, random);
        TXMLGraphic picture;
        handler.Attach(picture);
        try {
            LoadPicture(picture, document);
        } catch (const rt::EInvalidGraphic&) {
            ++refused;
            continue;
        }
        ++loaded;
        SCOPED_TRACE(document);
        // Sizes, drawing at two sizes, a copy and a reset never raise.
        picture.Width();
        picture.Height();
        forms::TCanvas canvas(surface.DC());
        picture.Draw(canvas, forms::Rect(0, 0, 48, 36));
        picture.InvalidateLayers();
        picture.Draw(canvas, forms::Rect(-5, 3, 20, 200));
        TXMLGraphic copy;
        copy.Assign(&picture);
        copy.Draw(canvas, forms::Rect(0, 0, 48, 36));
        forms::TRect changed{};
        picture.GetLayersRect({10, 10}, {20, 30}, changed);
    }
    EXPECT_GT(loaded, 300);
    EXPECT_GT(refused, 300);
}

}  // namespace xmlgraphic_fuzz_test
