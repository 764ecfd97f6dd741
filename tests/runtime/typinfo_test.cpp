#include "runtime/persistence/typinfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace typinfo_test {

using namespace rt;

namespace {

// A settings section in miniature: its properties read and write a map through the indexed
// access, with the declared default when nothing is stored.
class TMapSection : public TPersistent {
    RT_PUBLISHED
public:
    std::map<std::string, TPropValue> store;

protected:
    TPropValue GetIndexedProp(const TPropInfo& prop) const override
    {
        auto it = store.find(prop.Name);
        if (it != store.end())
            return it->second;
        switch (prop.Kind) {
        case pkFloat:
            return 0.0;
        case pkString:
            return std::string();
        case pkWideString:
            return std::wstring();
        default:
            return prop.HasDefault ? prop.Default : 0;
        }
    }
    void SetIndexedProp(const TPropInfo& prop, const TPropValue& value) override
    {
        store[prop.Name] = value;
    }
};

RT_PUBLISH(TMapSection, TPersistent, rt::StringProp("RootFolder", 0))

#define USER_SECTION_PROPS(P)                                                                      \
    P(Boolean, IndexedPropertiesContextMenu, 1, false)                                             \
    P(Boolean, KeepServiceInTray, 2, true)                                                         \
    P(Integer, UserTypingRate, 3, 250)                                                             \
    P(Integer, LastVersionRun, 4)                                                                  \
    P(Float, Zoom, 5)                                                                              \
    P(String, WindowPos, 6)                                                                        \
    P(WideString, InstalledBy, 9)                                                                  \
    P(Int64, Ticks, 10)

class TUserSection : public TMapSection {
    RT_PUBLISHED
public:
    USER_SECTION_PROPS(RT_PROP_ACCESSORS)

    int32_t AlwaysOne() const { return 1; }
};

RT_PUBLISH(TUserSection, TMapSection,
           USER_SECTION_PROPS(RT_PROP_ENTRY) rt::IntegerProp("PreviewPanelPosition", 12, 1)
               .Read<&Self::AlwaysOne>(),
           rt::BooleanProp("GPOIndexAllEmailStores", 31, false).ReadOnly())

const char* const alignNames[] = {"alNone", "alTop", "alBottom", "alClient"};
const TEnumInfo alignInfo{"TAlign", alignNames};
const char* const styleNames[] = {"fsBold", "fsItalic", "fsUnderline"};
const TEnumInfo styleInfo{"TFontStyle", styleNames};

// A class with its own accessors of every form: fields, getters, indexed getters and setters,
// and stored conditions.
class TGadget : public TPersistent {
    RT_PUBLISHED
public:
    TGadget* child = nullptr;
    int align = 0;
    uint32_t style = 0;
    std::string caption;
    std::wstring hint;
    double ratio = 0;
    int64_t big = 0;
    bool enabled = true;
    int tags[3] = {};

    int GetTag(int index) const { return tags[index]; }
    void SetTag(int index, int value) { tags[index] = value; }
    const std::string& GetCaption() const { return caption; }
    void SetCaption(const std::string& value) { caption = value; }
    bool IsCaptionStored() const { return caption != "skip"; }
};

RT_PUBLISH(
    TGadget, TPersistent,
    rt::BooleanProp("Enabled").Access<&Self::enabled, &Self::enabled>().WithDefault(true),
    rt::EnumerationProp("Align", alignInfo).Access<&Self::align, &Self::align>().WithDefault(0),
    rt::SetOfProp("Style", styleInfo).Access<&Self::style, &Self::style>().WithDefault(0),
    rt::StringProp("Caption")
        .Access<&Self::GetCaption, &Self::SetCaption>()
        .Stored<&Self::IsCaptionStored>(),
    rt::WideStringProp("Hint").Access<&Self::hint, &Self::hint>(),
    rt::FloatProp("Ratio").Access<&Self::ratio, &Self::ratio>(),
    rt::Int64Prop("Big").Access<&Self::big, &Self::big>(),
    rt::IntegerProp("Tag0", 0).Access<&Self::GetTag, &Self::SetTag>(),
    rt::IntegerProp("Tag2", 2).Access<&Self::GetTag, &Self::SetTag>().Stored(false),
    rt::ClassProp<TGadget>("Child").Access<&Self::child, &Self::child>())

// Declares Caption again (in another letter case); the new entry keeps the ancestor's place.
class TSubGadget : public TGadget {
    RT_PUBLISHED
};

RT_PUBLISH(TSubGadget, TGadget, rt::IntegerProp("Extra").Access<&Self::align>(),
           rt::StringProp("caption").Access<&Self::GetCaption, &Self::SetCaption>())

std::vector<std::string> Names(const TClassInfo& info)
{
    std::vector<std::string> names;
    for (const TPropInfo* prop : info.Props())
        names.push_back(prop->Name);
    return names;
}

}  // namespace

TEST(PublishedTables, ListAncestorsFirstInDeclarationOrder)
{
    const TClassInfo& info = TUserSection::StaticClassInfo();
    EXPECT_EQ(info.ClassName(), "TUserSection");
    EXPECT_EQ(info.Parent(), &TMapSection::StaticClassInfo());
    EXPECT_EQ(Names(info),
              (std::vector<std::string>{"RootFolder", "IndexedPropertiesContextMenu",
                                        "KeepServiceInTray", "UserTypingRate", "LastVersionRun",
                                        "Zoom", "WindowPos", "InstalledBy", "Ticks",
                                        "PreviewPanelPosition", "GPOIndexAllEmailStores"}));
    EXPECT_TRUE(info.InheritsFrom(TPersistent::StaticClassInfo()));
    EXPECT_FALSE(TMapSection::StaticClassInfo().InheritsFrom(info));

    // A property declared again stays where the ancestor put it; the new one answers.
    const TClassInfo& sub = TSubGadget::StaticClassInfo();
    std::vector<std::string> subNames = Names(sub);
    EXPECT_EQ(subNames.size(), Names(TGadget::StaticClassInfo()).size() + 1);
    EXPECT_EQ(subNames[3], "caption");
    EXPECT_EQ(subNames.back(), "Extra");
    EXPECT_EQ(sub.FindProp("Caption"), &sub.Prop(3));
    EXPECT_NE(sub.FindProp("Caption"), TGadget::StaticClassInfo().FindProp("Caption"));

    TSubGadget gadget;
    EXPECT_EQ(gadget.ClassName(), "TSubGadget");
    EXPECT_TRUE(gadget.InheritsFrom(TGadget::StaticClassInfo()));
}

TEST(PublishedTables, FindByNameIgnoringCaseAndByIndex)
{
    const TClassInfo& info = TUserSection::StaticClassInfo();
    struct Case {
        const char* name;
        int32_t index;
    };
    const Case cases[] = {{"usertypingrate", 3}, {"WINDOWPOS", 6},   {"rootfolder", 0},
                          {"Ticks", 10},         {"InstalledBy", 9}, {"previewpanelposition", 12}};
    for (const Case& c : cases) {
        const TPropInfo* byName = info.FindProp(c.name);
        ASSERT_NE(byName, nullptr) << c.name;
        EXPECT_EQ(byName->Index, c.index) << c.name;
        EXPECT_EQ(info.PropByIndex(c.index), byName) << c.name;
    }
    EXPECT_EQ(info.FindProp("UserTypingRat"), nullptr);
    EXPECT_EQ(info.FindProp(""), nullptr);
    EXPECT_EQ(info.PropByIndex(7), nullptr);  // indices may leave gaps
    TUserSection section;
    EXPECT_EQ(GetPropInfo(section, "zoom"), info.FindProp("Zoom"));
    EXPECT_THROW(GetPropInfoByIndex(section, 7), EPropertyError);
}

TEST(PublishedTables, CarryDefaultsKindsAndStoredConditions)
{
    const TClassInfo& info = TUserSection::StaticClassInfo();
    struct Case {
        const char* name;
        TPropKind kind;
        bool hasDefault;
        int64_t defaultValue;
    };
    const Case cases[] = {
        {"IndexedPropertiesContextMenu", pkBoolean, true, 0},
        {"KeepServiceInTray", pkBoolean, true, 1},
        {"UserTypingRate", pkInteger, true, 250},
        {"LastVersionRun", pkInteger, false, 0},
        {"Zoom", pkFloat, false, 0},
        {"WindowPos", pkString, false, 0},
        {"InstalledBy", pkWideString, false, 0},
        {"Ticks", pkInt64, false, 0},
    };
    for (const Case& c : cases) {
        const TPropInfo* prop = info.FindProp(c.name);
        ASSERT_NE(prop, nullptr) << c.name;
        EXPECT_EQ(prop->Kind, c.kind) << c.name;
        EXPECT_EQ(prop->HasDefault, c.hasDefault) << c.name;
        EXPECT_EQ(prop->Default, c.defaultValue) << c.name;
    }
    EXPECT_TRUE(info.FindProp("GPOIndexAllEmailStores")->IsReadOnly());

    TGadget gadget;
    const TClassInfo& gadgetInfo = gadget.ClassInfo();
    const TPropInfo& caption = *gadgetInfo.FindProp("Caption");
    EXPECT_TRUE(IsStoredProp(gadget, caption));
    gadget.caption = "skip";
    EXPECT_FALSE(IsStoredProp(gadget, caption));
    EXPECT_FALSE(IsStoredProp(gadget, *gadgetInfo.FindProp("Tag2")));
    EXPECT_TRUE(IsStoredProp(gadget, *gadgetInfo.FindProp("Tag0")));

    // What the object writer leaves out: declared defaults, zero and empty texts.
    struct DefaultCase {
        const char* name;
        std::function<void(TGadget&)> change;
    };
    const DefaultCase defaults[] = {
        {"Enabled", [](TGadget& g) { g.enabled = false; }},
        {"Align", [](TGadget& g) { g.align = 2; }},
        {"Style", [](TGadget& g) { g.style = 1; }},
        {"Caption", [](TGadget& g) { g.caption = "x"; }},
        {"Hint", [](TGadget& g) { g.hint = L"x"; }},
        {"Ratio", [](TGadget& g) { g.ratio = 0.5; }},
        {"Big", [](TGadget& g) { g.big = 1; }},
    };
    for (const DefaultCase& c : defaults) {
        TGadget fresh;
        const TPropInfo& prop = *gadgetInfo.FindProp(c.name);
        EXPECT_TRUE(IsDefaultPropValue(fresh, prop)) << c.name;
        c.change(fresh);
        EXPECT_FALSE(IsDefaultPropValue(fresh, prop)) << c.name;
    }
    // Without a declared default an ordinal value is never the default.
    EXPECT_FALSE(IsDefaultPropValue(gadget, *gadgetInfo.FindProp("Tag0")));
}

TEST(PublishedAccess, IndexedAccessorsReadDefaultsAndWriteTheStore)
{
    TUserSection section;
    EXPECT_FALSE(section.IndexedPropertiesContextMenu());
    EXPECT_TRUE(section.KeepServiceInTray());
    EXPECT_EQ(section.UserTypingRate(), 250);
    EXPECT_EQ(section.LastVersionRun(), 0);
    EXPECT_EQ(section.WindowPos(), "");

    section.SetUserTypingRate(300);
    section.SetKeepServiceInTray(false);
    section.SetZoom(1.25);
    section.SetWindowPos("10,20");
    section.SetInstalledBy(L"admin");
    section.SetTicks(1LL << 40);
    EXPECT_EQ(std::get<int64_t>(section.store.at("UserTypingRate")), 300);
    EXPECT_EQ(section.UserTypingRate(), 300);
    EXPECT_FALSE(section.KeepServiceInTray());
    EXPECT_EQ(section.Zoom(), 1.25);
    EXPECT_EQ(section.InstalledBy(), L"admin");
    EXPECT_EQ(section.Ticks(), 1LL << 40);

    // The same values through the generic functions, by name.
    EXPECT_EQ(GetOrdProp(section, *GetPropInfo(section, "usertypingrate")), 300);
    EXPECT_EQ(GetStrProp(section, *GetPropInfo(section, "InstalledBy")), "admin");
    EXPECT_EQ(GetWideStrProp(section, *GetPropInfo(section, "WindowPos")), L"10,20");
    EXPECT_EQ(GetEnumProp(section, *GetPropInfo(section, "KeepServiceInTray")), "False");
    SetEnumProp(section, *GetPropInfo(section, "KeepServiceInTray"), "TRUE");
    EXPECT_TRUE(section.KeepServiceInTray());

    // A fixed read accessor answers its own value; writes still reach the store.
    const TPropInfo& preview = *GetPropInfo(section, "PreviewPanelPosition");
    SetOrdProp(section, preview, 2);
    EXPECT_EQ(GetOrdProp(section, preview), 1);
    EXPECT_EQ(std::get<int64_t>(section.store.at("PreviewPanelPosition")), 2);

    EXPECT_THROW(SetOrdProp(section, *GetPropInfo(section, "GPOIndexAllEmailStores"), 1),
                 EPropertyError);
}

TEST(PublishedAccess, OwnAccessorsEnumerationsSetsAndObjects)
{
    TGadget gadget;
    const TClassInfo& info = gadget.ClassInfo();
    SetEnumProp(gadget, *info.FindProp("Align"), "alclient");
    EXPECT_EQ(gadget.align, 3);
    EXPECT_EQ(GetEnumProp(gadget, *info.FindProp("Align")), "alClient");

    SetSetProp(gadget, *info.FindProp("Style"), "[fsBold, fsUnderline]");
    EXPECT_EQ(gadget.style, 5u);
    EXPECT_EQ(GetSetProp(gadget, *info.FindProp("Style"), true), "[fsBold,fsUnderline]");
    SetSetProp(gadget, *info.FindProp("Style"), "");
    EXPECT_EQ(gadget.style, 0u);

    SetStrProp(gadget, *info.FindProp("Caption"), "Go");
    EXPECT_EQ(gadget.caption, "Go");
    SetWideStrProp(gadget, *info.FindProp("Hint"), L"\x20AC");
    EXPECT_EQ(GetStrProp(gadget, *info.FindProp("Hint")), "\x80");  // system code page 1252
    SetFloatProp(gadget, *info.FindProp("Ratio"), 0.75);
    EXPECT_EQ(gadget.ratio, 0.75);
    SetInt64Prop(gadget, *info.FindProp("Big"), -(1LL << 50));
    EXPECT_EQ(gadget.big, -(1LL << 50));
    SetOrdProp(gadget, *info.FindProp("Tag2"), 42);
    EXPECT_EQ(gadget.tags[2], 42);
    EXPECT_EQ(GetOrdProp(gadget, *info.FindProp("Tag2")), 42);

    TSubGadget child;
    SetObjectProp(gadget, *info.FindProp("Child"), &child);
    EXPECT_EQ(gadget.child, &child);
    EXPECT_EQ(GetObjectProp(gadget, *info.FindProp("Child")), &child);
    TMapSection stranger;
    EXPECT_THROW(SetObjectProp(gadget, *info.FindProp("Child"), &stranger), EPropertyConvertError);

    // Wrong kinds and unknown names raise.
    EXPECT_THROW(GetFloatProp(gadget, *info.FindProp("Caption")), EPropertyError);
    EXPECT_THROW(GetOrdProp(gadget, *info.FindProp("Ratio")), EPropertyError);
    EXPECT_THROW(SetEnumProp(gadget, *info.FindProp("Align"), "alLeft"), EPropertyConvertError);
    try {
        SetSetProp(gadget, *info.FindProp("Style"), "fsBold,fsStrike");
        ADD_FAILURE() << "no error";
    } catch (const EPropertyConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid property element: fsStrike");
    }
}

TEST(PublishedClasses, CreateAssignAndRejectBadTables)
{
    std::unique_ptr<TPersistent> made = TSubGadget::StaticClassInfo().NewInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ClassName(), "TSubGadget");
    EXPECT_TRUE(TPersistent::StaticClassInfo().CanCreate() == false);

    TGadget target;
    TMapSection source;
    try {
        target.Assign(&source);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TMapSection to a TGadget");
    }
    EXPECT_THROW(target.Assign(nullptr), EConvertError);

    EXPECT_THROW(TClassInfo("TBad", nullptr, {IntegerProp("A", 1), IntegerProp("B", 1)}),
                 EPropertyError);
    EXPECT_THROW(TClassInfo("TBad", nullptr, {IntegerProp("A"), IntegerProp("a")}), EPropertyError);
}

}  // namespace typinfo_test
