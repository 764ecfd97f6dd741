// Bytes as hexadecimal text and text with percent escapes: the one encoder behind every hex
// dump, digest text, entry identifier and URL escape of the system. Each caller keeps its own
// letter case and its own set of characters that pass unescaped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

enum class THexCase { Upper, Lower };

// Two digits per byte, high nibble first.
std::string HexEncode(const void* data, std::size_t size, THexCase letters = THexCase::Upper);
inline std::string HexEncode(std::string_view bytes, THexCase letters = THexCase::Upper)
{
    return HexEncode(bytes.data(), bytes.size(), letters);
}

// The bytes of a text of digit pairs (either letter case); false for an odd length or any
// other character, leaving `bytes` empty.
bool HexDecode(std::string_view hex, std::string& bytes);

// A character that may stand as itself in the caller's escaped text.
using TPassesUnescaped = bool (*)(unsigned char c);

// Every byte that `passes` refuses as "%" and two hexadecimal digits; a null `passes` escapes
// every byte.
std::string PercentEncode(std::string_view text, TPassesUnescaped passes,
                          THexCase letters = THexCase::Upper);

} // namespace rt
