// Escaping of typed search terms for a search URL, and the host-name tests that decide whether
// typed text is a host name.
#pragma once

#include "foundation/encoders/escapers.h"

#include <string>

namespace toolbarlib {

// The URL escaper, except that the blank, "%", "&", ",", "/" and every byte of 128 or more
// become "%" and lower-case hexadecimal ("%20", "%2c", "%e9"): a search term must not bring
// its own query separators into the URL.
class TEscapeStringSafeURL : public TEscapeStringURL {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// Every character is one of ! ' ( ) * . 0-9 A-Z a-z ~ (the hyphen and the underscore are not);
// true for an empty text.
bool IsPlainHostText(const std::string& text);
// Each Windows-1252 accented Latin letter replaced by its base letter (a grave a by "a", and so
// on); other bytes unchanged, the length kept.
std::string MapAccentedChars(const std::string& text);

} // namespace toolbarlib
