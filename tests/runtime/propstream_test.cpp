#include "runtime/persistence/propstream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace propstream_test {

using namespace rt;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const std::function<void(TWriter&)>& write)
{
    TMemoryStream stream;
    TWriter writer(stream);
    write(writer);
    const uint8_t* data = static_cast<const uint8_t*>(stream.Memory());
    return Bytes(data, data + stream.Size());
}

void Load(TMemoryStream& stream, const Bytes& bytes)
{
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes result;
    for (const Bytes& part : parts)
        result.insert(result.end(), part.begin(), part.end());
    return result;
}

Bytes Repeat(uint8_t byte, size_t count)
{
    return Bytes(count, byte);
}

// Bytes of an extended: 8 mantissa bytes (little endian), then sign and exponent.
Bytes Extended(uint64_t mantissa, uint16_t signExponent)
{
    Bytes result;
    for (int i = 0; i < 8; ++i)
        result.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
    result.push_back(static_cast<uint8_t>(signExponent));
    result.push_back(static_cast<uint8_t>(signExponent >> 8));
    return result;
}

TExtended80 ToExtended(const Bytes& bytes)
{
    TExtended80 result;
    std::copy(bytes.begin(), bytes.end(), result.Bytes);
    return result;
}

}  // namespace

TEST(PropertyWriter, WritesEachValueKindByteExact)
{
    struct Case {
        const char* what;
        std::function<void(TWriter&)> write;
        Bytes expected;
    };
    const std::string long256(256, 'x');
    const std::string short255(255, 'y');
    const Case cases[] = {
        {"int 0", [](TWriter& w) { w.WriteInteger(0); }, {0x02, 0x00}},
        {"int -128", [](TWriter& w) { w.WriteInteger(-128); }, {0x02, 0x80}},
        {"int 127", [](TWriter& w) { w.WriteInteger(127); }, {0x02, 0x7F}},
        {"int 128", [](TWriter& w) { w.WriteInteger(128); }, {0x03, 0x80, 0x00}},
        {"int -32768", [](TWriter& w) { w.WriteInteger(-32768); }, {0x03, 0x00, 0x80}},
        {"int 32768", [](TWriter& w) { w.WriteInteger(32768); }, {0x04, 0x00, 0x80, 0x00, 0x00}},
        {"int min32", [](TWriter& w) { w.WriteInteger(INT32_MIN); }, {0x04, 0, 0, 0, 0x80}},
        {"int 2^31",
         [](TWriter& w) { w.WriteInteger(2147483648LL); },
         {0x13, 0, 0, 0, 0x80, 0, 0, 0, 0}},
        {"int -2^31-1",
         [](TWriter& w) { w.WriteInteger(-2147483649LL); },
         {0x13, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"false", [](TWriter& w) { w.WriteBoolean(false); }, {0x08}},
        {"true", [](TWriter& w) { w.WriteBoolean(true); }, {0x09}},
        {"extended 1", [](TWriter& w) { w.WriteFloat(1.0); },
         Concat({{0x05}, Extended(0x8000000000000000, 0x3FFF)})},
        {"single 1.5", [](TWriter& w) { w.WriteSingle(1.5f); }, {0x0F, 0x00, 0x00, 0xC0, 0x3F}},
        {"currency 1.5",
         [](TWriter& w) { w.WriteCurrency(1.5); },
         {0x10, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}},
        {"currency -1.5",
         [](TWriter& w) { w.WriteCurrency(-1.5); },
         {0x10, 0x68, 0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"date 1.5", [](TWriter& w) { w.WriteDate(1.5); }, {0x11, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"string empty", [](TWriter& w) { w.WriteString(""); }, {0x06, 0x00}},
        {"string ab", [](TWriter& w) { w.WriteString("ab"); }, {0x06, 0x02, 'a', 'b'}},
        {"string 255", [&](TWriter& w) { w.WriteString(short255); },
         Concat({{0x06, 0xFF}, Repeat('y', 255)})},
        {"string 256", [&](TWriter& w) { w.WriteString(long256); },
         Concat({{0x0C, 0x00, 0x01, 0x00, 0x00}, Repeat('x', 256)})},
        {"wide ascii as UTF-8",
         [](TWriter& w) { w.WriteWideString(L"abc"); },
         {0x14, 0x03, 0, 0, 0, 'a', 'b', 'c'}},
        {"wide empty", [](TWriter& w) { w.WriteWideString(L""); }, {0x12, 0, 0, 0, 0}},
        {"wide euro as UTF-16",
         [](TWriter& w) { w.WriteWideString(L"\x20AC"); },
         {0x12, 0x01, 0, 0, 0, 0xAC, 0x20}},
        {"wide equal size stays UTF-16",
         [](TWriter& w) { w.WriteWideString(L"\xE9\xE9"); },
         {0x12, 0x02, 0, 0, 0, 0xE9, 0x00, 0xE9, 0x00}},
        {"wide shorter as UTF-8",
         [](TWriter& w) { w.WriteWideString(L"a\xE9"); },
         {0x14, 0x03, 0, 0, 0, 'a', 0xC3, 0xA9}},
        {"wide surrogates unit by unit",
         [](TWriter& w) { w.WriteWideString(L"abc\xD83D\xDE00"); },
         {0x14, 0x09, 0, 0, 0, 'a', 'b', 'c', 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}},
        {"ident", [](TWriter& w) { w.WriteIdent("alTop"); }, {0x07, 0x05, 'a', 'l', 'T', 'o', 'p'}},
        {"ident TRUE", [](TWriter& w) { w.WriteIdent("TRUE"); }, {0x09}},
        {"ident false", [](TWriter& w) { w.WriteIdent("false"); }, {0x08}},
        {"ident nil", [](TWriter& w) { w.WriteIdent("NIL"); }, {0x0D}},
        {"ident null", [](TWriter& w) { w.WriteIdent("null"); }, {0x00}},
        {"set",
         [](TWriter& w) {
             w.WriteSet({"a", "bc"});
         },
         {0x0B, 0x01, 'a', 0x02, 'b', 'c', 0x00}},
        {"empty set", [](TWriter& w) { w.WriteSet({}); }, {0x0B, 0x00}},
        {"binary",
         [](TWriter& w) {
             const uint8_t data[] = {1, 2, 3};
             w.WriteBinary(data, 3);
         },
         {0x0A, 0x03, 0, 0, 0, 1, 2, 3}},
        {"binary from a stream",
         [](TWriter& w) { w.WriteBinary([](TStream& s) { s.WriteBuffer("\x07", 1); }); },
         {0x0A, 0x01, 0, 0, 0, 7}},
        {"list with a property",
         [](TWriter& w) {
             w.WriteListBegin();
             w.WritePropName("Tag");
             w.WriteInteger(5);
             w.WriteListEnd();
         },
         {0x01, 0x03, 'T', 'a', 'g', 0x02, 0x05, 0x00}},
        {"collection",
         [](TWriter& w) {
             w.WriteCollection(2, [&](int32_t i) {
                 if (i == 0) {
                     w.WritePropName("A");
                     w.WriteInteger(1);
                 }
             });
         },
         {0x0E, 0x01, 0x01, 'A', 0x02, 0x01, 0x00, 0x01, 0x00, 0x00}},
        {"empty collection", [](TWriter& w) { w.WriteCollection(0, nullptr); }, {0x0E, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.write), c.expected) << c.what;
}

TEST(PropertyWriter, RefusesWhatTheFormatCannotHold)
{
    EXPECT_THROW(Written([](TWriter& w) { w.WritePropName(std::string(256, 'n')); }), EWriteError);
    EXPECT_THROW(Written([](TWriter& w) { w.WriteCurrency(1e300); }), EInvalidOp);
    EXPECT_THROW(Written([](TWriter& w) { w.WriteCurrency(std::nan("")); }), EInvalidOp);
}

TEST(Extended80, ConvertsBothWaysExactly)
{
    struct Case {
        double value;
        Bytes bytes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, Extended(0, 0)},
        {-0.0, Extended(0, 0x8000)},
        {1.0, Extended(0x8000000000000000, 0x3FFF)},
        {-2.5, Extended(0xA000000000000000, 0xC000)},
        {0.1, Extended(0xCCCCCCCCCCCCD000, 0x3FFB)},
        {1e300, Extended(0xBF21E44003ACE000, 0x43E3)},
        {4.9406564584124654e-324, Extended(0x8000000000000000, 0x3BCD)},  // smallest denormal
        {2.2250738585072009e-308, Extended(0xFFFFFFFFFFFFF000, 0x3C00)},  // largest denormal
        {inf, Extended(0x8000000000000000, 0x7FFF)},
        {-inf, Extended(0x8000000000000000, 0xFFFF)},
    };
    for (const Case& c : cases) {
        TExtended80 extended = DoubleToExtended(c.value);
        EXPECT_EQ(Bytes(extended.Bytes, extended.Bytes + 10), c.bytes) << c.value;
        EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(ToExtended(c.bytes))),
                  std::bit_cast<uint64_t>(c.value))
            << c.value;
    }

    // A quiet NaN keeps its payload and sign both ways.
    const double nan = -std::numeric_limits<double>::quiet_NaN();
    TExtended80 nanBytes = DoubleToExtended(nan);
    EXPECT_EQ(Bytes(nanBytes.Bytes, nanBytes.Bytes + 10), Extended(0xC000000000000000, 0xFFFF));
    EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(nanBytes)), std::bit_cast<uint64_t>(nan));
}

TEST(Extended80, RoundsToNearestEvenOnTheWayToDouble)
{
    struct Case {
        const char* what;
        Bytes bytes;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"tie rounds to even (down)", Extended(0x8000000000000400, 0x3FFF), 1.0},
        {"tie rounds to even (up)", Extended(0x8000000000000C00, 0x3FFF), 1.0 + 0x1p-51},
        {"above the tie rounds up", Extended(0x8000000000000401, 0x3FFF), 1.0 + 0x1p-52},
        {"mantissa carry overflows to infinity", Extended(0xFFFFFFFFFFFFFFFF, 0x43FE), inf},
        {"beyond double range", Extended(0x8000000000000000, 0x7FFE), inf},
        {"below double range", Extended(0x8000000000000000, 0x0001), 0.0},
        {"half the smallest denormal ties to zero", Extended(0x8000000000000000, 0x3BCC), 0.0},
        {"above half the smallest denormal", Extended(0xC000000000000000, 0x3BCC), 0x1p-1074},
        {"denormal rounds up to the smallest normal", Extended(0xFFFFFFFFFFFFFFFF, 0x3C00),
         0x1p-1022},
        {"unnormal", Extended(0x4000000000000000, 0x3FFF), 0.5},
        {"negative denormal tie", Extended(0xC000000000000000, 0xBBCD), -0x1p-1073},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<uint64_t>(ExtendedToDouble(ToExtended(c.bytes))),
                  std::bit_cast<uint64_t>(c.expected))
            << c.what;
    EXPECT_TRUE(std::isnan(ExtendedToDouble(ToExtended(Extended(0x0000000000000001, 0x7FFF)))));
}

TEST(PropertyReader, ReadsBackWhatTheWriterWrote)
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteListBegin();
    writer.WritePropName("Count");
    writer.WriteInteger(-40000);
    writer.WriteInteger(1LL << 40);
    writer.WriteFloat(-2.5);
    writer.WriteSingle(0.25f);
    writer.WriteCurrency(12.3456);
    writer.WriteDate(40000.5);
    writer.WriteString(std::string(300, 'L'));
    writer.WriteWideString(L"a\x20AC\xD83D\xDE00");
    writer.WriteWideString(L"plain");
    writer.WriteIdent("clRed");
    writer.WriteIdent("nil");
    writer.WriteBoolean(true);
    writer.WriteSet({"x", "y"});
    writer.WriteBinary([](TStream& s) { s.WriteBuffer("\x01\x02", 2); });
    writer.WriteListEnd();
    stream.SetPosition(0);

    TReader reader(stream);
    reader.ReadListBegin();
    EXPECT_FALSE(reader.EndOfList());
    EXPECT_EQ(reader.ReadPropName(), "Count");
    EXPECT_EQ(reader.ReadInteger(), -40000);
    EXPECT_EQ(reader.ReadInt64(), 1LL << 40);
    EXPECT_EQ(reader.ReadFloat(), -2.5);
    EXPECT_EQ(reader.ReadSingle(), 0.25f);
    EXPECT_EQ(reader.ReadCurrency(), 12.3456);
    EXPECT_EQ(reader.ReadDate(), 40000.5);
    EXPECT_EQ(reader.ReadString(), std::string(300, 'L'));
    EXPECT_EQ(reader.ReadWideString(), L"a\x20AC\xD83D\xDE00");
    EXPECT_EQ(reader.ReadString(), "plain");  // UTF-8 value read as 8-bit text
    EXPECT_EQ(reader.ReadIdent(), "clRed");
    EXPECT_EQ(reader.ReadIdent(), "nil");
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_EQ(reader.ReadSet(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(reader.ReadBinary(), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(reader.EndOfList());
    reader.ReadListEnd();
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(PropertyReader, AcceptsTheOtherFormsOfAValue)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(TReader&)> check;
    };
    const Case cases[] = {
        {"int16 as integer",
         {0x03, 0x00, 0x80},
         [](TReader& r) { EXPECT_EQ(r.ReadInteger(), -32768); }},
        {"int32 as int64",
         {0x04, 0xFF, 0xFF, 0xFF, 0xFF},
         [](TReader& r) { EXPECT_EQ(r.ReadInt64(), -1); }},
        {"int8 as float", {0x02, 0xFE}, [](TReader& r) { EXPECT_EQ(r.ReadFloat(), -2.0); }},
        {"int16 as single",
         {0x03, 0x00, 0x01},
         [](TReader& r) { EXPECT_EQ(r.ReadSingle(), 256.0f); }},
        {"int8 as currency", {0x02, 0x03}, [](TReader& r) { EXPECT_EQ(r.ReadCurrency(), 3.0); }},
        {"int8 as date", {0x02, 0x07}, [](TReader& r) { EXPECT_EQ(r.ReadDate(), 7.0); }},
        {"UTF-16 as 8-bit text",
         {0x12, 0x02, 0, 0, 0, 'h', 0, 0xE9, 0},
         [](TReader& r) { EXPECT_EQ(r.ReadString(), "h\xE9"); }},
        {"8-bit text as wide",
         {0x06, 0x02, 'h', 0xE9},
         [](TReader& r) { EXPECT_EQ(r.ReadWideString(), L"h\xE9"); }},
        {"long string as wide",
         {0x0C, 0x01, 0, 0, 0, 'q'},
         [](TReader& r) { EXPECT_EQ(r.ReadWideString(), L"q"); }},
        {"standard 4-byte UTF-8",
         {0x14, 0x05, 0, 0, 0, 'a', 0xF0, 0x9F, 0x98, 0x80},
         [](TReader& r) { EXPECT_EQ(r.ReadWideString(), L"a\xD83D\xDE00"); }},
        {"malformed UTF-8 byte",
         {0x14, 0x02, 0, 0, 0, 0xC3, 'a'},
         [](TReader& r) {
             EXPECT_EQ(r.ReadWideString(), L"\xFFFD"
                                           L"a");
         }},
        {"False ident", {0x08}, [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "False"); }},
        {"Null ident", {0x00}, [](TReader& r) { EXPECT_EQ(r.ReadIdent(), "Null"); }},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        Load(stream, c.bytes);
        TReader reader(stream);
        SCOPED_TRACE(c.what);
        c.check(reader);
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(PropertyReader, ReadsCollectionItemsWithOrderValues)
{
    // Two items: the first with order value 5 and property A = 1, the second empty.
    TMemoryStream stream;
    Load(stream, {0x0E, 0x02, 0x05, 0x01, 0x01, 'A', 0x02, 0x01, 0x00, 0x01, 0x00, 0x00, 0x09});
    TReader reader(stream);
    std::vector<std::string> seen;
    reader.ReadCollection([&](int32_t index) {
        while (!reader.EndOfList()) {
            std::string name = reader.ReadPropName();
            seen.push_back(std::to_string(index) + ":" + name + "=" +
                           std::to_string(reader.ReadInteger()));
        }
        seen.push_back(std::to_string(index) + ":end");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"0:A=1", "0:end", "1:end"}));
    EXPECT_EQ(reader.ReadValue(), vaTrue);
}

TEST(PropertyReader, SkipsEveryValueKind)
{
    // A list holding one value of every kind, followed by a marker that must come next.
    Bytes body = Concat({
        {0x01},
        {0x02, 1},
        {0x03, 1, 2},
        {0x04, 1, 2, 3, 4},
        Concat({{0x05}, Extended(0x8000000000000000, 0x3FFF)}),
        {0x06, 2, 'a', 'b'},
        {0x07, 1, 'i'},
        {0x08},
        {0x09},
        {0x0A, 2, 0, 0, 0, 9, 9},
        {0x0B, 1, 'e', 0},
        {0x0C, 1, 0, 0, 0, 'l'},
        {0x0D},
        {0x0E, 0x02, 0x07, 0x01, 0x01, 'P', 0x01, 0x02, 0x03, 0x00, 0x00, 0x00},
        {0x0F, 0, 0, 0x80, 0x3F},
        {0x10, 1, 2, 3, 4, 5, 6, 7, 8},
        {0x11, 1, 2, 3, 4, 5, 6, 7, 8},
        {0x12, 2, 0, 0, 0, 'w', 0, 'x', 0},
        {0x13, 1, 2, 3, 4, 5, 6, 7, 8},
        {0x14, 2, 0, 0, 0, 0xC3, 0xA9},
        {0x00},
        {0x09},
    });
    TMemoryStream stream;
    Load(stream, body);
    TReader reader(stream);
    reader.SkipValue();
    EXPECT_EQ(reader.ReadValue(), vaTrue);
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(PropertyReader, RaisesOnBadInput)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(TReader&)> read;
        const char* message;
    };
    const char* invalid = "Invalid property value";
    const char* readError = "Stream read error";
    const Case cases[] = {
        {"integer from a string", {0x06, 0x00}, [](TReader& r) { r.ReadInteger(); }, invalid},
        {"integer from an int64",
         {0x13, 0, 0, 0, 0, 0, 0, 0, 0},
         [](TReader& r) { r.ReadInteger(); },
         invalid},
        {"float from a string", {0x06, 0x00}, [](TReader& r) { r.ReadFloat(); }, invalid},
        {"Boolean from an integer", {0x02, 0x01}, [](TReader& r) { r.ReadBoolean(); }, invalid},
        {"string from an integer", {0x02, 0x01}, [](TReader& r) { r.ReadString(); }, invalid},
        {"wide string from an ident",
         {0x07, 0x01, 'a'},
         [](TReader& r) { r.ReadWideString(); },
         invalid},
        {"ident from an integer", {0x02, 0x01}, [](TReader& r) { r.ReadIdent(); }, invalid},
        {"set from a list", {0x01, 0x00}, [](TReader& r) { r.ReadSet(); }, invalid},
        {"binary from a string", {0x06, 0x00}, [](TReader& r) { r.ReadBinary(); }, invalid},
        {"collection from a list",
         {0x01, 0x00},
         [](TReader& r) { r.ReadCollection(nullptr); },
         invalid},
        {"unknown value type", {0x15}, [](TReader& r) { r.SkipValue(); }, invalid},
        {"negative long string length",
         {0x0C, 0xFF, 0xFF, 0xFF, 0xFF},
         [](TReader& r) { r.ReadString(); },
         invalid},
        {"long string longer than the stream",
         {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         [](TReader& r) { r.ReadString(); },
         readError},
        {"wide string longer than the stream",
         {0x12, 0x02, 0, 0, 0, 'a', 0},
         [](TReader& r) { r.ReadWideString(); },
         readError},
        {"short string cut off", {0x06, 0x05, 'a'}, [](TReader& r) { r.ReadString(); }, readError},
        {"extended cut off", {0x05, 0x00, 0x00}, [](TReader& r) { r.ReadFloat(); }, readError},
        {"list without its end", {0x01, 0x02, 0x01}, [](TReader& r) { r.SkipValue(); }, readError},
        {"end of list at the end of the stream", {}, [](TReader& r) { r.EndOfList(); }, readError},
        {"collection without its end",
         {0x0E, 0x01, 0x00},
         [](TReader& r) { r.ReadCollection([](int32_t) {}); },
         readError},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        Load(stream, c.bytes);
        TReader reader(stream);
        try {
            c.read(reader);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }

    // A failed marker check steps over the value it found, so reading can go on.
    TMemoryStream stream;
    Load(stream, {0x06, 0x02, 'a', 'b', 0x09});
    TReader reader(stream);
    EXPECT_THROW(reader.ReadListBegin(), EReadError);
    EXPECT_TRUE(reader.ReadBoolean());
}

TEST(PropertyFiler, DefinedPropertiesGoThroughTheFiler)
{
    TMemoryStream stream;
    TWriter writer(stream);
    writer.DefineProperty(
        "Skipped", nullptr, [](TWriter& w) { w.WriteInteger(1); }, false);
    writer.DefineProperty(
        "Extra", nullptr, [](TWriter& w) { w.WriteInteger(7); }, true);
    writer.DefineBinaryProperty(
        "Blob", nullptr, [](TStream& s) { s.WriteBuffer("\x05\x06", 2); }, true);
    const uint8_t* data = static_cast<const uint8_t*>(stream.Memory());
    EXPECT_EQ(Bytes(data, data + stream.Size()),
              (Bytes{0x05, 'E', 'x', 't',  'r',  'a', 0x02, 0x07, 0x04, 'B',
                     'l',  'o', 'b', 0x0A, 0x02, 0,   0,    0,    0x05, 0x06}));

    stream.SetPosition(0);
    TReader reader(stream);
    int32_t extra = 0;
    Bytes blob;
    auto defineAll = [&] {
        reader.DefineProperty(
            "extra", [&](TReader& r) { extra = r.ReadInteger(); }, nullptr, true);
        reader.DefineBinaryProperty(
            "BLOB",
            [&](TStream& s) {
                blob.resize(static_cast<size_t>(s.Size()));
                s.ReadBuffer(blob.data(), static_cast<int32_t>(blob.size()));
            },
            nullptr, true);
    };
    for (int i = 0; i < 2; ++i) {
        reader.SetPropName(reader.ReadPropName());
        defineAll();
        EXPECT_TRUE(reader.PropName().empty());
    }
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(blob, (Bytes{5, 6}));
}

}  // namespace propstream_test
