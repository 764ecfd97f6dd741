#include "foundation/encoders/escapers.h"

#include "runtime/core/exceptions.h"
#include "runtime/text/hextext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Output chunks kept between conversions of one escaper.
constexpr uint32_t OutputKeepLimit = 1048576;

int32_t InputLengthOf(size_t bytes)
{
    if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw rt::ERangeError("Range check error");
    return static_cast<int32_t>(bytes);
}

} // namespace

// ---- TEscapeString ---------------------------------------------------------------------------

TEscapeString::TEscapeString() = default;
TEscapeString::~TEscapeString() = default;

uint8_t* TEscapeString::ReserveBuffer(int32_t size)
{
    if (workBuffer_ == nullptr || workBufferSize_ < size) {
        // The first buffer has the class's initial size; later ones grow in steps of 64.
        int32_t newSize = workBuffer_ == nullptr ? std::max(InitialBufferSize(), 1) : 0;
        if (newSize < size)
            newSize = (size + 63) / 64 * 64;
        workBuffer_ = std::make_unique<uint8_t[]>(static_cast<size_t>(newSize));
        workBufferSize_ = newSize;
    }
    return workBuffer_.get();
}

HRESULT TEscapeString::Convert(const void* input, int32_t length,
                               const std::atomic<bool>* abortFlag)
{
    output_.Reset(OutputKeepLimit);
    inputStart_ = static_cast<const uint8_t*>(input);
    inputLength_ = std::max(length, 0);
    if (workBuffer_ == nullptr)
        ReserveBuffer(InitialBufferSize());
    if (output_.Head() == nullptr && inputLength_ > 0) {
        // One first chunk of the expected output size spares most of the chaining.
        const double expected = std::ceil(inputLength_ * ExpansionRatio());
        if (expected > 0 && expected < std::numeric_limits<int32_t>::max())
            output_.AddChunk(static_cast<uint32_t>(expected));
    }

    const uint8_t* position = inputStart_;
    int32_t remaining = inputLength_;
    const uint8_t* runStart = nullptr;
    int32_t runLength = 0;
    while (remaining > 0) {
        if (abortFlag != nullptr && abortFlag->load(std::memory_order_acquire)) {
            if (runLength > 0)
                output_.Append(runStart, runLength);
            return E_ABORT;
        }
        int32_t consumed = 1;
        int32_t outputLength = 1;
        const uint8_t* output = nullptr;
        EscapeChar(position, remaining, consumed, outputLength, output);
        // A unit is at least one byte and never more than what is left.
        consumed = std::clamp(consumed, 1, remaining);
        if (output == nullptr && consumed == outputLength) {
            if (runLength == 0)
                runStart = position;
            runLength += consumed;
        } else {
            if (runLength > 0) {
                output_.Append(runStart, runLength);
                runLength = 0;
            }
            if (output == nullptr)
                outputLength = std::min(outputLength, remaining);
            output_.Append(output != nullptr ? output : position, outputLength);
        }
        position += consumed;
        remaining -= consumed;
    }
    if (runLength > 0)
        output_.Append(runStart, runLength);
    return S_OK;
}

std::string TEscapeString::ConvertBytes(const void* input, int32_t length)
{
    Convert(input, length);
    return GetResult();
}

std::string TEscapeString::ConvertText(std::string_view text)
{
    return ConvertBytes(text.data(), InputLengthOf(text.size()));
}

std::string TEscapeString::GetResult() const
{
    std::string result(static_cast<size_t>(output_.Size()), '\0');
    if (!result.empty())
        output_.CopyTo(result.data());
    return result;
}

std::wstring TEscapeString::GetResultWide() const
{
    const int32_t bytes = output_.Size();
    if (bytes < 2)
        return {};
    std::string raw(static_cast<size_t>(bytes), '\0');
    output_.CopyTo(raw.data());
    std::wstring result(static_cast<size_t>(bytes / 2), L'\0');
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<wchar_t>(static_cast<uint8_t>(raw[2 * i]) |
                                         static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    return result;
}

std::string TEscapeString::ConvertString(TEscapeStringClass escaperClass, std::string_view text)
{
    return escaperClass()->ConvertText(text);
}

std::wstring TEscapeString::ConvertToWide(TEscapeStringClass escaperClass, std::string_view text)
{
    const auto escaper = escaperClass();
    escaper->Convert(text.data(), InputLengthOf(text.size()));
    return escaper->GetResultWide();
}

std::string TEscapeString::ConvertFromWide(TEscapeStringClass escaperClass, std::wstring_view text)
{
    static_assert(sizeof(wchar_t) == 2, "wide text is UTF-16");
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw rt::ERangeError("Range check error");
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return escaperClass()->ConvertText(bytes);
}

// ---- UTF-8 and UCS-2 ---------------------------------------------------------------------------

void TEscapeStringUTF8toUnicode::EscapeChar(const uint8_t* input, int32_t remaining,
                                            int32_t& consumed, int32_t& outputLength,
                                            const uint8_t*& output)
{
    const uint8_t lead = input[0];
    int trailing = lead >= 252   ? 5
                   : lead >= 248 ? 4
                   : lead >= 240 ? 3
                   : lead >= 224 ? 2
                   : lead >= 192 ? 1
                                 : 0;
    uint64_t value = uint64_t(lead & (255u >> (trailing + 1))) << (6 * trailing);
    for (int i = 1; i <= trailing; ++i) {
        if (i >= remaining)
            throw rt::EConvertError("Malformed UTF-8 data detected");
        value += uint64_t(input[i] & 63u) << (6 * (trailing - i));
    }
    // A continuation byte without its lead, or a value beyond the last code point, stands for
    // no character: it becomes the replacement character rather than some unrelated one.
    if ((lead >= 128 && lead < 192) || value > 0x10FFFF)
        value = 0xFFFD;

    uint8_t* buffer;
    if (value > 0xFFFF) {
        const uint32_t offset = static_cast<uint32_t>(value - 0x10000);
        const uint32_t high = 0xD800 + (offset >> 10);
        const uint32_t low = 0xDC00 + (offset & 0x3FF);
        buffer = ReserveBuffer(4);
        buffer[0] = static_cast<uint8_t>(high);
        buffer[1] = static_cast<uint8_t>(high >> 8);
        buffer[2] = static_cast<uint8_t>(low);
        buffer[3] = static_cast<uint8_t>(low >> 8);
        outputLength = 4;
    } else {
        buffer = ReserveBuffer(2);
        buffer[0] = static_cast<uint8_t>(value);
        buffer[1] = static_cast<uint8_t>(value >> 8);
        outputLength = 2;
    }
    output = buffer;
    consumed = trailing + 1;
}

void TEscapeStringUnicodeToUTF8::EscapeChar(const uint8_t* input, int32_t remaining,
                                            int32_t& consumed, int32_t& outputLength,
                                            const uint8_t*& output)
{
    if (remaining < 2)
        throw rt::EConvertError("Malformed UCS-2 data detected");
    const uint32_t unit = input[0] | uint32_t(input[1]) << 8;
    uint8_t* buffer = ReserveBuffer(3);
    if (unit < 128) {
        buffer[0] = static_cast<uint8_t>(unit);
        outputLength = 1;
    } else if (unit < 2048) {
        buffer[0] = static_cast<uint8_t>(192 + (unit >> 6));
        buffer[1] = static_cast<uint8_t>(128 + (unit & 63));
        outputLength = 2;
    } else {
        buffer[0] = static_cast<uint8_t>(224 + (unit >> 12));
        buffer[1] = static_cast<uint8_t>(128 + ((unit >> 6) & 63));
        buffer[2] = static_cast<uint8_t>(128 + (unit & 63));
        outputLength = 3;
    }
    output = buffer;
    consumed = 2;
}

// ---- URL ---------------------------------------------------------------------------------------

namespace {

bool PassesUnescapedInURL(uint8_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    constexpr std::string_view others = "!$&'()*+,-./:;=?@[]_";
    return others.find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

void TEscapeStringURL::EscapeChar(const uint8_t* input, int32_t, int32_t&, int32_t& outputLength,
                                  const uint8_t*& output)
{
    const uint8_t c = input[0];
    if (PassesUnescapedInURL(c))
        return;
    const std::string escaped =
        rt::PercentEncode(std::string_view(reinterpret_cast<const char*>(input), 1), nullptr);
    uint8_t* buffer = ReserveBuffer(3);
    std::memcpy(buffer, escaped.data(), 3);
    outputLength = 3;
    output = buffer;
}
