#include "foundation/encoders/encoderstream.h"
#include "foundation/encoders/scrambler.h"

#include "runtime/core/exceptions.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace scrambler_test {

using namespace std::string_literals;

namespace {

std::string Hex(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[static_cast<uint8_t>(c) >> 4];
        text += digits[static_cast<uint8_t>(c) & 15];
    }
    return text;
}

std::string Noise(size_t count, uint32_t seed)
{
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// A 38-character key whose last character appears nowhere else.
const std::string LongKey = "{0D4C81F2-7A35-4E96-B20C-93E5A1F7D64B}";

// A read-only stream: every write fails.
class TReadOnlyStream : public rt::TCustomMemoryStream {};

// Claims more bytes than it can deliver.
class TShortStream : public rt::TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, rt::TSeekOrigin) override { return 0; }
    int64_t Size() override { return 10; }
};

} // namespace

// ---- Keyed stream adapter ----------------------------------------------------------------------

TEST(EncoderStreamAdapter, GoldenVector)
{
    EXPECT_EQ(Hex(EncodeWithKey("Nexora data 2008", "k3y!Z")), "2556014e195259450a47180159034919");
}

TEST(EncoderStreamAdapter, KeyRepeatsWithoutItsLastCharacter)
{
    const std::string zeros(200, '\0');
    const std::string encoded = EncodeWithKey(zeros, LongKey);
    ASSERT_EQ(encoded.size(), zeros.size());
    for (size_t i = 0; i < encoded.size(); ++i)
        ASSERT_EQ(encoded[i], LongKey[i % 37]) << "byte " << i;
    EXPECT_EQ(encoded[37], LongKey[0]);
    EXPECT_EQ(EncodeWithKey("\0\0\0\0\0"s, "ab"), "aaaaa");
}

TEST(EncoderStreamAdapter, RoundTrips)
{
    for (const std::string& key : {"ab"s, "k3y!Z"s, LongKey}) {
        for (const std::string& text : {""s, "x"s, "Proxy password"s, Noise(5000, 1)}) {
            const std::string encoded = EncodeWithKey(text, key);
            EXPECT_EQ(encoded.size(), text.size());
            if (!text.empty()) {
                EXPECT_NE(encoded, text);
            }
            EXPECT_EQ(DecodeWithKey(encoded, key), text);
            EXPECT_EQ(EncodeWithKey(encoded, key), text);
        }
    }
}

TEST(EncoderStreamAdapter, BlockSizeDoesNotChangeTheOutput)
{
    const std::string text = Noise(5000, 2);
    const std::string expected = EncodeWithKey(text, LongKey);
    for (const uint16_t blockSize : {1, 3, 37, 2048, 65535}) {
        TBaseEncoderStreamAdapter adapter;
        EXPECT_EQ(adapter.BlockSize(), 2048);
        adapter.SetKey(LongKey);
        adapter.SetBlockSize(blockSize);
        rt::TStringStream source(text);
        rt::TStringStream target;
        ASSERT_TRUE(adapter.Decode(source, target));
        EXPECT_EQ(target.DataString(), expected) << blockSize;
    }
}

TEST(EncoderStreamAdapter, ReadsFromTheSourcePosition)
{
    rt::TStringStream source("skip:data");
    source.SetPosition(5);
    rt::TStringStream target;
    ASSERT_TRUE(CreateKeyedAdapter("ab")->Encode(source, target));
    EXPECT_EQ(target.DataString(), EncodeWithKey("data", "ab"));
}

TEST(EncoderStreamAdapter, FailuresAnswerFalse)
{
    rt::TStringStream source("data");
    rt::TStringStream target;
    TBaseEncoderStreamAdapter adapter;
    EXPECT_FALSE(adapter.Encode(source, target)); // no key
    adapter.SetKey("a");
    EXPECT_FALSE(adapter.Encode(source, target));
    EXPECT_THROW(EncodeWithKey("data", "a"), rt::EConvertError);

    adapter.SetKey("ab");
    TReadOnlyStream readOnly;
    EXPECT_FALSE(adapter.Encode(source, readOnly));
}

// ---- Scrambler ---------------------------------------------------------------------------------

namespace {

std::string Scramble(TIAEncryption& scrambler, const std::string& text, bool encode = true)
{
    rt::TStringStream source(text);
    source.SetPosition(int64_t(source.Size()));
    rt::TStringStream target(std::string(text.size() + 20, '#'));
    EXPECT_TRUE(encode ? scrambler.Encode(source, target) : scrambler.Decode(source, target));
    return target.DataString();
}

} // namespace

TEST(ByteRotation, RotatesTheLowByteOnly)
{
    const struct {
        uint32_t value, count, left, right;
    } cases[] = {
        {0x81, 1, 0x03, 0xC0}, {0x81, 0, 0x81, 0x81},       {0x81, 8, 0x81, 0x81},
        {0x81, 9, 0x03, 0xC0}, {0x1281, 1, 0x1203, 0x12C0}, {0xB4, 3, 0xA5, 0x96},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RotateByteLeft(c.value, c.count), c.left) << c.value << " " << c.count;
        EXPECT_EQ(RotateByteRight(c.value, c.count), c.right) << c.value << " " << c.count;
    }
}

TEST(Scrambler, GoldenVectors)
{
    // Stored names stay readable only while these stay the same.
    TIAEncryption scrambler;
    EXPECT_EQ(scrambler.MixByte(), 0xA7);
    EXPECT_EQ(Hex(Scramble(scrambler, "Nexora")), "e94a33052f3f");
    EXPECT_EQ(Hex(Scramble(scrambler, "SearchCount")), "29813d6a64af31ae0f3625");
}

TEST(Scrambler, RoundTripsAndLeavesTheGeneratorAsItWas)
{
    const int32_t saved = rt::RandSeed;
    TIAEncryption scrambler;
    for (const size_t length : {0u, 1u, 2u, 3u, 8u, 255u, 256u, 1000u, 5000u}) {
        const std::string text = Noise(length, static_cast<uint32_t>(length));
        rt::RandSeed = 424242;
        const int32_t next = rt::Random(1000000);
        rt::RandSeed = 424242;
        const std::string scrambled = Scramble(scrambler, text);
        EXPECT_EQ(rt::RandSeed, 424242);
        EXPECT_EQ(scrambled.size(), text.size());
        if (length >= 8) {
            EXPECT_NE(scrambled, text);
        }
        EXPECT_EQ(Scramble(scrambler, text), scrambled) << "same input, same output";
        EXPECT_EQ(Scramble(scrambler, scrambled, false), text) << length;
        EXPECT_EQ(rt::Random(1000000), next);
    }
    rt::RandSeed = saved;
}

TEST(Scrambler, LengthAndMixByteChangeTheOutput)
{
    TIAEncryption scrambler;
    const std::string a = Scramble(scrambler, std::string(16, 'a'));
    const std::string b = Scramble(scrambler, std::string(17, 'a'));
    EXPECT_NE(a, b.substr(0, 16));

    TIAEncryption other;
    other.SetMixByte(0x3C);
    const std::string c = Scramble(other, std::string(16, 'a'));
    EXPECT_NE(c, a);
    EXPECT_EQ(Scramble(other, c, false), std::string(16, 'a'));
    EXPECT_NE(Scramble(scrambler, c, false), std::string(16, 'a'));
}

TEST(Scrambler, StreamFailureRestoresTheGenerator)
{
    const int32_t saved = rt::RandSeed;
    rt::RandSeed = 99;
    TIAEncryption scrambler;
    TShortStream source;
    rt::TStringStream target;
    EXPECT_THROW(scrambler.Encode(source, target), rt::EReadError);
    EXPECT_THROW(scrambler.Decode(source, target), rt::EReadError);
    EXPECT_EQ(rt::RandSeed, 99);
    rt::RandSeed = saved;
}

TEST(Scrambler, ConcurrentScramblersGiveTheSameOutput)
{
    const std::string texts[] = {Noise(300, 5), Noise(301, 6)};
    TIAEncryption reference;
    const std::string expected[] = {Scramble(reference, texts[0]), Scramble(reference, texts[1])};
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            TIAEncryption scrambler;
            for (int i = 0; i < 200; ++i) {
                rt::TStringStream source(texts[t % 2]);
                rt::TStringStream target;
                scrambler.Encode(source, target);
                if (target.DataString() != expected[t % 2])
                    ++mismatches;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace scrambler_test
