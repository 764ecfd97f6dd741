#include "foundation/encoders/base64.h"
#include "foundation/encoders/encoders.h"
#include "foundation/lists/memorychunks.h"

#include "runtime/streams/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace encoders_test {

using namespace std::string_literals;

namespace {

std::string Bytes(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += static_cast<char>(i * 7 + i / 256);
    return bytes;
}

// Runs an encoder's Encode or Decode over text into a target that holds older, longer content.
template <class Encoder>
std::string Transform(bool encode, const std::string& input, bool* result = nullptr)
{
    rt::TStringStream source(input);
    source.SetPosition(int64_t(source.Size()));
    rt::TStringStream target(std::string(input.size() * 2 + 50, '#'));
    target.SetPosition(7);
    Encoder encoder;
    const bool ok = encode ? encoder.Encode(source, target) : encoder.Decode(source, target);
    if (result != nullptr)
        *result = ok;
    else
        EXPECT_TRUE(ok);
    return target.DataString();
}

using TLenient = Base64Encoder::TBase64Encoder;
using TStrict = QPXBase64Encoder::TBase64Encoder;

} // namespace

TEST(Base64, BothClassesEncodeAlikeWithoutLineBreaks)
{
    const struct {
        std::string input, expected;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\x00"s, "+/8A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transform<TLenient>(true, c.input), c.expected) << c.input;
        EXPECT_EQ(Transform<TStrict>(true, c.input), c.expected) << c.input;
    }
    const std::string data = Bytes(10000);
    const std::string text = Transform<TLenient>(true, data);
    EXPECT_EQ(text.size(), 13336u);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    EXPECT_EQ(Transform<TStrict>(true, data), text);
    EXPECT_EQ(Transform<TLenient>(false, text), data);
    EXPECT_EQ(Transform<TStrict>(false, text), data);
}

TEST(Base64, TheTwoClassesDecodeDifferently)
{
    const struct {
        std::string input;
        std::string lenient;
        bool strictOk;
        std::string strict;
    } cases[] = {
        {"", "", true, ""},
        {"Zm9vYmFy", "foobar", true, "foobar"},
        {"Zg==", "f", true, "f"},
        {"Zm9v\r\nYmFy", "foobar", true, "foobar"},
        {"Zm9v\r\n\r\nYmFy\r\n", "foobar", true, "foobar"},
        // Only the strict class skips other line ends, tabs and the byte 20 anywhere.
        {"Zm9v\nYmFy", "foo", true, "foobar"},
        {"Zm\t9vYm\x14"
         "Fy",
         "", true, "foobar"},
        {"Zm9vY\r\nmFy", "foo", true, "foobar"},
        // A blank or any other stray byte fails the strict class and empties its target.
        {"Zm9v YmFy", "foo", false, ""},
        {"Zm9v!m9vYmFy", "foobar", false, ""},
        // A final group without its pad characters.
        {"Zm9vYm", "foo", false, ""},
        {"Zm9vY", "foo", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Transform<TLenient>(false, c.input), c.lenient) << c.input;
        bool ok = false;
        EXPECT_EQ(Transform<TStrict>(false, c.input, &ok), c.strict) << c.input;
        EXPECT_EQ(ok, c.strictOk) << c.input;
    }
}

TEST(Base64, TextHelpers)
{
    rt::TStringStream data("foobar");
    EXPECT_EQ(TLenient::EncodeToString(data), "Zm9vYmFy");
    EXPECT_EQ(TStrict::EncodeStreamToText(data), "Zm9vYmFy");

    rt::TMemoryStream target;
    EXPECT_TRUE(TLenient::DecodeString("Zm9vYmE=\r\n", target));
    EXPECT_EQ(std::string(static_cast<char*>(target.Memory()), size_t(target.Size())), "fooba");
    EXPECT_TRUE(TStrict::DecodeText("Zm9v", target));
    EXPECT_EQ(std::string(static_cast<char*>(target.Memory()), size_t(target.Size())), "foo");
    EXPECT_FALSE(TStrict::DecodeText("Zm9v Zm9v", target));
    EXPECT_EQ(target.Size(), 0);

    EXPECT_EQ(DecodeBase64Text("Zm9vYmFy"), "foobar");
    EXPECT_EQ(DecodeBase64Text("Zm9vYmF"), "");
    const std::string large = Bytes(20000);
    rt::TStringStream largeSource(large);
    EXPECT_EQ(DecodeBase64Text(TStrict::EncodeStreamToText(largeSource)), large);
}

TEST(HexText, Parsing)
{
    const struct {
        std::wstring text;
        bool ok;
        int32_t value;
    } cases[] = {
        {L" ff ", true, 255},    {L"\tFf\r\n", true, 255},
        {L"-1a", true, -26},     {L"7fffffff", true, 2147483647},
        {L"FFFFFFFF", true, -1}, {L"100000001", true, 1}, // 32-bit arithmetic wraps
        {L"0", true, 0},         {L"", false, 0},
        {L"   ", false, 0},      {L"1g", false, 0},
        {L"a-1", false, 0},      {L"--1", false, 0},
        {L"1 2", false, 0},      {L"$ff", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 77;
        EXPECT_EQ(TryHexTextToInt(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 77) << c.text;
        std::string narrow(c.text.begin(), c.text.end());
        value = 77;
        EXPECT_EQ(TryHexTextToInt(narrow, value), c.ok) << narrow;
        EXPECT_EQ(value, c.ok ? c.value : 77) << narrow;
    }
}

TEST(HexText, LengthLimitsTheDigitsRead)
{
    int32_t value = 0;
    EXPECT_TRUE(TryHexToInt(L"ffff", 2, value));
    EXPECT_EQ(value, 255);
    // The length counts in the trimmed text and never reads past its end.
    EXPECT_TRUE(TryHexToInt(L"  1f  ", 6, value));
    EXPECT_EQ(value, 31);
    EXPECT_TRUE(TryHexToInt("-10zz", 3, value));
    EXPECT_EQ(value, -16);
    EXPECT_FALSE(TryHexToInt(L"ff", 0, value));
}

namespace {

std::string Contents(const TQPXChainedMemoryChunks& chunks)
{
    std::string result(static_cast<size_t>(chunks.Size()), '\0');
    chunks.CopyTo(result.data());
    return result;
}

std::vector<uint32_t> Capacities(const TQPXChainedMemoryChunks& chunks)
{
    std::vector<uint32_t> result;
    for (auto* chunk = chunks.Head(); chunk != nullptr; chunk = chunk->Next)
        result.push_back(chunk->Capacity);
    return result;
}

constexpr uint32_t HeaderSize = sizeof(TQPXChainedMemoryChunks::TChunk);

} // namespace

TEST(ChainedMemoryChunks, ChunksAreWholeGranularityBlocks)
{
    TQPXChainedMemoryChunks chunks;
    const uint32_t g = chunks.Granularity();
    ASSERT_GT(g, HeaderSize);
    chunks.AddChunk(1);
    chunks.AddChunk(g - HeaderSize);
    chunks.AddChunk(g - HeaderSize + 1);
    chunks.AddChunk(5 * g);
    EXPECT_EQ(Capacities(chunks), (std::vector<uint32_t>{g - HeaderSize, g - HeaderSize,
                                                         2 * g - HeaderSize, 6 * g - HeaderSize}));
    EXPECT_EQ(chunks.Size(), 0);
    chunks.Clear();
    EXPECT_EQ(chunks.Head(), nullptr);
    EXPECT_EQ(chunks.Tail(), nullptr);
}

TEST(ChainedMemoryChunks, AppendFillsChunksInOrder)
{
    TQPXMemoryBuffer buffer;
    const uint32_t capacity = buffer.Granularity() - HeaderSize;
    std::string expected;
    const std::string pieces[] = {"abc",       Bytes(int(capacity) - 5),     "0123456789",
                                  Bytes(3000), Bytes(int(capacity) * 2 + 1), ""};
    for (const std::string& piece : pieces) {
        buffer.Append(piece.data(), static_cast<int32_t>(piece.size()));
        expected += piece;
    }
    EXPECT_EQ(buffer.Size(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Contents(buffer), expected);
    // The first chunk was filled before the second was made; the last was sized for the rest.
    const std::vector<uint32_t> capacities = Capacities(buffer);
    ASSERT_EQ(capacities.size(), 3u);
    EXPECT_EQ(capacities[0], capacity);
    EXPECT_EQ(buffer.Head()->Used, capacity);
    EXPECT_EQ(buffer.Tail(), buffer.Head()->Next->Next);
}

TEST(ChainedMemoryChunks, ResetKeepsChunksBelowTheLimit)
{
    TQPXMemoryBuffer buffer;
    const uint32_t capacity = buffer.Granularity() - HeaderSize;
    const std::string block = Bytes(int(capacity));
    for (int i = 0; i < 3; ++i)
        buffer.Append(block.data(), static_cast<int32_t>(block.size()));
    ASSERT_EQ(Capacities(buffer).size(), 3u);

    // Running totals are capacity, 2 * capacity, 3 * capacity: the third reaches the limit.
    buffer.Reset(3 * capacity);
    EXPECT_EQ(buffer.Size(), 0);
    EXPECT_EQ(Capacities(buffer), (std::vector<uint32_t>{capacity, capacity}));
    EXPECT_EQ(buffer.Tail(), buffer.Head());
    EXPECT_EQ(buffer.Head()->Used, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Head()->Data()), 64),
              std::string(64, '\0'));

    // The kept chunks are filled again before any new one is made.
    const std::string again = Bytes(int(capacity) + 10);
    buffer.Append(again.data(), static_cast<int32_t>(again.size()));
    EXPECT_EQ(Capacities(buffer).size(), 2u);
    EXPECT_EQ(Contents(buffer), again);

    buffer.Reset(capacity);
    EXPECT_EQ(buffer.Head(), nullptr);
    EXPECT_EQ(Contents(buffer), "");
    buffer.Append("xyz", 3);
    EXPECT_EQ(Contents(buffer), "xyz");
}

}  // namespace encoders_test
