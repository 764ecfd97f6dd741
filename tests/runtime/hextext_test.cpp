#include "runtime/text/hextext.h"

#include <gtest/gtest.h>

#include <cctype>

namespace hextext_test {

namespace {

TEST(HexText, EncodesBytesInTheAskedCase)
{
    const std::string bytes("\x00\x01\x7f\x80\xab\xff", 6);
    EXPECT_EQ(rt::HexEncode(bytes), "00017F80ABFF");
    EXPECT_EQ(rt::HexEncode(bytes, rt::THexCase::Lower), "00017f80abff");
    EXPECT_EQ(rt::HexEncode(bytes.data(), 2), "0001");
    EXPECT_EQ(rt::HexEncode(""), "");
}

TEST(HexText, DecodesDigitPairsAndRefusesAnythingElse)
{
    struct Case {
        const char* hex;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"", true, ""},      {"00017F80abFf", true, std::string("\x00\x01\x7f\x80\xab\xff", 6)},
        {"0", false, ""},  // odd length
        {"0G", false, ""}, // not a digit
        {"12 4", false, ""}, {"-1", false, ""},
    };
    for (const Case& c : cases) {
        std::string bytes = "left over";
        EXPECT_EQ(rt::HexDecode(c.hex, bytes), c.ok) << c.hex;
        EXPECT_EQ(bytes, c.bytes) << c.hex;
    }
}

TEST(HexText, PercentEncodesWhatTheCallersSetRefuses)
{
    const auto alnum = [](unsigned char c) { return std::isalnum(c) != 0; };
    struct Case {
        std::string text;
        rt::TPassesUnescaped passes;
        rt::THexCase letters;
        const char* escaped;
    };
    const Case cases[] = {
        {"a b#1", alnum, rt::THexCase::Upper, "a%20b%231"},
        {"\xe9/\x0a", alnum, rt::THexCase::Upper, "%E9%2F%0A"},
        {"\xe9/\x0a", alnum, rt::THexCase::Lower, "%e9%2f%0a"},
        {std::string("a\0b", 3), alnum, rt::THexCase::Upper, "a%00b"},
        {"ab", nullptr, rt::THexCase::Upper, "%61%62"},
        {"", alnum, rt::THexCase::Upper, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::PercentEncode(c.text, c.passes, c.letters), c.escaped) << c.text;
}

} // namespace

}  // namespace hextext_test
