// Colour library: named colours, colour texts (with the link colours through the colour hook),
// blending and contrast.
#include "ui/bitmaps/colorlibrary.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/lists/stringlist.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace colors_test {

using forms::TColor;

namespace {

// Answers the link colours as the foundation will, and records what it was asked.
class TRecordingColorHook {
public:
    std::vector<TColor> asked;

private:
    const rt::TScopedSeam<forms::TColorToRGBHook> seam_{forms::SetColorToRGBHook,
                                                        [this](TColor color, TColor& rgb) {
                                                            asked.push_back(color);
                                                            if (color == TColor(0x80000082)) {
                                                                rgb = 0x123456;
                                                                return true;
                                                            }
                                                            return false;
                                                        }};
};

} // namespace

TEST(ColorText, Literals)
{
    const TColor face = TColor(GetSysColor(COLOR_BTNFACE));
    struct TCase {
        const char* Text;
        TColor Expected;
    };
    const TCase cases[] = {
        {"#FF0000", RGB(255, 0, 0)},
        {"#00ff80", RGB(0, 255, 128)},
        {"#F00", RGB(0, 0x0F, 0)}, // read as the number 0xF00, no short form
        {"#", forms::clNone},
        {"#zz0000", forms::clNone},
        {"#FF0000 ", forms::clNone}, // a trailing blank makes it unreadable
        {"clRed", forms::clRed},
        {"CLred", forms::clRed},
        {"clMoneyGreen", RGB(192, 220, 192)},
        {"clBtnFace", face},
        {"clNone", forms::clNone},
        {"123", 123},
        {"$FF", 0xFF},
        {"abc", 0},
        {" clRed", 0},
        {"", 0},
        {"[#FF0000,#0000FF]", RGB(127, 0, 127)},
        {"[ clWhite , clBlack ]", RGB(127, 127, 127)},
        {"[clRed]", forms::clRed},
        {"[]", 0},
        {"[#FF0000", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseColorText(c.Text), c.Expected) << c.Text;
}

TEST(ColorText, LinkColoursGoThroughTheColourHook)
{
    TRecordingColorHook hook;
    EXPECT_EQ(ParseColorText("clHyperlink"), 0x123456);
    EXPECT_EQ(ParseColorValue("clhyperlink"), 0x123456);
    ASSERT_FALSE(hook.asked.empty());
    EXPECT_EQ(hook.asked.front(), TColor(0x80000082));
    // The other pseudo colours reach the hook too; unanswered they fall to the system colours.
    hook.asked.clear();
    ParseColorText("clHyperlinkVisited");
    ParseColorText("clHyperlinkHover");
    EXPECT_EQ(hook.asked, (std::vector<TColor>{TColor(0x80000083), TColor(0x80000084)}));
}

TEST(ColorText, HtmlColours)
{
    EXPECT_EQ(ParseHtmlColor("#0000FF"), RGB(0, 0, 255));
    EXPECT_EQ(ParseHtmlColor("#FF123456"), RGB(0x12, 0x34, 0x56)); // low 24 bits
    EXPECT_EQ(ParseHtmlColor(""), forms::clNone);
    EXPECT_EQ(ParseHtmlColor("FF0000"), forms::clNone);
    EXPECT_EQ(SwapRedBlue(0x00112233), 0x00332211u);
}

TEST(ColorText, RandomTextsEndInAColour)
{
    std::mt19937 random(30);
    const std::string alphabet = "#[],$ 0123456789abcdefABCDEFxXclRedHyperlink-+\t";
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        const int length = int(random() % 24);
        for (int j = 0; j < length; ++j)
            text += alphabet[random() % alphabet.size()];
        ParseColorText(text); // any value; never an exception or a crash
        rt::TStringList lines;
        lines.Add("UiRandom" + std::to_string(i % 7) + "=" + text);
        LoadNamedColors(lines);
    }
    SUCCEED();
}

TEST(NamedColors, AddFindAndReplaceIgnoringCase)
{
    EXPECT_EQ(FindNamedColor("UiTestNeverAdded"), nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("UiSort" + std::to_string((i * 17) % 40));
    for (size_t i = 0; i < names.size(); ++i)
        AddNamedColor(names[i], TColor(i));
    for (size_t i = 0; i < names.size(); ++i) {
        TColor value = -1;
        ASSERT_TRUE(LookupNamedColor(names[i], value)) << names[i];
        EXPECT_EQ(value, TColor(i));
    }
    AddNamedColor("UISORT3", 0x777);
    const TColorConstRec* rec = FindNamedColor("uisort3");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Value, 0x777);
    EXPECT_EQ(rec->Name, "UiSort3"); // the first spelling stays
    // A library name is a colour literal.
    EXPECT_EQ(ParseColorText("uisort3"), 0x777);
}

TEST(NamedColors, LoadingAColourFile)
{
    rt::TStringList lines;
    for (const char* line : {"// UiFileComment=#FFFFFF", " UiFileIndented=#FFFFFF", "",
                             "UiFileBrand=#102030", "uifilebrand=#FFFFFF", "UiFileSpace =#FF0000",
                             "UiFileTrail=#FF0000 ", "UiFileEmpty=", "UiFileList=[#FF0000,#0000FF]",
                             "UiFileRef=UiFileBrand", "NoEqualsSign", "=#FF0000"})
        lines.Add(line);
    LoadNamedColors(lines);
    TColor value = 0;
    EXPECT_FALSE(LookupNamedColor("// UiFileComment", value));
    EXPECT_FALSE(LookupNamedColor(" UiFileIndented", value));
    ASSERT_TRUE(LookupNamedColor("UiFileBrand", value));
    EXPECT_EQ(value, RGB(0x10, 0x20, 0x30)); // the later line repeats the first line's value
    EXPECT_FALSE(LookupNamedColor("UiFileSpace", value));
    ASSERT_TRUE(LookupNamedColor("UiFileSpace ", value));
    EXPECT_EQ(value, RGB(255, 0, 0));
    ASSERT_TRUE(LookupNamedColor("UiFileTrail", value));
    EXPECT_EQ(value, forms::clNone);
    EXPECT_FALSE(LookupNamedColor("UiFileEmpty", value));
    ASSERT_TRUE(LookupNamedColor("UiFileList", value));
    EXPECT_EQ(value, RGB(127, 0, 127));
    ASSERT_TRUE(LookupNamedColor("UiFileRef", value));
    EXPECT_EQ(value, RGB(0x10, 0x20, 0x30));
    EXPECT_FALSE(LookupNamedColor("NoEqualsSign", value));
}

TEST(ColorArithmetic, Blending)
{
    EXPECT_EQ(BlendColors(forms::clWhite, forms::clBlack, 128), RGB(128, 128, 128));
    EXPECT_EQ(BlendColors(forms::clRed, forms::clBlue, 255), forms::clRed);
    EXPECT_EQ(BlendColors(forms::clRed, forms::clBlue, 0), forms::clBlue);
    EXPECT_EQ(BlendColorsPercent(forms::clWhite, forms::clBlack, 50), RGB(127, 127, 127));
    EXPECT_EQ(BlendColorsPercent(forms::clWhite, forms::clBlack, 100), forms::clWhite);
    EXPECT_THROW(BlendColorsPercent(forms::clWhite, forms::clBlack, 101), rt::ERangeError);
    const TColor face = TColor(GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(BlendColors(forms::clBtnFace, forms::clBlack, 255), face);
}

TEST(ColorArithmetic, ContrastingTextColour)
{
    struct TCase {
        TColor Text, Back, Expected;
    };
    const TCase cases[] = {
        {forms::clBlack, forms::clBlack, forms::clWhite},
        {RGB(0, 0, 1), forms::clWhite, RGB(0, 0, 1)}, // stands out: the text colour itself
        {forms::clWhite, forms::clWhite, forms::clBlack},
        // Mid lightness (120 of 240): the green byte decides.
        {RGB(127, 127, 127), RGB(127, 127, 127), forms::clBlack},
        {RGB(254, 0, 0), RGB(254, 0, 0), forms::clWhite},
        {RGB(100, 100, 100), RGB(110, 110, 110), forms::clWhite},
        {RGB(150, 150, 150), RGB(160, 160, 160), forms::clBlack},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GetContrastingTextColor(c.Text, c.Back), c.Expected)
            << std::hex << c.Text << " on " << c.Back;
}

TEST(ColorArithmetic, NearestSolidColour)
{
    EXPECT_EQ(GetNearestSolidColor(forms::clNone), forms::clNone);
    const HDC screen = GetDC(nullptr);
    const TColor expected = TColor(GetNearestColor(screen, RGB(12, 200, 77)));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetNearestSolidColor(RGB(12, 200, 77)), expected);
}

}  // namespace colors_test
