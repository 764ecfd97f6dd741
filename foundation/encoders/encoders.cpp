#include "foundation/encoders/encoders.h"

#include "runtime/text/sysutils.h"

#include <algorithm>
#include <string>

namespace {

template <class Char>
bool ParseTrimmedHex(std::basic_string_view<Char> trimmed, int length, int32_t& value)
{
    // A length beyond the trimmed text would walk past its end: only what is there is read.
    length = std::min(length, static_cast<int>(trimmed.size()));
    if (length <= 0)
        return false;
    uint32_t result = 0;
    uint32_t weight = 1;
    for (int position = length; position >= 1; --position) {
        const auto c = static_cast<wchar_t>(trimmed[position - 1]);
        const int digit = rt::HexDigitValue(c);
        if (digit >= 0)
            result += weight * static_cast<uint32_t>(digit);
        else if (position == 1 && c == L'-')
            result = 0u - result;
        else
            return false;
        weight *= 16;
    }
    value = static_cast<int32_t>(result);
    return true;
}

} // namespace

bool TryHexToInt(std::wstring_view text, int length, int32_t& value)
{
    const std::wstring trimmed = rt::Trim(text);
    return ParseTrimmedHex<wchar_t>(trimmed, length, value);
}

bool TryHexToInt(std::string_view text, int length, int32_t& value)
{
    const std::string trimmed = rt::Trim(text);
    return ParseTrimmedHex<char>(trimmed, length, value);
}

bool TryHexTextToInt(std::wstring_view text, int32_t& value)
{
    const std::wstring trimmed = rt::Trim(text);
    return ParseTrimmedHex<wchar_t>(trimmed, static_cast<int>(trimmed.size()), value);
}

bool TryHexTextToInt(std::string_view text, int32_t& value)
{
    const std::string trimmed = rt::Trim(text);
    return ParseTrimmedHex<char>(trimmed, static_cast<int>(trimmed.size()), value);
}
