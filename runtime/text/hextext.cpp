#include "runtime/text/hextext.h"

#include "runtime/text/sysutils.h"

#include <utility>

namespace rt {

namespace {

const char* Digits(THexCase letters)
{
    return letters == THexCase::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
}

} // namespace

std::string HexEncode(const void* data, std::size_t size, THexCase letters)
{
    const char* digits = Digits(letters);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool HexDecode(std::string_view hex, std::string& bytes)
{
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    std::string result;
    result.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigitValue(static_cast<unsigned char>(hex[i]));
        const int low = HexDigitValue(static_cast<unsigned char>(hex[i + 1]));
        if (high < 0 || low < 0)
            return false;
        result += static_cast<char>(high * 16 + low);
    }
    bytes = std::move(result);
    return true;
}

std::string PercentEncode(std::string_view text, TPassesUnescaped passes, THexCase letters)
{
    const char* digits = Digits(letters);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (passes != nullptr && passes(c)) {
            escaped += ch;
        } else {
            escaped += '%';
            escaped += digits[c >> 4];
            escaped += digits[c & 15];
        }
    }
    return escaped;
}

} // namespace rt
