#include "toolbar/lib/browser/safeurlescaper.h"

#include "runtime/text/hextext.h"

#include <array>
#include <cstring>

namespace toolbarlib {

namespace {

bool NeedsLowerCaseEscape(uint8_t c)
{
    return c >= 128 || c == ' ' || c == '%' || c == '&' || c == ',' || c == '/';
}

// Windows-1252 codes of accented Latin letters and the base letter each stands for; the other
// letters (ligatures, eth, thorn, sharp s, o with stroke) have no single base letter.
constexpr std::array<uint8_t, 256> BuildAccentMap()
{
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    auto range = [&map](int first, int last, char base) {
        for (int i = first; i <= last; ++i)
            map[i] = static_cast<uint8_t>(base);
    };
    range(138, 138, 'S');
    range(142, 142, 'Z');
    range(154, 154, 's');
    range(158, 158, 'z');
    range(159, 159, 'Y');
    range(192, 197, 'A');
    range(199, 199, 'C');
    range(200, 203, 'E');
    range(204, 207, 'I');
    range(209, 209, 'N');
    range(210, 214, 'O');
    range(217, 220, 'U');
    range(221, 221, 'Y');
    range(224, 229, 'a');
    range(231, 231, 'c');
    range(232, 235, 'e');
    range(236, 239, 'i');
    range(241, 241, 'n');
    range(242, 246, 'o');
    range(249, 252, 'u');
    range(253, 253, 'y');
    range(255, 255, 'y');
    return map;
}

constexpr std::array<uint8_t, 256> kAccentMap = BuildAccentMap();

} // namespace

void TEscapeStringSafeURL::EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                                      int32_t& outputLength, const uint8_t*& output)
{
    const uint8_t c = input[0];
    if (!NeedsLowerCaseEscape(c)) {
        TEscapeStringURL::EscapeChar(input, remaining, consumed, outputLength, output);
        return;
    }
    const std::string escaped = rt::PercentEncode(
        std::string_view(reinterpret_cast<const char*>(input), 1), nullptr, rt::THexCase::Lower);
    uint8_t* buffer = ReserveBuffer(3);
    std::memcpy(buffer, escaped.data(), 3);
    outputLength = 3;
    output = buffer;
}

bool IsPlainHostText(const std::string& text)
{
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                           (c >= 'a' && c <= 'z') || std::strchr("!'()*.~", c) != nullptr;
        if (!plain || c == 0)
            return false;
    }
    return true;
}

std::string MapAccentedChars(const std::string& text)
{
    std::string result = text;
    for (char& ch : result)
        ch = static_cast<char>(kAccentMap[static_cast<unsigned char>(ch)]);
    return result;
}

} // namespace toolbarlib
