#include "config/storages/streamstorage.h"
#include "runtime/com/com.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace streamstorage_test {

namespace {

// The storage runs over a real IStream: the system's memory stream and the runtime's adapter
// over its own memory stream.
enum TStreamKind { skHGlobal, skAdapter };

class StreamStorageTest : public ::testing::TestWithParam<TStreamKind> {
protected:
    // A stream holding the text, positioned at its end as a writer would leave it.
    rt::ComPtr<IStream> NewStream(const std::string& text = {})
    {
        rt::ComPtr<IStream> stream;
        if (GetParam() == skHGlobal)
            EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
        else
            stream =
                rt::ComPtr<IStream>(new rt::TStreamAdapter(new rt::TMemoryStream, rt::soOwned));
        ULONG written = 0;
        if (!text.empty()) {
            EXPECT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
        }
        return stream;
    }

    static std::string Text(IStream* stream)
    {
        STATSTG stat{};
        EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
        std::string text(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
        text.resize(read);
        return text;
    }

    static std::string Value(TStreamConfigStorage& storage, const std::string& name)
    {
        std::string value;
        return storage.ReadString(name, value) ? value : "<none>";
    }
};

TEST_P(StreamStorageTest, EmptyStreamGetsTheHeader)
{
    auto stream = NewStream();
    TStreamConfigStorage storage(stream.Get(), "ApplicationCore");
    EXPECT_EQ(Text(stream.Get()), "[ApplicationCore]\r\n");
    EXPECT_TRUE(storage.WriteBool("On", true));
    EXPECT_TRUE(storage.WriteBool("Off", false));
    EXPECT_TRUE(storage.WriteString("Name", "a b"));
    EXPECT_EQ(Text(stream.Get()),
              "[ApplicationCore]\r\nOn=\"-1\"\r\nOff=\"0\"\r\nName=\"a b\"\r\n");
}

TEST_P(StreamStorageTest, TheReadOnlyFormReadsAndRefusesEveryChange)
{
    auto empty = NewStream();
    {
        TReadOnlyStreamConfigStorage storage(empty.Get(), "Texts");
        EXPECT_FALSE(storage.WriteString("OkButton", "Ok"));
        EXPECT_FALSE(storage.WriteBool("On", true));
        EXPECT_FALSE(storage.WriteInteger("Count", 1));
        EXPECT_EQ(Value(storage, "OkButton"), "<none>");
    }
    EXPECT_EQ(Text(empty.Get()), "") << "an empty stream stays empty";

    const std::string text = "[Texts]\r\nOkButton=\"Okay\"\r\nEmpty=\"\"\r\n";
    auto stream = NewStream(text);
    TReadOnlyStreamConfigStorage storage(stream.Get(), "Texts");
    EXPECT_EQ(Value(storage, "OkButton"), "Okay");
    EXPECT_EQ(Value(storage, "okbutton"), "Okay");
    EXPECT_EQ(Value(storage, "Empty"), "");
    EXPECT_FALSE(storage.WriteString("OkButton", "Changed"));
    EXPECT_FALSE(storage.WriteWideString("Wide", L"x"));
    storage.DeleteValue("OkButton");
    EXPECT_EQ(Value(storage, "OkButton"), "Okay");
    EXPECT_EQ(Text(stream.Get()), text);
}

TEST_P(StreamStorageTest, TypedValuesRoundTrip)
{
    auto stream = NewStream();
    {
        TStreamConfigStorage storage(stream.Get(), "S");
        rt::TMemoryStream blob;
        blob.WriteBuffer("\x00\x01\x02\xff", 4);
        EXPECT_TRUE(storage.WriteInteger("Count", -42));
        EXPECT_TRUE(storage.WriteFloat("Ratio", 0.5));
        EXPECT_TRUE(storage.WriteWideString("Wide", L"\u0141\u20ac"));
        EXPECT_TRUE(storage.WriteBinary("Blob", &blob));
    }
    EXPECT_EQ(Text(stream.Get()), "[S]\r\nCount=\"-42\"\r\nRatio=\"0.5\"\r\n"
                                  "Wide=\"\xc5\x81\xe2\x82\xac\"\r\nBlob=\"AAEC/w==\"\r\n");

    // A new storage indexes what the first one wrote; names are found ignoring case.
    TStreamConfigStorage storage(stream.Get(), "S");
    int32_t count = 0;
    double ratio = 0;
    std::wstring wide;
    rt::TMemoryStream blob;
    EXPECT_TRUE(storage.ReadInteger("COUNT", count));
    EXPECT_EQ(count, -42);
    EXPECT_TRUE(storage.ReadFloat("ratio", ratio));
    EXPECT_EQ(ratio, 0.5);
    EXPECT_TRUE(storage.ReadWideString("Wide", wide));
    EXPECT_EQ(wide, L"\u0141\u20ac");
    EXPECT_TRUE(storage.ReadBinary("Blob", blob));
    EXPECT_EQ(std::string(static_cast<const char*>(blob.Memory()), blob.Size()),
              std::string("\x00\x01\x02\xff", 4));
    EXPECT_FALSE(storage.ReadInteger("Missing", count));
    EXPECT_EQ(count, -42);
}

// Lines change length in place: the tail moves in either direction, the index follows.
TEST_P(StreamStorageTest, LinesGrowShrinkAndGo)
{
    auto stream = NewStream("[S]\r\nA=\"1\"\r\nB=\"2\"\r\nC=\"3\"\r\n");
    TStreamConfigStorage storage(stream.Get(), "S");
    struct TStep {
        std::function<void(TStreamConfigStorage&)> change;
        const char* text;
    };
    const TStep steps[] = {
        {[](auto& s) { s.WriteString("A", "longer value"); },
         "[S]\r\nA=\"longer value\"\r\nB=\"2\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.WriteString("B", ""); },
         "[S]\r\nA=\"longer value\"\r\nB=\"\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.DeleteValue("B"); }, "[S]\r\nA=\"longer value\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.DeleteValue("B"); }, "[S]\r\nA=\"longer value\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.WriteString("a", "x"); }, "[S]\r\na=\"x\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.WriteString("D", "4"); }, "[S]\r\na=\"x\"\r\nC=\"3\"\r\nD=\"4\"\r\n"},
        {[](auto& s) { s.DeleteValue("D"); }, "[S]\r\na=\"x\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.DeleteValue("A"); }, "[S]\r\nC=\"3\"\r\n"},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.text);
        step.change(storage);
        EXPECT_EQ(Text(stream.Get()), step.text);
        TStreamConfigStorage reread(stream.Get(), "S");
        EXPECT_EQ(Value(reread, "C"), Value(storage, "C"));
    }
    EXPECT_EQ(Value(storage, "C"), "3");
}

// A tail longer than the 4096-byte blocks moves intact towards the end and back.
TEST_P(StreamStorageTest, LongTailsMoveInBlocks)
{
    std::string tail;
    for (int i = 0; i < 12; ++i)
        tail += "V" + std::to_string(i) + "=\"" + std::string(900, static_cast<char>('a' + i)) +
                "\"\r\n";
    auto stream = NewStream("[S]\r\nFirst=\"x\"\r\n" + tail);
    TStreamConfigStorage storage(stream.Get(), "S");

    const std::string sizes[] = {std::string(5000, 'G'), "y", std::string(4096, 'H'), ""};
    for (const std::string& value : sizes) {
        SCOPED_TRACE(value.size());
        ASSERT_TRUE(storage.WriteString("First", value));
        EXPECT_EQ(Text(stream.Get()), "[S]\r\nFirst=\"" + value + "\"\r\n" + tail);
        EXPECT_EQ(Value(storage, "V11"), std::string(900, 'l'));
    }
    storage.DeleteValue("First");
    EXPECT_EQ(Text(stream.Get()), "[S]\r\n" + tail);
    EXPECT_EQ(Value(storage, "V0"), std::string(900, 'a'));
}

TEST_P(StreamStorageTest, CommentLinesStayInPlace)
{
    auto stream = NewStream("[S]\r\n; A=\"comment\"\r\nA=\"1\"\r\n  # B=\"hidden\"\r\n"
                            "no equals sign\r\nB=\"2\"\r\n");
    TStreamConfigStorage storage(stream.Get(), "S");
    EXPECT_EQ(Value(storage, "A"), "1");
    EXPECT_EQ(Value(storage, "B"), "2");
    storage.WriteString("A", "one");
    storage.DeleteValue("B");
    storage.WriteString("C", "3");
    EXPECT_EQ(Text(stream.Get()), "[S]\r\n; A=\"comment\"\r\nA=\"one\"\r\n  # B=\"hidden\"\r\n"
                                  "no equals sign\r\nC=\"3\"\r\n");
}

// A last line without CR LF reads like any other and gets its line end before the text changes.
TEST_P(StreamStorageTest, LastLineWithoutLineEnd)
{
    struct TCase {
        std::function<void(TStreamConfigStorage&)> change;
        const char* text;
    };
    const TCase cases[] = {
        {[](auto&) {}, "[S]\r\nA=\"1\"\r\nB=\"2\""},
        {[](auto& s) { s.WriteString("C", "3"); }, "[S]\r\nA=\"1\"\r\nB=\"2\"\r\nC=\"3\"\r\n"},
        {[](auto& s) { s.WriteString("B", "22"); }, "[S]\r\nA=\"1\"\r\nB=\"22\"\r\n"},
        {[](auto& s) { s.WriteString("A", ""); }, "[S]\r\nA=\"\"\r\nB=\"2\"\r\n"},
        {[](auto& s) { s.DeleteValue("B"); }, "[S]\r\nA=\"1\"\r\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        auto stream = NewStream("[S]\r\nA=\"1\"\r\nB=\"2\"");
        TStreamConfigStorage storage(stream.Get(), "S");
        EXPECT_EQ(Value(storage, "B"), "2");
        c.change(storage);
        EXPECT_EQ(Text(stream.Get()), c.text);
        TStreamConfigStorage reread(stream.Get(), "S");
        EXPECT_EQ(Value(reread, "A"), Value(storage, "A"));
        EXPECT_EQ(Value(reread, "B"), Value(storage, "B"));
    }
}

// Offsets follow the header that the stream has, also when it has none or another one.
TEST_P(StreamStorageTest, HeaderAsFound)
{
    const char* texts[] = {"[Other section]\r\nA=\"1\"\r\nB=\"2\"\r\n", "A=\"1\"\r\nB=\"2\"\r\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto stream = NewStream(text);
        TStreamConfigStorage storage(stream.Get(), "S");
        EXPECT_EQ(Value(storage, "B"), "2");
        storage.WriteString("A", "10");
        EXPECT_EQ(Value(storage, "B"), "2");
    }
}

TEST_P(StreamStorageTest, TextsThatDoNotConvertRaise)
{
    auto stream = NewStream("[S]\r\nCount=\"x\"\r\nFlag=\"maybe\"\r\nWide=\"\xc3\"\r\n");
    TStreamConfigStorage storage(stream.Get(), "S");
    struct TCase {
        std::function<void()> read;
        const char* message;
    };
    const TCase cases[] = {
        {[&] {
             int32_t v;
             storage.ReadInteger("Count", v);
         },
         "Could not read Count (EConvertError; 'x' is not a valid integer value)"},
        {[&] {
             double v;
             storage.ReadFloat("Count", v);
         },
         "Could not read Count (EConvertError; 'x' is not a valid floating point value)"},
        {[&] {
             bool v;
             storage.ReadBool("Flag", v);
         },
         "Could not read Flag (EConvertError; 'maybe' is not a valid boolean value)"},
        {[&] {
             std::wstring v;
             storage.ReadWideString("Wide", v);
         },
         "Could not read Wide (EConvertError; Malformed UTF-8 data detected)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.read();
            ADD_FAILURE() << "no exception";
        } catch (const EStreamConfigStorageException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    bool flag = false;
    storage.WriteString("Flag", "True");
    EXPECT_TRUE(storage.ReadBool("Flag", flag) && flag);
}

// A large binary stored as text makes one line of many blocks; opening and reading it take time
// in proportion to its length.
TEST_P(StreamStorageTest, LineOfManyBlocksOpensAndReads)
{
    const std::string big(16 * 1024 * 1024, 'a');
    auto stream = NewStream("[S]\r\nBig=\"" + big + "\"\r\nAfter=\"1\"");
    TStreamConfigStorage storage(stream.Get(), "S");
    EXPECT_EQ(Value(storage, "After"), "1");
    std::string value;
    ASSERT_TRUE(storage.ReadString("Big", value));
    EXPECT_EQ(value.size(), big.size());
}

// Stored sections come from files another program may have written: random ones end in values or
// the storage's own error.
TEST_P(StreamStorageTest, RandomizedSectionsEndInValuesOrTheStoragesError)
{
    const char* const pieces[] = {"[S]", "\r\n", "\r", "\n", "A", "b",    "=", "\"",  "\"\"",
                                  "1",   "-1",   ";",  "#",  " ", "\xc3", "x", "1.5", "True"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(text);
        auto stream = NewStream(text);
        TStreamConfigStorage storage(stream.Get(), "S");
        for (const char* name : {"A", "b", "Ab", "x"}) {
            try {
                std::string s;
                std::wstring w;
                int32_t i;
                double d;
                bool b;
                rt::TMemoryStream m;
                storage.ReadString(name, s);
                storage.ReadWideString(name, w);
                storage.ReadInteger(name, i);
                storage.ReadFloat(name, d);
                storage.ReadBool(name, b);
                storage.ReadBinary(name, m);
            } catch (const EStreamConfigStorageException&) {
            }
        }
        EXPECT_TRUE(storage.WriteString("A", "new"));
        EXPECT_EQ(Value(storage, "A"), "new");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamStorageTest, ::testing::Values(skHGlobal, skAdapter),
                         [](const auto& info) {
                             return info.param == skHGlobal ? std::string("HGlobal")
                                                            : std::string("Adapter");
                         });

} // namespace

}  // namespace streamstorage_test
