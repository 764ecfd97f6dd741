#include "foundation/encoders/base64.h"

#include "runtime/streams/streams.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char PadChar = '=';
constexpr int32_t IoBlockSize = 4096;

// A read-only stream over text that stays alive for the stream's life.
class TTextReadStream : public rt::TCustomMemoryStream {
public:
    explicit TTextReadStream(std::string_view text)
    {
        SetPointer(const_cast<char*>(text.data()), static_cast<int64_t>(text.size()));
    }
};

// Reads until count bytes or the end of the stream.
int32_t ReadFull(rt::TStream& stream, uint8_t* buffer, int32_t count)
{
    int32_t total = 0;
    while (total < count) {
        const int32_t n = stream.Read(buffer + total, count - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

class TByteReader {
public:
    explicit TByteReader(rt::TStream& source) : source_(source) {}
    // The next byte, or -1 at the end.
    int Next()
    {
        if (position_ == filled_) {
            filled_ = source_.Read(buffer_.data(), IoBlockSize);
            position_ = 0;
            if (filled_ <= 0) {
                filled_ = 0;
                return -1;
            }
        }
        return buffer_[static_cast<size_t>(position_++)];
    }

private:
    rt::TStream& source_;
    std::array<uint8_t, IoBlockSize> buffer_;
    int32_t filled_ = 0;
    int32_t position_ = 0;
};

class TByteWriter {
public:
    explicit TByteWriter(rt::TStream& target) : target_(target) {}
    void Put(uint8_t byte)
    {
        if (used_ == IoBlockSize)
            Flush();
        buffer_[static_cast<size_t>(used_++)] = byte;
    }
    void Flush()
    {
        target_.WriteBuffer(buffer_.data(), used_);
        written_ += used_;
        used_ = 0;
    }
    int64_t Written() const { return written_; }

private:
    rt::TStream& target_;
    std::array<uint8_t, IoBlockSize> buffer_;
    int32_t used_ = 0;
    int64_t written_ = 0;
};

bool EncodeBase64(rt::TStream& source, rt::TStream& target)
{
    source.SetPosition(0);
    const int64_t size = source.Size();
    target.SetSize((std::max<int64_t>(size, 0) + 2) / 3 * 4);
    target.SetPosition(0);

    TByteWriter writer(target);
    std::array<uint8_t, 3 * 1024> block;
    for (;;) {
        const int32_t got = ReadFull(source, block.data(), static_cast<int32_t>(block.size()));
        for (int32_t i = 0; i < got; i += 3) {
            const int32_t left = got - i;
            const uint32_t group = uint32_t(block[i]) << 16 |
                                   (left > 1 ? uint32_t(block[i + 1]) << 8 : 0) |
                                   (left > 2 ? uint32_t(block[i + 2]) : 0);
            writer.Put(Alphabet[group >> 18]);
            writer.Put(Alphabet[(group >> 12) & 63]);
            writer.Put(left > 1 ? Alphabet[(group >> 6) & 63] : PadChar);
            writer.Put(left > 2 ? Alphabet[group & 63] : PadChar);
        }
        if (got < static_cast<int32_t>(block.size()))
            break;
    }
    writer.Flush();
    target.SetSize(writer.Written());
    return true;
}

// Writes the bytes of one group of four sextets (pads counted as zero sextets).
void PutGroup(TByteWriter& writer, const int (&values)[4], int pads)
{
    const uint32_t group = uint32_t(values[0]) << 18 | uint32_t(values[1]) << 12 |
                           uint32_t(values[2]) << 6 | uint32_t(values[3]);
    const int count = std::max(3 - pads, 0);
    for (int k = 0; k < count; ++k)
        writer.Put(static_cast<uint8_t>(group >> (16 - 8 * k)));
}

constexpr int AlphabetValue(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// ---- Lenient decoder ---------------------------------------------------------------------------

namespace Base64Encoder {

bool TBase64Encoder::Encode(rt::TStream& source, rt::TStream& target)
{
    return EncodeBase64(source, target);
}

bool TBase64Encoder::Decode(rt::TStream& source, rt::TStream& target)
{
    source.SetPosition(0);
    target.SetPosition(0);
    TByteReader reader(source);
    TByteWriter writer(target);
    int chars[4];
    const auto fill = [&](int from) {
        int got = from;
        for (int c; got < 4 && (c = reader.Next()) >= 0;)
            chars[got++] = c;
        return got;
    };
    for (;;) {
        int got = fill(0);
        // Line breaks of wrapped text fall between groups.
        while (got == 4 && chars[0] == '\r' && chars[1] == '\n') {
            chars[0] = chars[2];
            chars[1] = chars[3];
            got = fill(2);
        }
        if (got < 4)
            break; // a short final group gives nothing
        int values[4];
        int pads = 0;
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            if (chars[k] == PadChar) {
                values[k] = 0;
                ++pads;
            } else if ((values[k] = AlphabetValue(chars[k])) < 0) {
                valid = false;
            }
        }
        // A group that holds anything else is skipped.
        if (valid)
            PutGroup(writer, values, pads);
    }
    writer.Flush();
    target.SetSize(writer.Written());
    return true;
}

bool TBase64Encoder::DecodeString(std::string_view text, rt::TStream& target)
{
    TTextReadStream source(text);
    return TBase64Encoder().Decode(source, target);
}

std::string TBase64Encoder::EncodeToString(rt::TStream& source)
{
    rt::TStringStream target;
    TBase64Encoder().Encode(source, target);
    return target.DataString();
}

} // namespace Base64Encoder

// ---- Strict decoder ----------------------------------------------------------------------------

namespace QPXBase64Encoder {

namespace {

constexpr int8_t Invalid = -1;
constexpr int8_t Skipped = -2;
constexpr int8_t Pad = -3;

struct TDecodeTable {
    int8_t Values[256];
    constexpr TDecodeTable() : Values()
    {
        for (int c = 0; c < 256; ++c)
            Values[c] = static_cast<int8_t>(AlphabetValue(c));
        Values[9] = Values[10] = Values[13] = Values[20] = Skipped;
        Values[static_cast<unsigned char>(PadChar)] = Pad;
    }
};

constexpr TDecodeTable DecodeTable;

} // namespace

bool TBase64Encoder::Encode(rt::TStream& source, rt::TStream& target)
{
    return EncodeBase64(source, target);
}

bool TBase64Encoder::Decode(rt::TStream& source, rt::TStream& target)
{
    source.SetPosition(0);
    target.SetPosition(0);
    TByteWriter writer(target);
    std::array<uint8_t, IoBlockSize> block;
    int values[4];
    int counted = 0;
    int pads = 0;
    bool valid = true;
    for (int32_t got; valid && (got = source.Read(block.data(), IoBlockSize)) > 0;) {
        for (int32_t i = 0; i < got; ++i) {
            const int8_t value = DecodeTable.Values[block[static_cast<size_t>(i)]];
            if (value == Skipped)
                continue;
            if (value == Invalid) {
                valid = false;
                break;
            }
            if (value == Pad) {
                values[counted++] = 0;
                ++pads;
            } else {
                values[counted++] = value;
            }
            if (counted == 4) {
                PutGroup(writer, values, pads);
                counted = 0;
                pads = 0;
            }
        }
    }
    if (!valid || counted != 0) {
        target.SetSize(0);
        return false;
    }
    writer.Flush();
    target.SetSize(writer.Written());
    return true;
}

bool TBase64Encoder::DecodeText(std::string_view text, rt::TStream& target)
{
    TTextReadStream source(text);
    return TBase64Encoder().Decode(source, target);
}

std::string TBase64Encoder::EncodeStreamToText(rt::TStream& source)
{
    rt::TStringStream target;
    TBase64Encoder().Encode(source, target);
    return target.DataString();
}

} // namespace QPXBase64Encoder

std::string DecodeBase64Text(std::string_view text)
{
    rt::TStringStream target;
    if (!QPXBase64Encoder::TBase64Encoder::DecodeText(text, target))
        return {};
    return target.DataString();
}
