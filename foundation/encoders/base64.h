// Base64 (alphabet A-Z a-z 0-9 + /, pad "="), in two classes of the same name that encode alike
// and decode differently:
// - Base64Encoder::TBase64Encoder (a TBaseEncoder) is lenient: it drops a CR LF at the start of
//   a group of four and skips a group it cannot read; decoding always succeeds.
// - QPXBase64Encoder::TBase64Encoder (a TEncoder) is strict: tab, CR, LF and the byte 20 are
//   skipped anywhere, any other byte outside the alphabet, or input that ends inside a group,
//   fails and leaves the target empty.
// Encoding writes no line breaks. Encode and Decode read the source from its start and replace
// the target's content.
#pragma once

#include "foundation/encoders/encoders.h"

#include <string>
#include <string_view>

namespace Base64Encoder {

class TBase64Encoder : public TBaseEncoder {
public:
    bool Encode(rt::TStream& source, rt::TStream& target) override;
    bool Decode(rt::TStream& source, rt::TStream& target) override;

    static bool DecodeString(std::string_view text, rt::TStream& target);
    static std::string EncodeToString(rt::TStream& source);
};

} // namespace Base64Encoder

namespace QPXBase64Encoder {

class TBase64Encoder : public TEncoder {
public:
    bool Encode(rt::TStream& source, rt::TStream& target) override;
    bool Decode(rt::TStream& source, rt::TStream& target) override;

    static bool DecodeText(std::string_view text, rt::TStream& target);
    static std::string EncodeStreamToText(rt::TStream& source);
};

} // namespace QPXBase64Encoder

// The bytes that text decodes to with the strict decoder; empty when it does not decode.
std::string DecodeBase64Text(std::string_view text);
