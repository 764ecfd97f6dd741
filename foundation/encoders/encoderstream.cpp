#include "foundation/encoders/encoderstream.h"

#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t MinimumKeyLength = 2;

} // namespace

bool TBaseEncoderStreamAdapter::Encode(rt::TStream& source, rt::TStream& target)
{
    return Transform(source, target);
}

bool TBaseEncoderStreamAdapter::Decode(rt::TStream& source, rt::TStream& target)
{
    return Transform(source, target);
}

bool TBaseEncoderStreamAdapter::Transform(rt::TStream& source, rt::TStream& target)
{
    try {
        if (key_.size() < MinimumKeyLength || blockSize_ == 0)
            return false;
        const int64_t start = target.Position();
        const size_t keyEnd = key_.size() - 1; // the last character is never used
        std::vector<uint8_t> input(blockSize_);
        std::vector<uint8_t> output(blockSize_);
        int64_t total = 0;
        size_t filled = 0;
        size_t keyIndex = 0;
        for (int32_t got; (got = source.Read(input.data(), blockSize_)) > 0;) {
            for (int32_t k = 0; k < got; ++k) {
                output[filled++] =
                    input[static_cast<size_t>(k)] ^ static_cast<uint8_t>(key_[keyIndex]);
                if (filled == blockSize_) {
                    target.WriteBuffer(output.data(), static_cast<int32_t>(filled));
                    total += static_cast<int64_t>(filled);
                    filled = 0;
                }
                if (++keyIndex == keyEnd)
                    keyIndex = 0;
            }
        }
        target.WriteBuffer(output.data(), static_cast<int32_t>(filled));
        total += static_cast<int64_t>(filled);
        target.SetSize(start + total);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<TBaseEncoderStreamAdapter> CreateKeyedAdapter(std::string_view key)
{
    auto adapter = std::make_unique<TBaseEncoderStreamAdapter>();
    adapter->SetKey(key);
    adapter->SetBlockSize(static_cast<uint16_t>(std::min<size_t>(key.size(), UINT16_MAX)));
    return adapter;
}

namespace {

std::string TransformText(std::string_view text, std::string_view key)
{
    if (key.size() < MinimumKeyLength)
        throw rt::EConvertError("The key must have at least two characters");
    rt::TMemoryStream source;
    source.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    source.SetPosition(0);
    rt::TStringStream target;
    CreateKeyedAdapter(key)->Encode(source, target);
    return target.DataString();
}

} // namespace

std::string EncodeWithKey(std::string_view text, std::string_view key)
{
    return TransformText(text, key);
}

std::string DecodeWithKey(std::string_view text, std::string_view key)
{
    return TransformText(text, key);
}
