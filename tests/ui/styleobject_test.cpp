// The style object: font attributes read by prefix, ignoring the case of names.
#include "ui/richtext/qpxstyleobject.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace styleobject_test {

TEST(StyleObject, ReadsFontAttributesByPrefix)
{
    TStyleObject style;
    const int defaultSize = style.State().Font().Size();
    style.Attributes().Add("FONTSIZE=12");
    style.Attributes().Add("fontFace=Arial");
    style.Attributes().Add("fontStyle=[fsBold,fsItalic]");
    style.Attributes().Add("fontColor=[#FF0000,#0000FF]");
    style.Attributes().Add("fontbgcolor=#00FF00");
    style.Attributes().Add("Value=ignored");
    style.LoadFromAttributes("font");
    const forms::TFont& font = style.State().Font();
    EXPECT_EQ(font.Size(), 12);
    EXPECT_NE(defaultSize, 12);
    EXPECT_EQ(font.Name(), "Arial");
    EXPECT_EQ(font.Style(), forms::FontStyle(forms::fsBold) | forms::FontStyle(forms::fsItalic));
    // The per-channel average of red and blue, for font and pen.
    EXPECT_EQ(font.Color(), RGB(0x7F, 0, 0x7F));
    EXPECT_EQ(style.State().Pen().Color(), RGB(0x7F, 0, 0x7F));
    EXPECT_EQ(style.State().Brush().Color(), RGB(0, 0xFF, 0));
    EXPECT_EQ(style.Items(), uint32_t(TStyleObject::siFontName | TStyleObject::siFontStyle |
                                      TStyleObject::siFontSize | TStyleObject::siFontColor |
                                      TStyleObject::siPenColor | TStyleObject::siBrushColor));
}

TEST(StyleObject, UnreadableValuesLeaveTheirItemAlone)
{
    TStyleObject style;
    const int size = style.State().Font().Size();
    style.Attributes().Add("fontsize=twelve");
    style.Attributes().Add("fontstyle=[fsBold, fsItalic]");
    style.Attributes().Add("fontface=");
    style.LoadFromAttributes("font");
    EXPECT_EQ(style.State().Font().Size(), size);
    // The second item, with its leading blank, names no style.
    EXPECT_EQ(style.State().Font().Style(), forms::FontStyle(forms::fsBold));
    EXPECT_EQ(style.Items() & TStyleObject::siFontName, 0u);

    TStyleObject copy;
    copy.Assign(style);
    EXPECT_EQ(copy.Attributes().Count(), 3);
    EXPECT_EQ(copy.State().Font().Style(), forms::FontStyle(forms::fsBold));
    copy.Clear();
    EXPECT_EQ(copy.Attributes().Count(), 0);
    EXPECT_EQ(copy.Items(), 0u);
    EXPECT_EQ(copy.State().Font().Style(), 0u);
}

// Larger glyphs show nowhere whole and cost time and memory with their area.
TEST(StyleObject, SizesAreHeldWithinAThousandPointsEitherWay)
{
    const std::pair<const char*, int> cases[] = {
        {"1000", 1000},   {"1001", 1000},   {"5000", 1000},         {"2147483647", 1000},
        {"-1000", -1000}, {"-5000", -1000}, {"-2147483648", -1000}, {"72", 72},
    };
    for (const auto& [text, expected] : cases) {
        TStyleObject style;
        style.Attributes().Add(std::string("fontsize=") + text);
        style.LoadFromAttributes("font");
        EXPECT_EQ(style.State().Font().Size(), expected) << text;
    }
}

}  // namespace styleobject_test
