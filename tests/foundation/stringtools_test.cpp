#include "foundation/core/stringtools.h"

#include "foundation/core/exceptions.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace stringtools_test {

TEST(StringTools, ReplaceMultipleScansOnceAndTheLowerIndexWins)
{
    struct Case {
        std::string text;
        std::vector<std::string> oldPatterns, newTexts;
        std::string expected;
    } cases[] = {
        {"a%X%b%Y%", {"%X%", "%Y%"}, {"1", "2"}, "a1b2"},
        {"a%X%b%Y%", {"%X", "%X%"}, {"1", "2"}, "a1%b%Y%"},
        // Replaced text is never searched again.
        {"%A%%B%", {"%A%", "%B%"}, {"%B%", "x"}, "%B%x"},
        {"no patterns here", {"%X%"}, {"1"}, "no patterns here"},
        {"%X", {"%X%"}, {"1"}, "%X"},
        {"", {"%X%"}, {"1"}, ""},
        {std::string("a\0%X%", 5),
         {"%X%"},
         {"1"},
         std::string("a\0"
                     "1",
                     3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceMultiple(c.text, c.oldPatterns, c.newTexts), c.expected) << c.text;

    // Longer than one 64 KB output block.
    std::string longText, expected;
    for (int i = 0; i < 30000; ++i) {
        longText += "%X%-";
        expected += "abc-";
    }
    EXPECT_EQ(ReplaceMultiple(longText, {"%X%"}, {"abc"}), expected);

    EXPECT_THROW(ReplaceMultiple("x", {"a", "b"}, {"1"}), EQPXException);
}

TEST(StringTools, WideReplaceMultipleMatchesCaseByChoice)
{
    const std::vector<std::wstring> patterns{L"%name%", L"%dir%"};
    const std::vector<std::wstring> values{L"Joe", L"C:\\x"};
    EXPECT_EQ(WideReplaceMultiple(L"%NAME% in %dir%", patterns, values, false), L"Joe in C:\\x");
    EXPECT_EQ(WideReplaceMultiple(L"%NAME% in %dir%", patterns, values, true), L"%NAME% in C:\\x");
    EXPECT_EQ(WideReplaceMultiple(L"a%X%b%Y%", {L"%X", L"%X%"}, {L"1", L"2"}, true), L"a1%b%Y%");
}

TEST(StringTools, CommandLineTokens)
{
    struct Case {
        std::string commandLine;
        std::vector<std::string> tokens;
    } cases[] = {
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"  prog\t/x  ", {"prog", "/x"}},
        // Quotes join stretches into one token and are removed.
        {"\"C:\\Program Files\\p.exe\" /D=\"x y\"z", {"C:\\Program Files\\p.exe", "/D=x yz"}},
        // An empty pair where a token would start is skipped.
        {"prog \"\" last", {"prog", "last"}},
        {"prog \"open end", {"prog", "open end"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(c.tokens.size());
        EXPECT_EQ(CountCommandLineTokens(c.commandLine), count) << c.commandLine;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(GetCommandLineToken(c.commandLine, i), c.tokens[i]) << c.commandLine;
        EXPECT_EQ(GetCommandLineToken(c.commandLine, count), "") << c.commandLine;
    }

    std::string token;
    const char* text = "one two";
    const char* rest = GetNextCommandLineToken(text, token);
    EXPECT_EQ(token, "one");
    EXPECT_EQ(rest, text + 3);
}

TEST(StringTools, PrefixesAndSuffixes)
{
    EXPECT_TRUE(StringStartsWith("Hello", "He"));
    EXPECT_FALSE(StringStartsWith("Hello", "he"));
    EXPECT_TRUE(StringStartsWith("Hello", "hE", true));
    EXPECT_TRUE(StringStartsWith("Hello", ""));
    EXPECT_FALSE(StringStartsWith("He", "Hello"));
    EXPECT_TRUE(StringEndsWith("file.TXT", ".txt", true));
    EXPECT_FALSE(StringEndsWith("file.TXT", ".txt"));
    EXPECT_FALSE(StringEndsWith("t", ".txt", true));
    // Only ASCII letters fold: 0xC4 and 0xE4 (A and a with diaeresis in code page 1252) differ.
    EXPECT_FALSE(StringStartsWith("\xC4x", "\xE4", true));
    EXPECT_TRUE(WideStringStartsWith(L"\u00C4rger", L"\u00E4r", true));
    EXPECT_FALSE(WideStringStartsWith(L"\u00C4rger", L"\u00E4r", false));
    EXPECT_FALSE(WideStringStartsWith(L"a", L"ab", true));
}

TEST(StringTools, PositionsAndCounts)
{
    struct Case {
        std::string sub, text;
        int start, expected;
    } cases[] = {
        {"b", "abcb", 3, 4},
        {"b", "abcb", 0, 0},
        {"b", "abcb", 5, 0},
        {"b", "abcb", 1, 2},
        {"", "abcb", 1, 0},
        {"b", "", 1, 0},
        {"x", "abcb", 1, 0},
        {"b", std::string("a\0b", 3), 1, 0}, // the text ends at its null character
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosFrom(c.sub, c.text, c.start), c.expected) << c.sub << " " << c.start;

    EXPECT_EQ(WidePosFrom(L"b", L"abcb", 2), 4);
    EXPECT_EQ(WidePosFrom(L"b", L"abcb", 0), 2);
    EXPECT_EQ(WidePosFrom(L"b", L"abcb", 4), 0);

    EXPECT_EQ(PosOfCharInSet("abc;d,e", MakeCharSet(",;")), 4);
    EXPECT_EQ(PosOfCharInSet(std::string("ab\0;", 4), MakeCharSet(";")), 0);

    EXPECT_EQ(CountChar(std::string("a,b,\0,", 6), ','), 2);
    EXPECT_EQ(CountCharInPChar("a,b,c", ','), 2);
    const char* text = "find the needle";
    EXPECT_EQ(FindInPChar(text, "needle"), text + 9);
    EXPECT_EQ(FindInPChar(text, "pin"), nullptr);
    EXPECT_EQ(FindInPChar(text, ""), nullptr);
}

TEST(StringTools, SplitAndJoin)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"", {""}},
        {",", {"", ""}},
        {std::string("a,b\0,c", 6), {"a", "b"}},
    };
    for (const Case& c : cases) {
        rt::TStringList list;
        list.Add("kept");
        SplitStringToList(c.text, ',', list);
        ASSERT_EQ(list.Count(), static_cast<int>(c.pieces.size()) + 1) << c.text;
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(list.Strings(static_cast<int>(i) + 1), c.pieces[i]) << c.text;
    }

    rt::TStringList list;
    EXPECT_EQ(JoinStringList(list, ", "), "");
    list.Add("a");
    EXPECT_EQ(JoinStringList(list, ", "), "a");
    list.Add("");
    list.Add("c");
    EXPECT_EQ(JoinStringList(list, ", "), "a, , c");
}

TEST(StringTools, NumbersAndAlignment)
{
    EXPECT_DOUBLE_EQ(VersionPartsToFloat(3, 1), 3.1);
    EXPECT_DOUBLE_EQ(VersionPartsToFloat(6, 12), 6.12);
    EXPECT_DOUBLE_EQ(VersionPartsToFloat(5, 0), 5.0);
    EXPECT_DOUBLE_EQ(VersionPartsToFloat(1, 100), 1.1);

    struct Case {
        int32_t value, alignment;
        int direction;
        int32_t expected;
    } cases[] = {
        {5000, 4096, 1, 8192}, {8192, 4096, 1, 8192}, {5000, 4096, 0, 4096},
        {5000, 0, 1, 5000},    {0, 4096, 1, 0},       {-5000, 4096, 0, -4096},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AlignValue(c.value, c.alignment, c.direction), c.expected) << c.value;
        EXPECT_EQ(AlignValue64(c.value, c.alignment, c.direction), c.expected) << c.value;
    }
    EXPECT_EQ(AlignValue64(0x100000001LL, 0x100000000LL, 1), 0x200000000LL);
}

TEST(StringTools, SuiteAndProductTypeNames)
{
    EXPECT_EQ(GetSuiteMaskNames(0x0111),
              "VER_SUITE_SMALLBUSINESS, VER_SUITE_TERMINAL, VER_SUITE_SINGLEUSERTS");
    EXPECT_EQ(GetSuiteMaskNames(32), "");
    EXPECT_EQ(GetSuiteMaskNames(512 | 64), "VER_SUITE_EMBEDDEDNT, VER_SUITE_PERSONAL");
    EXPECT_EQ(GetProductTypeName(2), "VER_NT_DOMAIN_CONTROLLER");
    EXPECT_EQ(GetProductTypeName(4), "");
}

// A sorted container whose compare is a member function, bound the way callers bind theirs.
class SortedNumbers {
public:
    explicit SortedNumbers(std::vector<int> items) : items_(std::move(items)) {}
    int Compare(int index, int32_t key) const { return items_[index] - key; }
    int Search(int32_t key, bool findFirst, bool insertionPoint) const
    {
        return BinarySearchByInteger(key, 0, static_cast<int>(items_.size()) - 1,
                                     std::bind_front(&SortedNumbers::Compare, this), findFirst,
                                     insertionPoint);
    }

private:
    std::vector<int> items_;
};

TEST(StringTools, BinarySearch)
{
    const SortedNumbers numbers({1, 3, 3, 3, 7});
    struct Case {
        int key;
        bool findFirst, insertionPoint;
        int expected;
    } cases[] = {
        {3, true, false, 1}, {3, true, true, 1},   {7, false, false, 4},
        {7, false, true, 4}, {4, true, false, -1}, {4, false, true, 4},
        {0, true, true, 0},  {9, true, true, 5},   {1, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbers.Search(c.key, c.findFirst, c.insertionPoint), c.expected)
            << c.key << " " << c.findFirst << " " << c.insertionPoint;
    // A match found without FindFirst is one of the equal items.
    int any = numbers.Search(3, false, false);
    EXPECT_TRUE(any >= 1 && any <= 3);

    const std::vector<std::string> names{"alpha", "beta", "gamma"};
    auto byName = [&](int index, const std::string& key) { return names[index].compare(key); };
    EXPECT_EQ(BinarySearchByString("beta", 0, 2, byName, false, false), 1);
    EXPECT_EQ(BinarySearchByString("delta", 0, 2, byName, false, true), 2);
    EXPECT_EQ(BinarySearchByString("delta", 5, 4, byName, false, false), 4); // empty range

    const double values[] = {0.5, 1.5, 2.5};
    auto byValue = [&](int index, const void* key) {
        double k = *static_cast<const double*>(key);
        return values[index] < k ? -1 : values[index] > k ? 1 : 0;
    };
    const double key = 2.5;
    EXPECT_EQ(BinarySearchByKey(&key, 0, 2, byValue, true, false), 2);
}

TEST(BoolTexts, StrToBoolAndBoolToStr)
{
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {
        {"2.5", true},  {"0", false},   {"-1", true},   {"false", false},
        {"TRUE", true}, {"True", true}, {"0.0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToBool(c.text), c.expected) << c.text;

    for (const char* text : {"yes", "", "truex"}) {
        try {
            StrToBool(text);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const rt::EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid boolean value");
        }
        bool value = true;
        EXPECT_FALSE(TryStrToBool(text, value)) << text;
        EXPECT_FALSE(StrToBoolDef(text, false)) << text;
        EXPECT_TRUE(StrToBoolDef(text, true)) << text;
    }

    EXPECT_EQ(BoolToStr(true, false), "-1");
    EXPECT_EQ(BoolToStr(false, false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
    EXPECT_EQ(BoolToStr(false, true), "False");
    // What BoolToStr writes, StrToBool reads back.
    for (bool value : {false, true})
        for (bool texts : {false, true})
            EXPECT_EQ(StrToBool(BoolToStr(value, texts)), value);
}

TEST(StringTools, ExpandEnvironmentString)
{
    SetEnvironmentVariableA("NEXORA_TEST_VAR", "expanded");
    SetEnvironmentVariableW(L"NEXORA_TEST_WIDE", L"\u00E9t\u00E9");
    EXPECT_EQ(ExpandEnvironmentString("a %NEXORA_TEST_VAR% b"), "a expanded b");
    EXPECT_EQ(ExpandEnvironmentString("%NEXORA_NO_SUCH_VAR%"), "%NEXORA_NO_SUCH_VAR%");
    EXPECT_EQ(ExpandEnvironmentString(""), "");
    EXPECT_EQ(ExpandEnvironmentStringW(L"[%NEXORA_TEST_WIDE%]"), L"[\u00E9t\u00E9]");
    SetEnvironmentVariableA("NEXORA_TEST_VAR", nullptr);
    SetEnvironmentVariableW(L"NEXORA_TEST_WIDE", nullptr);
}

}  // namespace stringtools_test
