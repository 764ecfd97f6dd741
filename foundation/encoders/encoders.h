// Stream encoders and hexadecimal text. Two separate encoder bases of the same shape exist:
// TEncoder (the library's own encoders and the scrambler) and TBaseEncoder (one Base64 encoder
// and the keyed stream adapter). They are not interchangeable: a class reference of one kind
// never creates an encoder of the other.
#pragma once

#include "runtime/streams/stream.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

class TEncoder {
public:
    TEncoder() = default;
    virtual ~TEncoder() = default;
    TEncoder(const TEncoder&) = delete;
    TEncoder& operator=(const TEncoder&) = delete;

    virtual bool Encode(rt::TStream& source, rt::TStream& target) = 0;
    virtual bool Decode(rt::TStream& source, rt::TStream& target) = 0;
};

class TBaseEncoder {
public:
    TBaseEncoder() = default;
    virtual ~TBaseEncoder() = default;
    TBaseEncoder(const TBaseEncoder&) = delete;
    TBaseEncoder& operator=(const TBaseEncoder&) = delete;

    virtual bool Encode(rt::TStream& source, rt::TStream& target) = 0;
    virtual bool Decode(rt::TStream& source, rt::TStream& target) = 0;
};

// Class references: calling one creates a new encoder of the class it names, e.g.
//   TEncoderClass encoderClass = CreateEncoder<TIAEncryption>;  ... encoderClass()->Encode(...)
using TEncoderClass = std::unique_ptr<TEncoder> (*)();
using TBaseEncoderClass = std::unique_ptr<TBaseEncoder> (*)();

template <class T> std::unique_ptr<TEncoder> CreateEncoder()
{
    static_assert(std::is_base_of_v<TEncoder, T>);
    return std::make_unique<T>();
}

template <class T> std::unique_ptr<TBaseEncoder> CreateBaseEncoder()
{
    static_assert(std::is_base_of_v<TBaseEncoder, T>);
    return std::make_unique<T>();
}

// Parses the first length characters of the trimmed text as hexadecimal digits (either case),
// with an optional leading "-"; 32-bit arithmetic that wraps. False for an empty text or any
// other character; value is set only on success.
[[nodiscard]] bool TryHexToInt(std::wstring_view text, int length, int32_t& value);
[[nodiscard]] bool TryHexToInt(std::string_view text, int length, int32_t& value);
// The same over the whole trimmed text.
[[nodiscard]] bool TryHexTextToInt(std::wstring_view text, int32_t& value);
[[nodiscard]] bool TryHexTextToInt(std::string_view text, int32_t& value);
