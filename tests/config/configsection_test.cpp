#include "config/configsection.h"
#include "config/storages/streamstorage.h"
#include "foundation/encoders/base64.h"
#include "foundation/streams/persistentfilers.h"
#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace configsection_test {

namespace {

#define TEST_SECTION_PROPS(P)                                                                      \
    P(Boolean, BoolOn, 0, true)                                                                    \
    P(Boolean, BoolPlain, 1)                                                                       \
    P(Integer, UserTypingRate, 2, 250)                                                             \
    P(Integer, IntPlain, 3)                                                                        \
    P(Float, Ratio, 4)                                                                             \
    P(String, Caption, 5)                                                                          \
    P(String, Note, 6)                                                                             \
    P(WideString, Title, 7)                                                                        \
    P(WideString, WideNote, 8)                                                                     \
    P(WideString, Marked, 9)

class TTestSection : public TGPOConfigSection {
    RT_PUBLISHED
public:
    using TGPOConfigSection::TGPOConfigSection;
    TEST_SECTION_PROPS(RT_PROP_ACCESSORS)

protected:
    void InitDefaults() override
    {
        RegisterStringDefault("Caption", "Hello");
        RegisterStringDefault("CAPTION", "Ignored"); // the first registration stays
        RegisterStringDefault("Title", "Wide");
        // What a wide text with characters outside the code page would turn into there.
        RegisterStringDefault("Marked", "a?c");
    }
};

RT_PUBLISH(TTestSection, TGPOConfigSection, TEST_SECTION_PROPS(RT_PROP_ENTRY))

class TDumpSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
};

RT_PUBLISH(TDumpSection, TBaseConfigSection, rt::IntegerProp("A", 0), rt::BooleanProp("B", 1),
           rt::FloatProp("C", 2), rt::StringProp("D", 3), rt::WideStringProp("E", 4))

// A policy storage over a stream storage that reports UserTypingRate as set by policy.
class TTestPolicyStorage : public TBaseConfigStorageGPO {
public:
    explicit TTestPolicyStorage(IStream* stream) : inner_(stream, "Policy") {}
    bool ReadBool(const std::string& n, bool& v) override { return inner_.ReadBool(n, v); }
    bool ReadFloat(const std::string& n, double& v) override { return inner_.ReadFloat(n, v); }
    bool ReadInteger(const std::string& n, int32_t& v) override { return inner_.ReadInteger(n, v); }
    bool ReadBinary(const std::string& n, rt::TStream& s) override
    {
        return inner_.ReadBinary(n, s);
    }
    bool ReadString(const std::string& n, std::string& v) override
    {
        return inner_.ReadString(n, v);
    }
    bool WriteBool(const std::string& n, bool v) override { return inner_.WriteBool(n, v); }
    bool WriteFloat(const std::string& n, double v) override { return inner_.WriteFloat(n, v); }
    bool WriteInteger(const std::string& n, int32_t v) override
    {
        return inner_.WriteInteger(n, v);
    }
    bool WriteBinary(const std::string& n, rt::TStream* s) override
    {
        return inner_.WriteBinary(n, s);
    }
    bool WriteString(const std::string& n, const std::string& v) override
    {
        return inner_.WriteString(n, v);
    }
    void DeleteValue(const std::string& n) override { inner_.DeleteValue(n); }
    bool ReadWideString(const std::string& n, std::wstring& v) override
    {
        return inner_.ReadWideString(n, v);
    }
    bool WriteWideString(const std::string& n, const std::wstring& v) override
    {
        return inner_.WriteWideString(n, v);
    }
    bool IsPolicyValue(const std::string& name) override { return name == "UserTypingRate"; }

private:
    TStreamConfigStorage inner_;
};

class TItem : public rt::TCollectionItem {
    RT_PUBLISHED
public:
    std::string name_;
};

RT_PUBLISH(TItem, rt::TCollectionItem,
           rt::StringProp("Name").Access<&TItem::name_, &TItem::name_>())

rt::ComPtr<IStream> NewStream()
{
    rt::ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    return stream;
}

std::string StreamText(IStream* stream)
{
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string text(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
    return text;
}

// A section over a stream storage, so that what the store holds can be read as text.
struct TFixture {
    rt::ComPtr<IStream> stream = NewStream();
    TTestSection section{std::make_unique<TStreamConfigStorage>(stream.Get(), "Test")};

    // The stored text of the value, or "<none>".
    std::string Stored(const std::string& name)
    {
        std::string text;
        return section.Storage().ReadString(name, text) ? text : "<none>";
    }
};

TEST(ConfigSection, UntouchedSettingsReadTheirDefaults)
{
    TFixture f;
    EXPECT_TRUE(f.section.BoolOn());
    EXPECT_FALSE(f.section.BoolPlain());
    EXPECT_EQ(f.section.UserTypingRate(), 250);
    EXPECT_EQ(f.section.IntPlain(), 0);
    EXPECT_EQ(f.section.Ratio(), 0.0);
    EXPECT_EQ(f.section.Caption(), "Hello");
    EXPECT_EQ(f.section.Note(), "");
    EXPECT_EQ(f.section.Title(), L"Wide");
    EXPECT_EQ(f.section.WideNote(), L"");
    EXPECT_EQ(StreamText(f.stream.Get()), "[Test]\r\n");
}

// Writing a value equal to the declared default deletes it; any other value is stored.
TEST(ConfigSection, WritingTheDefaultDeletesTheValue)
{
    struct TCase {
        const char* name;
        std::function<void(TTestSection&)> writeOther; // leaves something to delete
        std::function<void(TTestSection&)> write;
        std::function<bool(TTestSection&)> readsBack;
        const char* stored;
    };
    const std::vector<TCase> cases = {
        {"BoolOn", [](auto& s) { s.SetBoolOn(false); }, [](auto& s) { s.SetBoolOn(true); },
         [](auto& s) { return s.BoolOn(); }, "<none>"},
        {"BoolOn", [](auto& s) { s.SetBoolOn(true); }, [](auto& s) { s.SetBoolOn(false); },
         [](auto& s) { return !s.BoolOn(); }, "0"},
        {"BoolPlain", [](auto& s) { s.SetBoolPlain(true); }, [](auto& s) { s.SetBoolPlain(false); },
         [](auto& s) { return !s.BoolPlain(); }, "<none>"},
        {"BoolPlain", [](auto&) {}, [](auto& s) { s.SetBoolPlain(true); },
         [](auto& s) { return s.BoolPlain(); }, "-1"},
        {"UserTypingRate", [](auto& s) { s.SetUserTypingRate(1); },
         [](auto& s) { s.SetUserTypingRate(250); },
         [](auto& s) { return s.UserTypingRate() == 250; }, "<none>"},
        {"UserTypingRate", [](auto&) {}, [](auto& s) { s.SetUserTypingRate(0); },
         [](auto& s) { return s.UserTypingRate() == 0; }, "0"},
        {"IntPlain", [](auto& s) { s.SetIntPlain(7); }, [](auto& s) { s.SetIntPlain(0); },
         [](auto& s) { return s.IntPlain() == 0; }, "<none>"},
        {"Ratio", [](auto& s) { s.SetRatio(2); }, [](auto& s) { s.SetRatio(0); },
         [](auto& s) { return s.Ratio() == 0; }, "<none>"},
        {"Ratio", [](auto&) {}, [](auto& s) { s.SetRatio(1.5); },
         [](auto& s) { return s.Ratio() == 1.5; }, "1.5"},
        {"Caption", [](auto& s) { s.SetCaption("x"); }, [](auto& s) { s.SetCaption("Hello"); },
         [](auto& s) { return s.Caption() == "Hello"; }, "<none>"},
        // Compared case-sensitively.
        {"Caption", [](auto&) {}, [](auto& s) { s.SetCaption("hello"); },
         [](auto& s) { return s.Caption() == "hello"; }, "hello"},
        {"Caption", [](auto&) {}, [](auto& s) { s.SetCaption(""); },
         [](auto& s) { return s.Caption().empty(); }, ""},
        {"Note", [](auto& s) { s.SetNote("x"); }, [](auto& s) { s.SetNote(""); },
         [](auto& s) { return s.Note().empty(); }, "<none>"},
        {"Title", [](auto& s) { s.SetTitle(L"x"); }, [](auto& s) { s.SetTitle(L"Wide"); },
         [](auto& s) { return s.Title() == L"Wide"; }, "<none>"},
        {"WideNote", [](auto& s) { s.SetWideNote(L"x"); }, [](auto& s) { s.SetWideNote(L""); },
         [](auto& s) { return s.WideNote().empty(); }, "<none>"},
        // Wide texts are compared and stored as themselves, not as their code-page form.
        {"WideNote", [](auto&) {}, [](auto& s) { s.SetWideNote(L"\u03a9mega"); },
         [](auto& s) { return s.WideNote() == L"\u03a9mega"; }, "\xce\xa9mega"},
        {"Marked", [](auto&) {}, [](auto& s) { s.SetMarked(L"a\u03a9c"); },
         [](auto& s) { return s.Marked() == L"a\u03a9c"; },
         "a\xce\xa9\x63"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.stored);
        TFixture f;
        c.writeOther(f.section);
        c.write(f.section);
        EXPECT_EQ(f.Stored(c.name), c.stored);
        EXPECT_TRUE(c.readsBack(f.section));
    }
}

TEST(ConfigSection, AccessorsByIndexAndGenericAccessAgree)
{
    TFixture f;
    f.section.SetIntegerValue(2, 300);
    EXPECT_EQ(f.section.UserTypingRate(), 300);
    rt::SetPropValue(f.section, *rt::GetPropInfo(f.section, "Caption"), std::string("via table"));
    EXPECT_EQ(f.section.GetStringValue(5), "via table");
    EXPECT_EQ(StreamText(f.stream.Get()),
              "[Test]\r\nUserTypingRate=\"300\"\r\nCaption=\"via table\"\r\n");
    EXPECT_THROW(f.section.GetBooleanValue(42), rt::EPropertyError);
}

TEST(ConfigSection, WriteValuesToStreamWritesOneLinePerProperty)
{
    auto stream = NewStream();
    TDumpSection section(std::make_unique<TStreamConfigStorage>(stream.Get(), "Dump"));
    section.SetIntegerValue(0, 5);
    section.SetBooleanValue(1, true);
    section.SetDoubleValue(2, 2.5);
    section.SetStringValue(3, "text");
    section.SetWideStringValue(4, L"caf\u00e9");

    rt::TMemoryStream dump;
    section.WriteValuesToStream(dump);
    EXPECT_EQ(std::string(static_cast<const char*>(dump.Memory()), dump.Size()),
              "A = 5\r\nB = True\r\nC = 2.5\r\nD = text\r\nE = caf\xe9\r\n");
}

TEST(ConfigSection, GetValueAsVariant)
{
    TFixture f;
    f.section.SetWideNote(L"\u03a9");
    struct TCase {
        const char* name;
        rt::TVarType type;
        std::wstring text;
    };
    const TCase cases[] = {
        {"usertypingRATE", rt::varInteger, L"250"},
        {"caption", rt::varString, L"Hello"},
        {"WIDENOTE", rt::varOleStr, L"\u03a9"},
        {"BoolOn", rt::varEmpty, L""},
        {"Ratio", rt::varEmpty, L""},
        {"Missing", rt::varEmpty, L""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Variant value = f.section.GetValueAsVariant(c.name);
        EXPECT_EQ(rt::VarType(value), c.type);
        EXPECT_EQ(rt::VarToWideStr(value), c.text);
    }
}

TEST(ConfigSection, PolicyValuesComeOnlyFromPolicyStorages)
{
    TFixture plain;
    EXPECT_FALSE(plain.section.IsPolicyValueDefined("UserTypingRate"));

    auto stream = NewStream();
    TTestSection section(std::make_unique<TTestPolicyStorage>(stream.Get()));
    EXPECT_TRUE(section.IsPolicyValueDefined("UserTypingRate"));
    EXPECT_FALSE(section.IsPolicyValueDefined("Caption"));
}

TEST(ConfigSection, ValuesByName)
{
    TFixture f;
    EXPECT_EQ(f.section.ReadWideStringValue("Other", L"fallback"), L"fallback");
    f.section.Storage().WriteWideString("Other", L"\u20ac");
    EXPECT_EQ(f.section.ReadWideStringValue("Other", L"fallback"), L"\u20ac");
    f.section.DeleteValue("Other");
    EXPECT_EQ(f.Stored("Other"), "<none>");

    rt::TMemoryStream bytes;
    bytes.WriteBuffer("\x01\x02\x03", 3);
    EXPECT_TRUE(f.section.WriteBinaryValue("Blob", &bytes));
    rt::TMemoryStream read;
    EXPECT_TRUE(f.section.ReadBinaryValue("Blob", read));
    EXPECT_EQ(std::string(static_cast<const char*>(read.Memory()), read.Size()), "\x01\x02\x03");
}

TEST(ConfigSection, WriteCollectionValueStoresTheEncodedItems)
{
    TFixture f;
    rt::TCollection items(TItem::StaticClassInfo());
    static_cast<TItem*>(items.Add())->name_ = "first";
    static_cast<TItem*>(items.Add())->name_ = "second";
    EXPECT_THROW(f.section.WriteCollectionValue("Items", items), rt::EInvalidOperation);

    f.section.SetEncoderClass(CreateEncoder<QPXBase64Encoder::TBase64Encoder>);
    ASSERT_TRUE(f.section.WriteCollectionValue("Items", items));

    rt::TMemoryStream stored, decoded, expected;
    ASSERT_TRUE(f.section.ReadBinaryValue("Items", stored));
    stored.SetPosition(0);
    ASSERT_TRUE(QPXBase64Encoder::TBase64Encoder().Decode(stored, decoded));
    SavePersistentToStream(items, expected);
    EXPECT_EQ(std::string(static_cast<const char*>(decoded.Memory()), decoded.Size()),
              std::string(static_cast<const char*>(expected.Memory()), expected.Size()));

    rt::TCollection back(TItem::StaticClassInfo());
    LoadPersistentFromStream(back, decoded, true);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(static_cast<TItem*>(back.Items(1))->name_, "second");
}

} // namespace

}  // namespace configsection_test
