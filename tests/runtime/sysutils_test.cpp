#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

namespace sysutils_test {

using namespace rt;

TEST(Positions, PosCopyDeleteInsertClampLikePascal)
{
    const struct {
        const char* sub;
        const char* text;
        int offset;
        int expected;
    } finds[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0},  {"b", "abcb", 0, 0},
        {"", "abc", 1, 0},   {"x", "", 1, 0},     {"cb", "abcb", 4, 0}, {"abcb", "abcb", 1, 1},
    };
    for (const auto& f : finds)
        EXPECT_EQ(PosEx(f.sub, f.text, f.offset), f.expected) << f.sub << " " << f.offset;
    EXPECT_EQ(Pos("cb", "abcb"), 3);
    EXPECT_EQ(Pos(L"\u20AC", L"a\u20AC"), 2);

    const struct {
        int index;
        int count;
        const char* expected;
    } copies[] = {
        {1, 3, "abc"}, {0, 2, "ab"}, {-5, 1, "a"},
        {5, 10, "ef"}, {6, 1, "f"},  {7, 1, ""},
        {2, 0, ""},    {2, -1, ""},  {1, 2147483647, "abcdef"},
    };
    for (const auto& c : copies)
        EXPECT_EQ(Copy("abcdef", c.index, c.count), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(Copy(std::wstring(L"abc"), 2, 5), L"bc");

    const struct {
        int index;
        int count;
        const char* expected;
    } deletes[] = {
        {2, 2, "adef"}, {5, 10, "abcd"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {1, -1, "abcdef"},
    };
    for (const auto& d : deletes) {
        std::string text = "abcdef";
        Delete(text, d.index, d.count);
        EXPECT_EQ(text, d.expected) << d.index << "," << d.count;
    }

    const struct {
        int index;
        const char* expected;
    } inserts[] = {{1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {-3, "XYabc"}};
    for (const auto& i : inserts) {
        std::string text = "abc";
        Insert("XY", text, i.index);
        EXPECT_EQ(text, i.expected) << i.index;
    }
    std::wstring wide = L"ac";
    Insert(L"b", wide, 2);
    Delete(wide, 1, 1);
    EXPECT_EQ(wide, L"bc");
}

TEST(StringReplace, FlagsChooseFirstOrAllAndCase)
{
    const std::string text = "Hello hello HELLO";
    const struct {
        TReplaceFlags flags;
        const char* expected;
    } cases[] = {
        {rfNone, "Hello bye HELLO"},
        {rfReplaceAll, "Hello bye HELLO"},
        {rfIgnoreCase, "bye hello HELLO"},
        {rfReplaceAll | rfIgnoreCase, "bye bye bye"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringReplace(text, "hello", "bye", c.flags), c.expected) << c.flags;
    // No match inside replaced text; no match is searched in the replacement.
    EXPECT_EQ(StringReplace("aaa", "aa", "b", rfReplaceAll), "ba");
    EXPECT_EQ(StringReplace("a%X%b", "%X%", "%X%%X%", rfReplaceAll), "a%X%%X%b");
    EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");
    // The locale's case rules: a-umlaut matches A-umlaut (code page 1252).
    EXPECT_EQ(StringReplace("x\xE4y", "\xC4", "-", rfIgnoreCase), "x-y");
}

TEST(Strings, TrimCaseAndComparisons)
{
    EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(TrimLeft("  ab  "), "ab  ");
    EXPECT_EQ(TrimRight("  ab  "), "  ab");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0"); // bytes above 127 are no blanks
    EXPECT_EQ(Trim(" \n "), "");
    EXPECT_EQ(Trim(L"\t\u00A0x "), L"\u00A0x");

    EXPECT_EQ(UpperCase("abc\xE4"), "ABC\xE4");
    EXPECT_EQ(LowerCase("ABC\xC4"), "abc\xC4");
    EXPECT_EQ(AnsiUpperCase("abc\xE4"), "ABC\xC4");
    EXPECT_EQ(AnsiLowerCase("ABC\xC4"), "abc\xE4");

    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    EXPECT_EQ(CompareText("aBc", "AbC"), 0);
    EXPECT_GT(CompareStr("a", "B"), 0); // ordinal: lower case sorts after upper case
    EXPECT_GT(CompareStr("b", "a"), 0);
    EXPECT_TRUE(SameText("Setup", "SETUP"));
    EXPECT_FALSE(SameText("Setup", "Setup2"));

    EXPECT_LT(AnsiCompareStr("a", "B"), 0); // the locale sorts letters alphabetically
    EXPECT_GT(AnsiCompareStr("b", "a"), 0);
    EXPECT_EQ(AnsiCompareText("\xE4"
                              "bc",
                              "\xC4"
                              "BC"),
              0);
    EXPECT_TRUE(AnsiSameText("stra\xDF"
                             "e",
                             "STRA\xDF"
                             "E"));
    EXPECT_LT(WideCompareStr(L"a", L"B"), 0);
    EXPECT_EQ(WideCompareText(L"\u00C4b", L"\u00E4B"), 0);
    EXPECT_TRUE(WideSameText(L"Gr\u00FC\u00DF", L"GR\u00DC\u00DF"));
    EXPECT_FALSE(WideSameText(L"a", L"b"));

    // Empty texts without storage compare equal, not as a failed call.
    EXPECT_EQ(AnsiCompareStr(std::string_view(), std::string_view()), 0);
    EXPECT_LT(AnsiCompareText(std::string_view(), "a"), 0);
    EXPECT_EQ(WideCompareStr(std::wstring_view(), std::wstring_view()), 0);
}

TEST(Strings, QuotingAndRepeating)
{
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(QuotedStr(""), "''");
    EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
    const struct {
        const char* text;
        const char* expected;
    } dequotes[] = {
        {"'ab''c'", "ab'c"}, {"''", ""},      {"'", ""},      {"abc", "abc"},
        {"'ab", "'ab"},      {"'ab'c", "ab"}, {"''x", "''x"}, {"", ""},
    };
    for (const auto& d : dequotes)
        EXPECT_EQ(AnsiDequotedStr(d.text, '\''), d.expected) << d.text;
    EXPECT_EQ(AnsiDequotedStr("\"x\"", '"'), "x");
    EXPECT_EQ(StringOfChar('x', 3), "xxx");
    EXPECT_EQ(StringOfChar('x', -1), "");
}

TEST(CodePages, Utf8AndAnsiRoundTrips)
{
    const std::wstring wide = L"Gr\u00FC\u00DFe \u20AC\U0001F600";
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(UTF8Encode(wide), utf8);
    EXPECT_EQ(UTF8Decode(utf8), wide);
    EXPECT_EQ(UTF8Decode("a\xFF"
                         "b"),
              L"a\uFFFD"
              L"b"); // a broken sequence is not lost silently
    EXPECT_EQ(UTF8Encode(L""), "");

    // The system code page is 1252 here.
    EXPECT_EQ(AnsiToUtf8("\xE4\x80"), "\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA4\xE2\x82\xAC"), "\xE4\x80");
    EXPECT_EQ(AnsiToWide("\xE4"), L"\u00E4");
    EXPECT_EQ(WideToAnsi(L"\u00E4\u20AC"), "\xE4\x80");
    EXPECT_EQ(StringToWide("\xC4", 1252), L"\u00C4");
    EXPECT_EQ(StringToWide("\xC4", 866), L"\u2500");
    EXPECT_EQ(WideToString(L"\u20AC", 1252), "\x80");
    EXPECT_EQ(WideToString(L"\u0416", 1252), "?");
}

TEST(FormatSettings, ReadFromTheLocale)
{
    const TFormatSettings de = GetLocaleFormatSettings(0x0407);
    EXPECT_EQ(de.DecimalSeparator, ',');
    EXPECT_EQ(de.ThousandSeparator, '.');
    EXPECT_EQ(de.DateSeparator, '.');
    EXPECT_EQ(de.ShortTimeFormat, "hh:mm");
    EXPECT_EQ(de.LongTimeFormat, "hh:mm:ss");
    EXPECT_EQ(de.LongMonthNames[2], "M\xE4rz");
    EXPECT_EQ(de.LongDayNames[0], "Sonntag");
    EXPECT_EQ(de.LongDayNames[1], "Montag");
    EXPECT_EQ(FloatToStr(1.5, de), "1,5");

    const TFormatSettings en = GetLocaleFormatSettings(0x0409);
    EXPECT_EQ(en.DecimalSeparator, '.');
    EXPECT_EQ(en.ShortTimeFormat, "h:mm AMPM");
    EXPECT_EQ(en.LongTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(en.ShortDateFormat, "m/d/yyyy");
    EXPECT_EQ(en.ShortDayNames[0], "Sun");
    EXPECT_EQ(en.ShortMonthNames[11], "Dec");
    EXPECT_EQ(en.CurrencyString, "$");
    EXPECT_EQ(en.TimeAMString, "AM");
}

TEST(Random, RunsTheLinearCongruentialSequence)
{
    const std::int32_t saved = RandSeed;
    // seed' = seed * 0x08088405 + 1 (mod 2^32); Random(n) = seed' * n div 2^32.
    RandSeed = 0;
    const std::int32_t expected[] = {0, 3, 86, 20, 27};
    for (std::int32_t value : expected)
        EXPECT_EQ(Random(100), value);
    EXPECT_EQ(RandSeed, 1172187917);

    RandSeed = 12345;
    EXPECT_DOUBLE_EQ(Random(), 1655067934 / 4294967296.0);
    EXPECT_EQ(Random(1000), 289);
    RandSeed = 12345;
    EXPECT_DOUBLE_EQ(Random(), 1655067934 / 4294967296.0);

    // A seed whose successor is 0xFFFFFFFF: the top of the generator stays inside the range.
    RandSeed = 1298181734;
    EXPECT_EQ(Random(10), 9);
    RandSeed = 1298181734;
    EXPECT_LT(Random(), 1.0);
    RandSeed = saved;
}

}  // namespace sysutils_test
