// The escapes of Mozilla's text databases: "$" and two hexadecimal digits stand for that byte, a
// backslash makes the next character literal, and a backslash before a line break continues the
// value on the next line. The Mork reader decodes its cell values with it; the browser checks of
// the setup wizard use the same decoder.
#pragma once

#include "foundation/encoders/escapers.h"

class TEscapeWideStringMozilla : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// The text decoded; empty stays empty.
std::string DecodeMozillaEscapes(std::string_view text);
