#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/properties/propertylist.h"

#include "foundation/core/exceptions.h"
#include "runtime/com/com.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/datetime.h"
#include "tests/growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace propertylist_test {

namespace {

using namespace toolbarlib;

rt::TBStr Name(const wchar_t* text)
{
    return rt::TBStr(std::wstring_view(text));
}

HRESULT AddTo(ITypedPropertyList* list, const wchar_t* name, const rt::Variant& value)
{
    VARIANT raw = value.ToRaw();
    const HRESULT result = list->Add(Name(name).Get(), raw);
    VariantClear(&raw);
    return result;
}

TEST(PropertyList, NamesIgnoreAsciiCaseAndRefuseEmptyValues)
{
    const auto list = NewPropertyList();
    EXPECT_EQ(AddTo(list.Get(), L"Target", rt::Variant(L"_tab")), S_OK);
    EXPECT_EQ(AddTo(list.Get(), L"TARGET", rt::Variant(L"_blank")), E_FAIL);
    EXPECT_EQ(AddTo(list.Get(), L"Empty", rt::Variant()), E_INVALIDARG);
    EXPECT_EQ(AddTo(list.Get(), L"Null", rt::Null()), E_INVALIDARG);
    EXPECT_EQ(AddTo(list.Get(), L"Nil", rt::Variant(static_cast<IUnknown*>(nullptr))),
              E_INVALIDARG);
    rt::TBStr text;
    EXPECT_EQ(list->GetString(Name(L"target").Get(), text.Out()), S_OK);
    EXPECT_EQ(text.ToWString(), L"_tab");

    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(list->GetValue(Name(L"absent").Get(), &value), S_FALSE);
    EXPECT_EQ(value.vt, VT_EMPTY);

    LONG count = 0;
    list->GetCount(&count);
    EXPECT_EQ(count, 1);
    rt::TBStr name;
    EXPECT_EQ(list->GetName(count, name.Out()), E_FAIL);
    EXPECT_EQ(list->GetValueAt(count, &value), E_FAIL);
    EXPECT_EQ(list->GetName(0, name.Out()), S_OK);
    EXPECT_EQ(name.ToWString(), L"Target");

    // One interface pointer for both read interfaces.
    rt::ComPtr<IPropertyList> plain;
    ASSERT_EQ(list.As(&plain), S_OK);
    EXPECT_EQ(static_cast<void*>(plain.Get()), static_cast<void*>(list.Get()));
}

TEST(PropertyList, EightBitStringsComeBackWide)
{
    const auto list = NewPropertyList();
    ASSERT_EQ(list->Add(Name(L"A").Get(),
                        [] {
                            rt::Variant v(std::string("narrow"));
                            return v.ToRaw();
                        }()),
              S_OK);
    VARIANT value;
    VariantInit(&value);
    ASSERT_EQ(list->GetValueAt(0, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_STREQ(value.bstrVal, L"narrow");
    VariantClear(&value);
}

TEST(PropertyList, EditingInterface)
{
    const auto list = NewPropertyList();
    AddTo(list.Get(), L"b", rt::Variant(2));
    AddTo(list.Get(), L"a", rt::Variant(1));
    rt::ComPtr<IEditablePropertyList> edit;
    ASSERT_EQ(list.As(&edit), S_OK);
    VARIANT five = rt::Variant(5).ToRaw();
    EXPECT_EQ(edit->SetValue(Name(L"absent").Get(), five), E_FAIL);
    EXPECT_EQ(edit->SetValue(Name(L"A").Get(), five), S_OK);
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(edit->SetValue(Name(L"A").Get(), empty), E_INVALIDARG);
    EXPECT_EQ(list->GetIntegerDef(Name(L"a").Get(), 0), 5);
    LONG count = 0;
    list->GetCount(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(edit->Remove(Name(L"absent").Get()), E_FAIL);
    EXPECT_EQ(edit->Delete(2), E_FAIL);
    EXPECT_EQ(edit->Delete(0), S_OK); // "a" sorts first
    EXPECT_EQ(list->GetIntegerDef(Name(L"a").Get(), -1), -1);
    EXPECT_EQ(edit->Remove(Name(L"B").Get()), S_OK);
    EXPECT_EQ(edit->Clear(), S_OK);
    list->GetCount(&count);
    EXPECT_EQ(count, 0);
}

// Names arriving in any order, with namesakes in other letter cases, and every kind of access in
// between: the list answers as a sorted map filled one name at a time does.
TEST(PropertyList, AnyOrderOfNamesKeepsTheSortedMapsAnswers)
{
    std::mt19937 random(8102);
    const std::string letters = "aB_z[Z`0";
    const auto list = NewPropertyList();
    rt::ComPtr<IEditablePropertyList> edit;
    ASSERT_EQ(list.As(&edit), S_OK);
    TQPXStringVariantMap expected;
    expected.SetCaseSensitive(false);
    auto compare = [&](int step) {
        LONG count = 0;
        list->GetCount(&count);
        ASSERT_EQ(count, expected.Count()) << step;
        for (int32_t i = 0; i < expected.Count(); ++i) {
            rt::TBStr name;
            ASSERT_EQ(list->GetName(i, name.Out()), S_OK);
            ASSERT_EQ(rt::WideToAnsi(name.ToWString()), expected.GetPair(i).Name) << step;
            EXPECT_EQ(list->GetIntegerDef(name.Get(), -1), expected.GetPair(i).Value.AsInteger());
        }
    };
    for (int step = 0; step < 3000; ++step) {
        std::string name(1 + random() % 3, ' ');
        for (char& c : name)
            c = letters[random() % letters.size()];
        const std::wstring wideName = rt::AnsiToWide(name);
        const rt::TBStr wide{std::wstring_view(wideName)};
        int32_t index = 0;
        const bool present = expected.FindName(name, index);
        VARIANT value = rt::Variant(step).ToRaw();
        switch (random() % 10) {
        case 0:
            ASSERT_EQ(edit->SetValue(wide.Get(), value), present ? S_OK : E_FAIL) << name;
            if (present)
                expected.GetItem(index)->Value = rt::Variant(step);
            break;
        case 1:
            ASSERT_EQ(edit->Remove(wide.Get()), present ? S_OK : E_FAIL) << name;
            if (present)
                expected.RemoveName(name);
            break;
        case 2:
            if (step % 7 == 0)
                compare(step);
            break;
        default:
            ASSERT_EQ(list->Add(wide.Get(), value), present ? E_FAIL : S_OK) << name;
            if (!present)
                expected.AddPair(name, rt::Variant(step));
            ASSERT_EQ(list->GetIntegerDef(wide.Get(), -1), expected.GetPair(
                          expected.FindName(name, index) ? index : 0).Value.AsInteger());
        }
    }
    compare(-1);
    if (expected.Count() > 0) {
        ASSERT_EQ(edit->Delete(0), S_OK);
        expected.Delete(0, 1);
    }
    compare(-2);
}

// A sorted map shifts its records for every name that does not arrive in order; names in random
// order went from seconds to a sort.
TEST(PropertyList, ManyNamesInRandomOrderAreAddedQuickly)
{
    constexpr int kNames = 65536;
    std::vector<std::wstring> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back(L"name" + std::to_wstring(i));
    std::shuffle(names.begin(), names.end(), std::mt19937(88));
    const double seconds = FastestRun(3.0, [&] {
        const auto list = NewPropertyList();
        for (const std::wstring& name : names)
            ASSERT_EQ(AddTo(list.Get(), name.c_str(), rt::Variant(1)), S_OK);
        rt::TBStr first;
        ASSERT_EQ(list->GetName(0, first.Out()), S_OK);
        EXPECT_EQ(first.ToWString(), L"name0");
    });
    EXPECT_LT(seconds, 3.0);
}

// The typed getters' conversion table.
TEST(PropertyList, TypedGettersConvertOnlyWhatTheTableAllows)
{
    const HRESULT wrong = PROPERTY_E_WRONGTYPE;
    struct TCase {
        const char* what;
        rt::Variant value;
        HRESULT boolean, integer, string, date, floating;
    };
    const TCase cases[] = {
        {"text 12", rt::Variant(L"12"), S_OK, S_OK, S_OK, S_OK, S_OK},
        {"text 12.5", rt::Variant(L"12.5"), S_OK, wrong, S_OK, S_OK, S_OK},
        {"double 12.5", rt::Variant(12.5), wrong, wrong, wrong, wrong, S_OK},
        {"integer 1", rt::Variant(1), wrong, S_OK, wrong, wrong, S_OK},
        {"text 1", rt::Variant("1"), S_OK, S_OK, S_OK, S_OK, S_OK},
        {"text tRuE", rt::Variant(L"tRuE"), S_OK, wrong, S_OK, wrong, wrong},
        {"Boolean", rt::Variant(true), S_OK, S_OK, wrong, wrong, S_OK},
        {"int64 too large", rt::Variant(5000000000LL), wrong, wrong, wrong, wrong, S_OK},
        {"date", rt::VarFromDateTime(39507.5), wrong, wrong, wrong, S_OK, wrong},
        {"text 2008-02-30", rt::Variant(L"2008-02-30"), wrong, wrong, S_OK, wrong, wrong},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto list = NewPropertyList();
        ASSERT_EQ(AddTo(list.Get(), L"v", c.value), S_OK);
        const rt::TBStr name = Name(L"v");
        BOOL b = TRUE;
        LONG i = 7;
        rt::TBStr s(std::wstring_view(L"x"));
        DATE d = 7;
        double f = 7;
        EXPECT_EQ(list->GetBoolean(name.Get(), &b), c.boolean);
        EXPECT_EQ(list->GetInteger(name.Get(), &i), c.integer);
        EXPECT_EQ(list->GetString(name.Get(), s.Out()), c.string);
        EXPECT_EQ(list->GetDateTime(name.Get(), &d), c.date);
        EXPECT_EQ(list->GetFloat(name.Get(), &f), c.floating);
        // A failed getter leaves its output cleared.
        if (c.boolean != S_OK) {
            EXPECT_EQ(b, FALSE);
        }
        if (c.integer != S_OK) {
            EXPECT_EQ(i, 0);
        }
        if (c.string != S_OK) {
            EXPECT_EQ(s.Get(), nullptr);
        }
        if (c.floating != S_OK) {
            EXPECT_EQ(f, 0);
        }
    }
}

TEST(PropertyList, ValuesOfTheGetters)
{
    const auto list = NewPropertyList();
    AddTo(list.Get(), L"int", rt::Variant(L"12"));
    AddTo(list.Get(), L"bool", rt::Variant(L"TRUE"));
    AddTo(list.Get(), L"float", rt::Variant(L"-1.5"));
    AddTo(list.Get(), L"moment", rt::Variant(L"2008-02-29 13:05:00"));
    AddTo(list.Get(), L"day", rt::Variant(L"2008-02-29"));
    EXPECT_EQ(list->GetIntegerDef(Name(L"int").Get(), 0), 12);
    EXPECT_EQ(list->GetBooleanDef(Name(L"bool").Get(), FALSE), TRUE);
    EXPECT_EQ(list->GetFloatDef(Name(L"float").Get(), 0), -1.5);
    EXPECT_DOUBLE_EQ(list->GetDateTimeDef(Name(L"moment").Get(), 0),
                     rt::EncodeDate(2008, 2, 29) + rt::EncodeTime(13, 5, 0, 0));
    EXPECT_EQ(list->GetDateTimeDef(Name(L"day").Get(), 0), rt::EncodeDate(2008, 2, 29));
    EXPECT_EQ(list->GetIntegerDef(Name(L"float").Get(), 42), 42);
    rt::TBStr fallback(std::wstring_view(L"fallback"));
    rt::TBStr result;
    result.Attach(list->GetStringDef(Name(L"absent").Get(), fallback.Get()));
    EXPECT_EQ(result.ToWString(), L"fallback");
}

TEST(InvariantConversions, FloatTexts)
{
    struct TCase {
        const char* text;
        bool ok;
        double value;
    };
    const TCase cases[] = {
        {"3", true, 3.0},
        {"1.x", true, 1.0},
        {"-1.5", true, -1.5},
        {"-0.25", true, -0.25},
        {"1.05", true, 1.05},
        {"1.5.7", true, 1.5},
        {"2.", true, 2.0},
        // More than nine fraction digits keep their value.
        {"0.1234567890", true, 0.123456789},
        {"3.14159265358979", true, 3.14159265358979},
        {"x", false, 0},
        {"", false, 0},
        {".5", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        ASSERT_EQ(TryStrToFloatInvariant(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(InvariantConversions, DateTexts)
{
    struct TCase {
        const char* text;
        bool ok;
        double value;
    };
    const double day = rt::EncodeDate(2008, 2, 29);
    const TCase cases[] = {
        {"2008-02-29 13:05:00", true, day + rt::EncodeTime(13, 5, 0, 0)},
        {"2008-02-29", true, day},
        {"2008-02-29  13:05:00", true, day}, // an empty second field: the date alone
        {"39507", true, 39507},
        {"39507.5", true, 39507.5},
        {"2008-02-30", false, 0},
        {"2008-02-29 25:00:00", false, 0},
        {"1899-12-29 06:00:00", true, -1.25},
        {"soon", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        ASSERT_EQ(TryStrToDateTimeInvariant(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value);
        }
    }
}

TEST(VariantTypeTests, ExactTypeCodes)
{
    EXPECT_TRUE(VarIsStringValue(rt::Variant(L"w")));
    EXPECT_TRUE(VarIsStringValue(rt::Variant(1.5f)));
    EXPECT_FALSE(VarIsStringValue(rt::Variant("narrow")));
    EXPECT_FALSE(VarIsStringValue(rt::Variant(1.5)));
    EXPECT_TRUE(VarIsBooleanValue(rt::Variant(false)));
    EXPECT_TRUE(VarIsBooleanValue(rt::Null()));
    EXPECT_FALSE(VarIsBooleanValue(rt::Variant(0)));
    EXPECT_TRUE(VarIsIntegerValue(rt::Variant()));
    EXPECT_TRUE(VarIsIntegerValue(rt::Variant(static_cast<unsigned char>(1))));
    EXPECT_TRUE(VarIsIntegerValue(rt::Variant(static_cast<short>(1))));
    EXPECT_FALSE(VarIsIntegerValue(rt::Variant(static_cast<unsigned short>(1))));
    EXPECT_FALSE(VarIsIntegerValue(rt::Variant(1LL)));
}

TEST(InvariantConversions, CommaDelimitedTextKeepsQuotedCommas)
{
    rt::TStringList list;
    AssignCommaDelimitedText("a,\"b,c\",d", list);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(1), "b,c");
}

} // namespace

namespace {

TEST(StringVariantMap, ComparisonRulesAndDuplicates)
{
    TQPXStringVariantMap map;
    map.AddPair("b", rt::Variant(1));
    map.AddPair("B", rt::Variant(2)); // case-sensitive at first: two names
    map.AddPair("\xE9", rt::Variant(3));
    EXPECT_EQ(map.GetPair(0).Name, "B");
    int32_t index = -1;
    EXPECT_FALSE(map.FindName("\xC9", index));
    EXPECT_EQ(map.RemoveName("B"), 0);
    EXPECT_EQ(map.RemoveName("B"), -1);
    // Folding covers ASCII letters only; the locale's rule folds the rest too.
    map.SetCaseSensitive(false);
    EXPECT_TRUE(map.FindName("B", index));
    EXPECT_FALSE(map.FindName("\xC9", index));
    map.SetLocaleAware(true);
    EXPECT_TRUE(map.FindName("\xC9", index));
    EXPECT_THROW(map.AddPair("\xC9", rt::Variant(4)), EQPXListDuplicateError);
    EXPECT_EQ(map.Count(), 2);
}

} // namespace

}  // namespace propertylist_test
