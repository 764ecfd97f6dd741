#include "foundation/encoders/escapers.h"

#include "runtime/core/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

namespace escapers_test {

using namespace std::string_literals;

namespace {

std::string Url(std::string_view text)
{
    return TEscapeString::ConvertString(CreateEscaper<TEscapeStringURL>, text);
}

std::string ToUtf8(std::wstring_view text)
{
    return TEscapeString::ConvertFromWide(CreateEscaper<TEscapeStringUnicodeToUTF8>, text);
}

std::wstring FromUtf8(std::string_view text)
{
    return TEscapeString::ConvertToWide(CreateEscaper<TEscapeStringUTF8toUnicode>, text);
}

} // namespace

TEST(EscapeStringURL, EscapesEveryByteOutsideTheURLSet)
{
    const std::string_view unchanged =
        "!$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz";
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        char escaped[4];
        snprintf(escaped, sizeof escaped, "%%%02X", byte);
        const bool passes = unchanged.find(static_cast<char>(byte)) != std::string_view::npos;
        EXPECT_EQ(Url(one), passes ? one : std::string(escaped)) << "byte " << byte;
    }
}

TEST(EscapeStringURL, MixedText)
{
    const struct {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"\t", "%09"},
        {"caf\xE9", "caf%E9"},
        {"~user/a?b=c&d", "%7Euser/a?b=c&d"},
        {"50% \"off\"#1", "50%25%20%22off%22%231"},
        {"\0x"s, "%00x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Url(c.input), c.expected) << c.input;
}

TEST(EscapeStringUnicodeToUTF8, EncodesEachUnit)
{
    const struct {
        std::wstring input;
        std::string expected;
    } cases[] = {
        {L"", ""},
        {L"A\x7F", "A\x7F"},
        {L"\x00E9", "\xC3\xA9"},
        {L"\x07FF", "\xDF\xBF"},
        {L"\x0800", "\xE0\xA0\x80"},
        {L"\x20AC", "\xE2\x82\xAC"},
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {L"\0"s, "\0"s},
        // U+1F600: each surrogate unit gets its own three bytes.
        {L"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(c.input), c.expected);
}

TEST(EscapeStringUTF8toUnicode, DecodesSequences)
{
    const struct {
        std::string input;
        std::wstring expected;
    } cases[] = {
        {"", L""},
        {"plain", L"plain"},
        {"a\xC3\xA9z", L"a\x00E9z"},
        {"\xE2\x82\xAC", L"\x20AC"},
        {"\xEF\xBF\xBF", L"\xFFFF"},
        // Four bytes give a surrogate pair, not a value cut to 16 bits.
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"\xF0\x90\x80\x80", L"\xD800\xDC00"},
        {"\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
        // Surrogates written unit by unit read back as the same pair.
        {"\xED\xA0\xBD\xED\xB8\x80", L"\xD83D\xDE00"},
        // No character: a continuation byte without its lead, values past U+10FFFF.
        {"a\x80z", L"a\xFFFDz"},
        {"\xBF", L"\xFFFD"},
        {"\xF7\xBF\xBF\xBF", L"\xFFFD"},
        {"\xF8\x88\x80\x80\x80", L"\xFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FromUtf8(c.input), c.expected) << c.input;
}

TEST(EscapeStringUTF8toUnicode, EveryUnitReadsBackFromItsOwnEncoding)
{
    std::wstring all;
    for (unsigned unit = 1; unit <= 0xFFFF; ++unit)
        all += static_cast<wchar_t>(unit);
    all += L"\xD83D\xDE00\xDBFF\xDFFF";
    EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
}

TEST(EscapeStringUTF8toUnicode, InputEndingInsideASequenceRaises)
{
    for (const std::string& input : {"\xC3"s, "ok\xC3"s, "\xE2\x82"s, "\xF0\x9F\x98"s}) {
        try {
            FromUtf8(input);
            ADD_FAILURE() << "no error for " << input;
        } catch (const rt::EConvertError& e) {
            EXPECT_EQ(e.Message(), "Malformed UTF-8 data detected");
        }
    }
}

TEST(EscapeStringUnicodeToUTF8, OddByteCountRaises)
{
    try {
        TEscapeString::ConvertString(CreateEscaper<TEscapeStringUnicodeToUTF8>, "A\0B"s);
        ADD_FAILURE() << "no error";
    } catch (const rt::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Malformed UCS-2 data detected");
    }
}

namespace {

// Exercises every way a step can answer: "x" becomes "<x>" from the work buffer, "w" a long
// block, "d" is dropped, "p" takes the next byte with it but writes only itself, "!" sets the
// abort flag, everything else passes.
class TTestEscaper : public TEscapeString {
public:
    std::atomic<bool>* abortFlag = nullptr;

protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override
    {
        switch (input[0]) {
        case 'x': {
            uint8_t* buffer = ReserveBuffer(3);
            buffer[0] = '<';
            buffer[1] = 'x';
            buffer[2] = '>';
            outputLength = 3;
            output = buffer;
            break;
        }
        case 'w': {
            uint8_t* buffer = ReserveBuffer(100);
            std::fill(buffer, buffer + 100, 'W');
            outputLength = 100;
            output = buffer;
            break;
        }
        case 'd':
            outputLength = 0;
            break;
        case 'p':
            consumed = remaining >= 2 ? 2 : 1;
            outputLength = 1;
            break;
        case '!':
            *abortFlag = true;
            break;
        }
    }
};

} // namespace

TEST(EscapeString, StepAnswersShapeTheOutput)
{
    TTestEscaper escaper;
    EXPECT_EQ(escaper.ConvertText("abxcddpqe"), "ab<x>cpe");
    EXPECT_EQ(escaper.ConvertText("w"), std::string(100, 'W'));
    // The next conversion starts from an empty output.
    EXPECT_EQ(escaper.ConvertText(""), "");
    EXPECT_EQ(escaper.GetResultWide(), L"");
    EXPECT_EQ(escaper.ConvertText("dd"), "");
}

TEST(EscapeString, LongOutputSpansSeveralChunks)
{
    std::string input, expected;
    for (int i = 0; i < 40000; ++i) {
        input += "ab x";
        expected += "ab <x>";
    }
    TTestEscaper escaper;
    EXPECT_EQ(escaper.ConvertText(input), expected);
    EXPECT_EQ(escaper.ConvertText("short x"), "short <x>");
}

TEST(EscapeString, AbortFlagIsReadBeforeEachUnit)
{
    std::atomic<bool> abort{false};
    TTestEscaper escaper;
    escaper.abortFlag = &abort;
    const std::string input = "ab!xyz";
    EXPECT_EQ(escaper.Convert(input.data(), static_cast<int32_t>(input.size()), &abort), E_ABORT);
    EXPECT_EQ(escaper.GetResult(), "ab!");
    EXPECT_EQ(escaper.Convert(input.data(), static_cast<int32_t>(input.size()), &abort), E_ABORT);
    EXPECT_EQ(escaper.GetResult(), "");
    abort = false;
    const std::string plain = "axb";
    EXPECT_EQ(escaper.Convert(plain.data(), static_cast<int32_t>(plain.size()), &abort), S_OK);
    EXPECT_EQ(escaper.GetResult(), "a<x>b");
}

}  // namespace escapers_test
