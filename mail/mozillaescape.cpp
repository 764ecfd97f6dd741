#include "mail/mozillaescape.h"

#include "runtime/text/sysutils.h"

namespace {

bool IsLineBreak(uint8_t c)
{
    return c == '\r' || c == '\n';
}

} // namespace

void TEscapeWideStringMozilla::EscapeChar(const uint8_t* input, int32_t remaining,
                                          int32_t& consumed, int32_t& outputLength,
                                          const uint8_t*& output)
{
    if (input[0] == '$' && remaining >= 3) {
        const int high = rt::HexDigitValue(input[1]);
        const int low = rt::HexDigitValue(input[2]);
        // A "$" without two digits is an ordinary character.
        if (high < 0 || low < 0)
            return;
        uint8_t* buffer = ReserveBuffer(1);
        buffer[0] = static_cast<uint8_t>(high * 16 + low);
        output = buffer;
        outputLength = 1;
        consumed = 3;
    } else if (input[0] == '\\' && remaining >= 2) {
        if (IsLineBreak(input[1])) {
            // A continuation: CR LF (or LF CR) is one break; a lone LF or CR is one too, and the
            // character after it belongs to the value.
            consumed = remaining >= 3 && IsLineBreak(input[2]) && input[2] != input[1] ? 3 : 2;
            outputLength = 0;
            output = input;
        } else {
            output = input + 1;
            outputLength = 1;
            consumed = 2;
        }
    }
}

std::string DecodeMozillaEscapes(std::string_view text)
{
    if (text.empty())
        return {};
    return TEscapeString::ConvertString(&CreateEscaper<TEscapeWideStringMozilla>, text);
}
