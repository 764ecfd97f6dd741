// The keyed stream adapter: every byte is combined by exclusive or with a character of a key.
// Encoding and decoding are the same transform, so applying it twice gives the input back. It
// keeps data from reading as plain text; it does not protect it.
//
// The key position cycles over all characters of the key but its last one (a key of n
// characters repeats every n - 1 bytes). Stored data depend on this, so it stays.
#pragma once

#include "foundation/encoders/encoders.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TBaseEncoderStreamAdapter : public TBaseEncoder {
public:
    // Transforms the source from its current position into the target at its position; the
    // target ends after the bytes written. False, with the bytes written so far in the target,
    // when the transform fails (a failing stream, or a key of fewer than two characters).
    bool Encode(rt::TStream& source, rt::TStream& target) override;
    bool Decode(rt::TStream& source, rt::TStream& target) override;

    const std::string& Key() const { return key_; }
    void SetKey(std::string_view text) { key_ = text; }
    // The size of the read and write buffers; it does not change the output.
    uint16_t BlockSize() const { return blockSize_; }
    void SetBlockSize(uint16_t value) { blockSize_ = value; }

private:
    bool Transform(rt::TStream& source, rt::TStream& target);

    std::string key_;
    uint16_t blockSize_ = 2048;
};

// An adapter with the given key and a block size of the key's length.
std::unique_ptr<TBaseEncoderStreamAdapter> CreateKeyedAdapter(std::string_view key);
// The transform of a whole text. Raises EConvertError for a key of fewer than two characters.
std::string EncodeWithKey(std::string_view text, std::string_view key);
std::string DecodeWithKey(std::string_view text, std::string_view key);
