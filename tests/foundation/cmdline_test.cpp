#include "foundation/system/cmdline.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>
#include <vector>

namespace cmdline_test {

TEST(CommandLine, FindSwitchInCommandLine)
{
    struct Case {
        const char* text;
        const char* name;
        bool skipFirst;
        bool caseSensitive;
        const char* separators;
        int index;
        const char* value;
    };
    const Case cases[] = {
        {"program /INSTALLFOLDER=C:\\Dir -SILENT", "INSTALLFOLDER", true, false, ":=", 1,
         "C:\\Dir"},
        {"program /INSTALLFOLDER=C:\\Dir -SILENT", "silent", true, false, ":=", 2, ""},
        {"program /a=1", "A", true, false, ":=", 1, "1"},
        {"program /a=1", "A", true, true, ":=", 0, ""},
        {"program /LOG:C:\\x=1", "LOG", true, false, ":=", 1, "C:\\x=1"},
        {"program /a=1", "a=1", true, false, "", 1, ""},
        // A lone switch character is no switch, and other tokens are counted and skipped.
        {"program / - x -y", "y", true, false, ":=", 4, ""},
        {"program / -", "", true, false, ":=", 0, ""},
        {"program /=v", "", true, false, ":=", 1, "v"},
        {"program \"/DIR=C:\\Program Files\\X\" /Q", "DIR", true, false, ":=", 1,
         "C:\\Program Files\\X"},
        {"program \"/DIR=C:\\Program Files\\X\" /Q", "Q", true, false, ":=", 2, ""},
        {"program +q", "q", true, false, ":=", 0, ""},
        {"program /X=1", "Y", true, false, ":=", 0, ""},
        // Without skipping, the first token is a candidate like any other.
        {"/a /b", "a", false, false, ":=", 1, ""},
        {"/a /b", "a", true, false, ":=", 0, ""},
        {"", "a", true, false, ":=", 0, ""},
    };
    for (const Case& c : cases) {
        std::string value = "stale";
        EXPECT_EQ(FindSwitchInCommandLine(c.text, c.name, value, c.skipFirst, c.caseSensitive,
                                          c.separators, "-/"),
                  c.index)
            << c.text << " / " << c.name;
        EXPECT_EQ(value, c.value) << c.text << " / " << c.name;
    }
}

TEST(CommandLine, FindCommandLineSwitchReadsTheProcessCommandLine)
{
    // The test runner passes --gtest_color=no; the switch's name is "-gtest_color".
    std::string value;
    if (std::string(GetCommandLineA()).find("--gtest_color=no") == std::string::npos)
        GTEST_SKIP() << "started without --gtest_color=no";
    EXPECT_GT(FindCommandLineSwitch("-GTEST_COLOR", value), 0);
    EXPECT_EQ(value, "no");
    EXPECT_EQ(FindCommandLineSwitch("-GTEST_COLOR", value, "-/", true), 0);
}

TEST(CommandLine, SplitCommandLine)
{
    std::string program;
    rt::TStringList list;
    list.Add("old");
    SplitCommandLine("prog \"a b\"  c \"\"", program, list);
    EXPECT_EQ(program, "prog");
    EXPECT_EQ(list.CommaText(), "\"a b\",c");
}

TEST(CommandLine, SplitExecutableAndParams)
{
    struct Case {
        const char* text;
        const char* program;
        const char* parameters;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\App\\app.exe\" /x", "C:\\Program Files\\App\\app.exe", "/x"},
        {"C:\\My Folder\\Sub Dir\\run -y", "C:\\My Folder\\Sub Dir\\run", "-y"},
        {"C:\\App\\APP.EXE -a -b", "C:\\App\\APP.EXE", "-a -b"},
        {"C:\\app.exe", "C:\\app.exe", ""},
        {"\"C:\\A B\\tool\" --flag", "C:\\A B\\tool", "--flag"},
        {"\"C:\\A B\\tool", "C:\\A B\\tool", ""},
        {"notepad file.txt", "notepad", "file.txt"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string program = "stale", parameters = "stale";
        SplitExecutableAndParams(c.text, program, parameters);
        EXPECT_EQ(program, c.program) << c.text;
        EXPECT_EQ(parameters, c.parameters) << c.text;
    }
}

TEST(TextTools, DelimitedItemsAndLastPos)
{
    struct Case {
        int index;
        const char* text;
        const char* delimiter;
        const char* item;
    };
    const Case cases[] = {
        {1, "aXXbxxc", "xx", "a"}, {2, "aXXbxxc", "xx", "b"}, {3, "aXXbxxc", "xx", "c"},
        {4, "aXXbxxc", "xx", ""},  {0, "aXXbxxc", "xx", ""},  {1, "abc", ",", "abc"},
        {2, "abc", ",", ""},       {2, "a,,b", ",", ""},      {3, "a,,b", ",", "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDelimitedItem(c.index, c.text, c.delimiter), c.item)
            << c.text << " #" << c.index;

    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("aa", "aaa"), 2);
    EXPECT_EQ(LastPos("x", "abc"), 0);
    EXPECT_EQ(LastPos("abc", "ab"), 0);
    EXPECT_EQ(LastPos("", "abc"), 0);
}

TEST(TextTools, DelimitedFieldsAndTokenizer)
{
    struct Case {
        const char* text;
        int field;
        const char* expected;
    };
    const Case cases[] = {
        {"a,,c", 1, "a"}, {"a,,c", 2, ""}, {"a,,c", 3, "c"},
        {"a,,c", 4, ""},  {"a,,c", 0, ""}, {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDelimitedField(c.text, c.field, ','), c.expected) << c.text << " #" << c.field;

    // Each token with whether a delimiter followed it; an empty token has no pointer.
    const std::string text = "ab,,c";
    TTokenizer tokenizer;
    InitTokenizer(tokenizer, text, ',');
    EXPECT_EQ(tokenizer.Position, -1);
    const char* token = nullptr;
    int length = 0;
    EXPECT_TRUE(GetNextToken(tokenizer, token, length));
    EXPECT_EQ(std::string(token, length), "ab");
    EXPECT_EQ(tokenizer.Position, 2);
    EXPECT_TRUE(GetNextToken(tokenizer, token, length));
    EXPECT_EQ(token, nullptr);
    EXPECT_EQ(length, 0);
    std::string last;
    EXPECT_FALSE(GetNextTokenStr(tokenizer, last));
    EXPECT_EQ(last, "c");
    EXPECT_FALSE(GetNextToken(tokenizer, token, length));
    EXPECT_EQ(token, nullptr);

    InitTokenizer(tokenizer, text, ',');
    EXPECT_TRUE(SkipTokens(tokenizer, 2));
    InitTokenizer(tokenizer, text, ',');
    EXPECT_FALSE(SkipTokens(tokenizer, 3));
}

TEST(TextTools, TextToEnumSet)
{
    std::vector<std::string_view> names = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    struct Case {
        const char* text;
        uint32_t before;
        uint32_t after;
    };
    const Case cases[] = {
        {"[fsBold, fsItalic]", 0, 0b0001}, // pieces are not trimmed
        {"[fsItalic,fsStrikeOut]", 0, 0b1010},
        {"[fsbold]", 0, 0b0001},
        {"[nope,fsUnderline]", 0, 0b0100},
        {"[fsBold,,fsItalic]", 0, 0b0001}, // reading ends at an empty piece
        {"[fsItalic]", 0b0100, 0b0110},    // elements already in the set stay
        {"[]", 0, 0},
        {"x", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t set = c.before;
        TextToEnumSet(c.text, names, set);
        EXPECT_EQ(set, c.after) << c.text;
    }

    // Ordinals above 31 do not fit the set.
    std::vector<std::string> many;
    for (int i = 0; i < 33; ++i)
        many.push_back("v" + std::to_string(i));
    std::vector<std::string_view> manyNames(many.begin(), many.end());
    uint32_t set = 0;
    TextToEnumSet("[v31,v32]", manyNames, set);
    EXPECT_EQ(set, 0x80000000u);
}

}  // namespace cmdline_test
