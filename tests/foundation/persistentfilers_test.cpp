#include "foundation/streams/persistentfilers.h"

#include "runtime/persistence/classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace persistentfilers_test {

using namespace rt;

namespace {

using Bytes = std::vector<uint8_t>;

// --- classes under test -----------------------------------------------------------------------

const char* const colorNames[] = {"clRed", "clGreen", "clBlue"};
const TEnumInfo colorInfo{"TColor", colorNames};
const char* const styleNames[] = {"fsBold", "fsItalic", "fsUnderline"};
const TEnumInfo styleInfo{"TFontStyles", styleNames};

// One property of every kind, all with a default, and a value of its own through
// DefineProperties.
class TSample : public TPersistentEx {
    RT_PUBLISHED
public:
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    int color = 0;
    uint32_t style = 0;
    double ratio = 0;
    float scale = 0;
    double price = 0;
    double when = 0;
    std::string name;
    std::wstring title;
    std::string note;

    void DefineProperties(TFiler& filer) override
    {
        filer.DefineProperty(
            "Note", [this](TReader& r) { note = r.ReadString(); },
            [this](TWriter& w) { w.WriteString(note); }, !note.empty());
    }
};

RT_PUBLISH(
    TSample, TPersistentEx,
    rt::BooleanProp("Flag").Access<&Self::flag, &Self::flag>().WithDefault(false),
    rt::IntegerProp("Count").Access<&Self::count, &Self::count>().WithDefault(0),
    rt::Int64Prop("Big").Access<&Self::big, &Self::big>(),
    rt::EnumerationProp("Color", colorInfo).Access<&Self::color, &Self::color>().WithDefault(0),
    rt::SetOfProp("Style", styleInfo).Access<&Self::style, &Self::style>().WithDefault(0),
    rt::FloatProp("Ratio").Access<&Self::ratio, &Self::ratio>(),
    rt::FloatProp("Scale", kNoIndex, ftSingle).Access<&Self::scale, &Self::scale>(),
    rt::FloatProp("Price", kNoIndex, ftCurr).Access<&Self::price, &Self::price>(),
    rt::FloatProp("When", kNoIndex, ftDateTime).Access<&Self::when, &Self::when>(),
    rt::StringProp("Name").Access<&Self::name, &Self::name>(),
    rt::WideStringProp("Title").Access<&Self::title, &Self::title>())

class TItem : public TCollectionItem {
    RT_PUBLISHED
public:
    std::string text;
    int32_t value = 0;

    void Assign(const TPersistent* source) override
    {
        if (const auto* other = dynamic_cast<const TItem*>(source)) {
            text = other->text;
            value = other->value;
        } else {
            TCollectionItem::Assign(source);
        }
    }
};

RT_PUBLISH(TItem, TCollectionItem, rt::StringProp("Text").Access<&Self::text, &Self::text>(),
           rt::IntegerProp("Value").Access<&Self::value, &Self::value>().WithDefault(0))

class TItems : public TCollection {
    RT_PUBLISHED
public:
    TItems() : TCollection(TItem::StaticClassInfo()) {}
    TItem* Item(int index) const { return static_cast<TItem*>(Items(index)); }
    TItem* AddItem(std::string text, int32_t value)
    {
        auto* item = static_cast<TItem*>(Add());
        item->text = std::move(text);
        item->value = value;
        return item;
    }
};

RT_PUBLISH(TItems, TCollection)

// Owns a persistent sub-object and a collection, both published read-only; a read-only
// Integer that cannot be read back.
class TBox : public TPersistentEx {
    RT_PUBLISHED
public:
    std::string caption;
    TSample* Inner() const { return inner_.get(); }
    TItems* Items() const { return items_.get(); }
    int32_t Fixed() const { return 42; }

private:
    std::unique_ptr<TSample> inner_ = std::make_unique<TSample>();
    std::unique_ptr<TItems> items_ = std::make_unique<TItems>();
};

RT_PUBLISH(TBox, TPersistentEx, rt::StringProp("Caption").Access<&Self::caption, &Self::caption>(),
           rt::IntegerProp("Fixed").Access<&Self::Fixed>(),
           rt::ClassProp<TSample>("Inner").Access<&Self::Inner>(),
           rt::ClassProp<TItems>("Items").Access<&Self::Items>())

// Not a TPersistentEx: ReadObjectFromStream may create it through a factory.
class TPlain : public TPersistent {
    RT_PUBLISHED
public:
    std::string tag;
    bool fromFactory = false;
};

RT_PUBLISH(TPlain, TPersistent, rt::StringProp("Tag").Access<&Self::tag, &Self::tag>())

// Never registered.
class TUnregistered : public TPersistentEx {
    RT_PUBLISHED
};

RT_PUBLISH(TUnregistered, TPersistentEx)

void RegisterTestClasses()
{
    RegisterClasses({&TSample::StaticClassInfo(), &TItems::StaticClassInfo(),
                     &TBox::StaticClassInfo(), &TPlain::StaticClassInfo()});
}

// --- byte helpers -----------------------------------------------------------------------------

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A short string: length byte and text (property names, and the payload of a string value).
Bytes Str(std::string_view text)
{
    Bytes result(text.size() + 1);
    result[0] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), result.begin() + 1);
    return result;
}

Bytes Contents(TMemoryStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.Memory());
    return Bytes(data, data + stream.Size());
}

Bytes Saved(TPersistent& instance)
{
    TMemoryStream stream;
    SavePersistentToStream(instance, stream);
    return Contents(stream);
}

void Fill(TMemoryStream& stream, const Bytes& bytes)
{
    stream.Clear();
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

void FillSample(TSample& s)
{
    s.flag = true;
    s.count = 300;
    s.big = 5000000000;
    s.color = 2;
    s.style = 0b101;
    s.ratio = 1.5;
    s.scale = 0.25f;
    s.price = 12.5;
    s.when = 2.0;
    s.name = "ab";
    s.title = L"h\u00E9";
    s.note = "n";
}

const Bytes kSampleProps =
    Str("Flag") + Bytes{0x09} +                                                  //
    Str("Count") + Bytes{0x03, 0x2C, 0x01} +                                     //
    Str("Big") + Bytes{0x13, 0x00, 0xF2, 0x05, 0x2A, 0x01, 0x00, 0x00, 0x00} +   //
    Str("Color") + Bytes{0x07} + Str("clBlue") +                                 //
    Str("Style") + Bytes{0x0B} + Str("fsBold") + Str("fsUnderline") + Bytes{0} + //
    Str("Ratio") + Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F} +          //
    Str("Scale") + Bytes{0x0F, 0x00, 0x00, 0x80, 0x3E} +                         //
    Str("Price") + Bytes{0x10, 0x48, 0xE8, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00} + //
    Str("When") + Bytes{0x11, 0, 0, 0, 0, 0, 0, 0x00, 0x40} +                    //
    Str("Name") + Bytes{0x06} + Str("ab") +                                      //
    Str("Title") + Bytes{0x14, 0x03, 0x00, 0x00, 0x00, 'h', 0xC3, 0xA9} +        //
    Str("Note") + Bytes{0x06} + Str("n");

} // namespace

TEST(PersistentFilers, WritesTheBinaryFormatAndReadsItBack)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TPersistent>(bool filled)> make;
        Bytes expected;
    };
    const Case cases[] = {
        {"default-only object: just the list markers",
         [](bool) { return std::make_unique<TSample>(); },
         {0x01, 0x00}},
        {"every property kind and a defined property",
         [](bool filled) {
             auto s = std::make_unique<TSample>();
             if (filled)
                 FillSample(*s);
             return s;
         },
         Bytes{0x01} + kSampleProps + Bytes{0x00}},
        {"collection: items as lists, defaults left out",
         [](bool filled) {
             auto items = std::make_unique<TItems>();
             if (filled) {
                 items->AddItem("x", 0);
                 items->AddItem("", 7);
             }
             return items;
         },
         Bytes{0x0E, 0x01} + Str("Text") + Bytes{0x06} + Str("x") + Bytes{0x00, 0x01} +
             Str("Value") + Bytes{0x02, 0x07, 0x00, 0x00}},
        {"sub-object under dotted names, collection property, read-only Integer left out",
         [](bool filled) {
             auto box = std::make_unique<TBox>();
             if (filled) {
                 box->caption = "c";
                 box->Inner()->count = -2;
                 box->Inner()->note = "in";
                 box->Items()->AddItem("", 1);
             }
             return box;
         },
         Bytes{0x01} + Str("Caption") + Bytes{0x06} + Str("c") + Str("Inner.Count") +
             Bytes{0x02, 0xFE} + Str("Inner.Note") + Bytes{0x06} + Str("in") + Str("Items") +
             Bytes{0x0E, 0x01} + Str("Value") + Bytes{0x02, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TPersistent> original = c.make(true);
        ASSERT_EQ(Saved(*original), c.expected);

        TMemoryStream stream;
        Fill(stream, c.expected);
        std::unique_ptr<TPersistent> copy = c.make(false);
        LoadPersistentFromStream(*copy, stream, false);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_EQ(Saved(*copy), c.expected);
    }
}

TEST(PersistentFilers, ReadsValuesIntoTheirFields)
{
    TMemoryStream stream;
    Fill(stream, Bytes{0x01} + kSampleProps + Bytes{0x00});
    TSample s;
    LoadPersistentFromStream(s, stream, true);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.count, 300);
    EXPECT_EQ(s.big, 5000000000);
    EXPECT_EQ(s.color, 2);
    EXPECT_EQ(s.style, 0b101u);
    EXPECT_EQ(s.ratio, 1.5);
    EXPECT_EQ(s.scale, 0.25f);
    EXPECT_EQ(s.price, 12.5);
    EXPECT_EQ(s.when, 2.0);
    EXPECT_EQ(s.name, "ab");
    EXPECT_EQ(s.title, L"h\u00E9");
    EXPECT_EQ(s.note, "n");
}

TEST(PersistentFilers, LoadRewindsOnlyWhenAsked)
{
    TMemoryStream stream;
    Fill(stream, Bytes{0x01} + Str("Count") + Bytes{0x02, 0x05, 0x00});
    stream.SetPosition(stream.Size());
    TSample s;
    EXPECT_THROW(LoadPersistentFromStream(s, stream, false), EReadError);
    LoadPersistentFromStream(s, stream, true);
    EXPECT_EQ(s.count, 5);
}

TEST(PersistentFilers, CollectionIsReplacedOnlyWhenTheStreamHoldsItems)
{
    TItems items;
    items.AddItem("old", 1);
    TMemoryStream stream;

    Fill(stream, {0x0E, 0x00});
    LoadPersistentFromStream(items, stream, false);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(0)->text, "old");

    Fill(stream, Bytes{0x0E, 0x01} + Str("Value") + Bytes{0x02, 0x09, 0x00, 0x01, 0x00, 0x00});
    LoadPersistentFromStream(items, stream, false);
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Item(0)->text, "");
    EXPECT_EQ(items.Item(0)->value, 9);
    EXPECT_EQ(items.Item(1)->value, 0);
}

TEST(Collection, OwnsAndMovesItsItems)
{
    TItems items;
    items.AddItem("a", 1);
    items.AddItem("c", 3);
    static_cast<TItem*>(items.Insert(1))->text = "b";
    EXPECT_EQ(items.Item(1)->Index(), 1);
    EXPECT_THROW(items.Items(3), EListError);

    TItems other;
    other.Assign(&items);
    ASSERT_EQ(other.Count(), 3);
    EXPECT_NE(other.Items(0), items.Items(0));
    EXPECT_EQ(other.Item(2)->text, "c");
    EXPECT_EQ(other.Item(2)->Collection(), &other);

    delete items.Items(0); // an item destroyed on its own leaves its collection
    items.Item(0)->SetCollection(&other);
    ASSERT_EQ(items.Count(), 1);
    EXPECT_EQ(items.Item(0)->text, "c");
    EXPECT_EQ(other.Item(3)->text, "b");
    items.Delete(0);
    EXPECT_EQ(items.Count(), 0);
    EXPECT_THROW(TCollection(TSample::StaticClassInfo()), EInvalidOperation);
}

TEST(PersistentFilers, ReaderErrorsNameTheFault)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"unknown property", Bytes{0x01} + Str("Nope") + Bytes{0x02, 0x01, 0x00},
         "Property Nope does not exist"},
        {"unknown sub-object", Bytes{0x01} + Str("Outer.Count") + Bytes{0x02, 0x01, 0x00},
         "Property Outer does not exist"},
        {"path through a non-object", Bytes{0x01} + Str("Caption.X") + Bytes{0x02, 0x01, 0x00},
         "Invalid property path"},
        {"text for an Integer",
         Bytes{0x01} + Str("Inner.Count") + Bytes{0x06} + Str("1") + Bytes{0x00},
         "Invalid property value"},
        {"unknown enumeration value",
         Bytes{0x01} + Str("Inner.Color") + Bytes{0x07} + Str("clPink") + Bytes{0x00},
         "Invalid property value"},
        {"unknown set element",
         Bytes{0x01} + Str("Inner.Style") + Bytes{0x0B} + Str("fsWide") + Bytes{0x00, 0x00},
         "Invalid property value"},
        {"read-only property", Bytes{0x01} + Str("Fixed") + Bytes{0x02, 0x01, 0x00},
         "Property Fixed is read-only"},
        {"integer for a collection", Bytes{0x01} + Str("Items") + Bytes{0x02, 0x01, 0x00},
         "Invalid property value"},
        {"no list", Bytes{0x02, 0x01}, "Invalid property value"},
        {"stream ends inside the object", Bytes{0x01} + Str("Caption") + Bytes{0x06, 0x05, 'a'},
         "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream stream;
        Fill(stream, c.bytes);
        TBox box;
        try {
            LoadPersistentFromStream(box, stream, false);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(PersistentFilers, ObjectStreamStartsWithTheClassName)
{
    RegisterTestClasses();
    TSample s;
    TMemoryStream stream;
    WriteObjectToStream(s, stream);
    EXPECT_EQ(Contents(stream), (Bytes{0x06} + Str("TSample") + Bytes{0x01, 0x00}));
}

TEST(CloneByStreaming, CopiesPublishedStateIntoANewObject)
{
    RegisterTestClasses();
    TBox box;
    box.caption = "c";
    FillSample(*box.Inner());
    box.Items()->AddItem("one", 1);
    box.Items()->AddItem("two", 2);

    std::unique_ptr<TPersistent> clone = CloneByStreaming(&box);
    auto* copy = dynamic_cast<TBox*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &box);
    EXPECT_NE(copy->Inner(), box.Inner());
    EXPECT_NE(copy->Items()->Items(0), box.Items()->Items(0));
    EXPECT_EQ(Saved(*copy), Saved(box));
    EXPECT_EQ(copy->Items()->Item(1)->text, "two");

    EXPECT_FALSE(CloneByStreaming(static_cast<TPersistent*>(nullptr)));
}

TEST(CloneByStreaming, UnregisteredClassFails)
{
    TUnregistered object;
    try {
        CloneByStreaming(&object);
        FAIL() << "no error";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TUnregistered not found");
    }
}

TEST(CloneByStreaming, CopiesAStreamWhole)
{
    TMemoryStream source;
    Fill(source, {1, 2, 3, 4});
    source.SetPosition(3);
    std::unique_ptr<TMemoryStream> copy = CloneByStreaming(static_cast<TStream*>(&source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Position(), 0);
    EXPECT_EQ(Contents(*copy), (Bytes{1, 2, 3, 4}));
    EXPECT_NE(copy->Memory(), source.Memory());
    EXPECT_FALSE(CloneByStreaming(static_cast<TStream*>(nullptr)));
}

TEST(ReadObjectFromStream, AsksTheFactoryOnlyForClassesWithoutAVirtualConstructor)
{
    RegisterTestClasses();
    std::vector<std::string> asked;
    TObjectFactory factory = [&](const TClassInfo& cls) -> std::unique_ptr<TPersistent> {
        asked.push_back(cls.ClassName());
        auto plain = std::make_unique<TPlain>();
        plain->fromFactory = true;
        return plain;
    };

    TPlain plain;
    plain.tag = "t";
    TSample sample;
    TMemoryStream stream;
    WriteObjectToStream(plain, stream);
    WriteObjectToStream(sample, stream);
    stream.SetPosition(0);

    std::unique_ptr<TPersistent> first = ReadObjectFromStream(stream, factory);
    std::unique_ptr<TPersistent> second = ReadObjectFromStream(stream, factory);
    auto* readPlain = dynamic_cast<TPlain*>(first.get());
    ASSERT_NE(readPlain, nullptr);
    EXPECT_TRUE(readPlain->fromFactory);
    EXPECT_EQ(readPlain->tag, "t");
    EXPECT_NE(dynamic_cast<TSample*>(second.get()), nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"TPlain"}));
}

}  // namespace persistentfilers_test
