#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/properties/propertystream.h"

#include "runtime/com/com.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/stream.h"
#include "runtime/streams/streams.h"
#include "runtime/text/datetime.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

namespace propertystream_test {

namespace {

using namespace toolbarlib;

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string Written(const rt::Variant& value, bool expected = true)
{
    rt::TMemoryStream stream;
    rt::TWriter writer(stream);
    EXPECT_EQ(WritePropertyVariant(writer, value), expected);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

rt::Variant ReadBack(const std::string& bytes)
{
    rt::TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    rt::TReader reader(stream);
    rt::Variant value;
    EXPECT_TRUE(ReadPropertyVariant(reader, value));
    EXPECT_EQ(stream.Position(), stream.Size()) << "not every byte was read";
    return value;
}

rt::ComPtr<IStream> StreamOf(const std::string& bytes)
{
    rt::ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    return stream;
}

const std::string kVariant = "07 07 56 61 72 69 61 6E 74"; // identifier "Variant"

TEST(PropertyStream, BytesOfEveryKind)
{
    CY currency;
    currency.int64 = 12345; // 1.2345
    struct TCase {
        const char* what;
        rt::Variant value;
        std::string bytes;
        rt::TVarType readType;
    };
    const TCase cases[] = {
        {"Null", rt::Null(), "07 09 4E 75 6C 6C 56 61 6C 75 65 06 00", rt::varNull},
        {"ShortInt", rt::Variant(static_cast<signed char>(-5)), kVariant + " 02 FB",
         rt::varShortInt},
        {"Byte 200", rt::Variant(static_cast<unsigned char>(200)), kVariant + " 03 C8 00",
         rt::varSmallint},
        {"Integer 5", rt::Variant(5), kVariant + " 02 05", rt::varShortInt},
        {"Integer 70000", rt::Variant(70000), kVariant + " 04 70 11 01 00", rt::varInteger},
        {"Word 40000", rt::Variant(static_cast<unsigned short>(40000)),
         kVariant + " 04 40 9C 00 00", rt::varInteger},
        {"Int64 small", rt::Variant(-2LL), kVariant + " 02 FE", rt::varShortInt},
        {"Int64 large", rt::Variant(0x100000000LL), kVariant + " 13 00 00 00 00 01 00 00 00",
         rt::varInt64},
        {"LongWord large", rt::Variant(3000000000UL), kVariant + " 13 00 5E D0 B2 00 00 00 00",
         rt::varInt64},
        {"Single", rt::Variant(1.5f), kVariant + " 0F 00 00 C0 3F", rt::varSingle},
        {"Double", rt::Variant(1.0), kVariant + " 05 00 00 00 00 00 00 00 80 FF 3F", rt::varDouble},
        {"Currency", rt::Variant(currency), kVariant + " 10 39 30 00 00 00 00 00 00",
         rt::varCurrency},
        {"Date", rt::VarFromDateTime(1.5), kVariant + " 11 00 00 00 00 00 00 F8 3F", rt::varDate},
        {"OleStr", rt::Variant(L"ab"), kVariant + " 12 02 00 00 00 61 00 62 00", rt::varOleStr},
        {"Boolean true", rt::Variant(true), kVariant + " 09", rt::varBoolean},
        {"Boolean false", rt::Variant(false), kVariant + " 08", rt::varBoolean},
        {"String", rt::Variant("ab"), kVariant + " 06 02 61 62", rt::varString},
        {"IStream", rt::Variant(static_cast<IUnknown*>(StreamOf("xyz").Get())),
         "07 07 49 53 74 72 65 61 6D 02 03 78 79 7A", rt::varUnknown},
        {"empty IStream", rt::Variant(static_cast<IUnknown*>(StreamOf("").Get())),
         "07 07 49 53 74 72 65 61 6D 02 00", rt::varString},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = Written(c.value);
        EXPECT_EQ(Hex(bytes), c.bytes);
        const rt::Variant back = ReadBack(bytes);
        EXPECT_EQ(back.VType(), c.readType);
    }
}

TEST(PropertyStream, LongTextsAndRefusedValues)
{
    const std::string long8(300, 'x');
    const std::string bytes = Written(rt::Variant(long8));
    EXPECT_EQ(Hex(bytes.substr(9, 5)), "0C 2C 01 00 00");
    EXPECT_EQ(ReadBack(bytes).AsString(), long8);

    EXPECT_EQ(Written(rt::Variant(), false), "");
    EXPECT_EQ(Written(rt::Variant::FromError(E_FAIL), false), "");
    // An interface without IStream.
    rt::ComPtr<IUnknown> dispatchLess;
    CreateBindCtx(0, reinterpret_cast<IBindCtx**>(dispatchLess.GetAddressOf()));
    EXPECT_EQ(Written(rt::Variant(dispatchLess.Get()), false), "");
}

TEST(PropertyStream, ReaderAcceptsTheOtherTokens)
{
    // UTF-8 text, IEEE double, Empty.
    EXPECT_EQ(
        ReadBack(std::string("\x07\x07Variant\x14\x02\x00\x00\x00\xC3\xA9", 16)).AsWideString(),
        L"\u00E9");
    const rt::Variant d =
        ReadBack(std::string("\x07\x07Variant\x15\x00\x00\x00\x00\x00\x00\xF8\x3F", 18));
    EXPECT_EQ(d.VType(), rt::varDouble);
    EXPECT_EQ(d.AsDouble(), 1.5);
    EXPECT_EQ(ReadBack(std::string("\x07\x07Variant\x0D", 10)).VType(), rt::varEmpty);

    rt::TMemoryStream stream;
    stream.Write("\x07\x07Variant\x01", 10);
    stream.SetPosition(0);
    rt::TReader reader(stream);
    rt::Variant value;
    EXPECT_THROW(ReadPropertyVariant(reader, value), rt::EReadError);
}

// Random values of every kind survive the stream, with the documented changes of integer width.
TEST(PropertyStream, RandomValuesRoundTrip)
{
    std::mt19937 random(20260101);
    for (int i = 0; i < 2000; ++i) {
        rt::Variant value;
        const int kind = static_cast<int>(random() % 6);
        const auto bits = (static_cast<uint64_t>(random()) << 32) | random();
        switch (kind) {
        case 0:
            value = rt::Variant(static_cast<int>(bits));
            break;
        case 1:
            value = rt::Variant(static_cast<long long>(bits));
            break;
        case 2: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            if (std::isnan(d))
                d = 0.5;
            value = rt::Variant(d);
            break;
        }
        case 3: {
            std::wstring text;
            for (uint64_t n = bits % 40; n > 0; --n)
                text += static_cast<wchar_t>(1 + random() % 0xD7FF);
            value = rt::Variant(text);
            break;
        }
        case 4:
            value = rt::Variant((bits & 1) != 0);
            break;
        default:
            value = rt::VarFromDateTime(static_cast<double>(bits % 3000000) / 37.0 - 10000);
        }
        const rt::Variant back = ReadBack(Written(value));
        SCOPED_TRACE(i);
        switch (kind) {
        case 0:
        case 1:
            EXPECT_EQ(back.AsInt64(), value.AsInt64());
            break;
        case 2:
            EXPECT_EQ(back.VType(), rt::varDouble);
            EXPECT_EQ(back.AsDouble(), value.AsDouble());
            break;
        case 3:
            EXPECT_EQ(back.AsWideString(), value.AsWideString());
            break;
        case 4:
            EXPECT_EQ(back.AsBoolean(), value.AsBoolean());
            break;
        default:
            EXPECT_EQ(back.VType(), rt::varDate);
            EXPECT_EQ(back.AsDateTime(), value.AsDateTime());
        }
    }
}

// Doubles written as plain decimal text read back to the same double.
TEST(PropertyStream, RandomFloatsRoundTripThroughText)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> spread(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i) {
        const double value = spread(random) / (1 << (random() % 20));
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
        const std::string written(text, end.ptr);
        double back = 0;
        ASSERT_TRUE(TryStrToFloatInvariant(written, back)) << written;
        EXPECT_EQ(back, value) << written;
    }
}

// Bytes that are not a stored value end in the reader's error, never a crash or a huge
// allocation.
TEST(PropertyStream, RandomBytesEndInAResultOrAReadError)
{
    std::mt19937 random(99);
    const std::string seeds[] = {
        Written(rt::Variant(L"text")), Written(rt::Variant(70000)),
        Written(rt::Variant(static_cast<IUnknown*>(StreamOf("xyz").Get()))), Written(rt::Null()),
        Written(rt::Variant(std::string(300, 'q')))};
    for (int i = 0; i < 20000; ++i) {
        std::string bytes = seeds[random() % 5];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 4);
                break;
            default:
                bytes.insert(at, 1, static_cast<char>(random()));
            }
        }
        rt::TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(0);
        rt::TReader reader(stream);
        rt::Variant value;
        try {
            ReadPropertyVariant(reader, value);
        } catch (const rt::EReadError&) {
        } catch (const rt::Exception& error) {
            ADD_FAILURE() << "unexpected " << error.Message();
        }
    }
}

} // namespace

}  // namespace propertystream_test
