// Value texts shared by the text-based storages: wide strings as UTF-8 (every UTF-16 unit on its
// own, as stored values always had it) and binaries as Base64 on one line.
#pragma once

#include "runtime/streams/stream.h"

#include <string>
#include <string_view>

std::string WideToUtf8Text(std::wstring_view text);
// Raises EConvertError "Malformed UTF-8 data detected" when the text ends inside a sequence.
std::wstring Utf8TextToWide(std::string_view text);

// The whole stream (read from its start) as Base64; a nil stream gives an empty text.
std::string StreamToBase64(rt::TStream* stream);
// Appends the decoded bytes to the stream at its position.
void Base64ToStream(std::string_view text, rt::TStream& stream);
