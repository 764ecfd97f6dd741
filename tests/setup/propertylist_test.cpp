#include "setup/application/propertylist.h"

#include "runtime/com/com.h"
#include "runtime/variants/variant.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace propertylist_test {

using nexoracom::IPropertyList;
using nexoracom::IPropertyListEditor;

namespace {

// Owns one VARIANT for a test.
struct TValue {
    TValue() { VariantInit(&v); }
    explicit TValue(const rt::Variant& value) : v(value.ToRaw()) {}
    ~TValue() { VariantClear(&v); }
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;
    VARIANT v;
};

class PropertyListTest : public ::testing::Test {
protected:
    PropertyListTest() : list_(setup::NewPropertyList()) { list_.As(&editor_); }

    HRESULT Add(const wchar_t* name, const rt::Variant& value)
    {
        const TValue raw(value);
        return list_->Add(rt::TBStr(std::wstring(name)).Get(), raw.v);
    }
    HRESULT Set(const wchar_t* name, const rt::Variant& value)
    {
        const TValue raw(value);
        return editor_->SetValue(rt::TBStr(std::wstring(name)).Get(), raw.v);
    }
    // The value's text, or the HRESULT's number in brackets when the call fails.
    std::string ValueOf(const wchar_t* name)
    {
        TValue value;
        const HRESULT result = list_->GetValue(rt::TBStr(std::wstring(name)).Get(), &value.v);
        if (result != S_OK)
            return "[" + std::to_string(result) + "]";
        return rt::VarToStr(rt::Variant::FromRaw(value.v));
    }
    LONG Count()
    {
        LONG count = -1;
        EXPECT_EQ(list_->GetCount(&count), S_OK);
        return count;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (LONG i = 0; i < Count(); ++i) {
            rt::TBStr name;
            EXPECT_EQ(list_->GetName(i, name.Out()), S_OK);
            names.push_back(name.ToString());
        }
        return names;
    }

    rt::ComPtr<IPropertyList> list_;
    rt::ComPtr<IPropertyListEditor> editor_;
};

TEST_F(PropertyListTest, NamesAreOneIgnoringCaseAndSortedByTheirUpperCase)
{
    EXPECT_EQ(Add(L"Name", 1), S_OK);
    EXPECT_EQ(Add(L"NAME", 2), E_FAIL);
    EXPECT_EQ(ValueOf(L"name"), "1");
    // '_' lies between the upper- and the lower-case letters: folded to upper case it sorts
    // after every letter (folded to lower case it would sort before them).
    for (const wchar_t* name : {L"zeta", L"a_b", L"Alpha", L"internal_isdefaultstore", L"AB"})
        EXPECT_EQ(Add(name, std::wstring(name)), S_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"AB", "Alpha", "a_b", "internal_isdefaultstore",
                                                 "Name", "zeta"}));
    EXPECT_EQ(ValueOf(L"ZETA"), "zeta");
}

TEST_F(PropertyListTest, EmptyAndNullValuesAreRefused)
{
    TValue empty;
    TValue null;
    null.v.vt = VT_NULL;
    TValue noObject;
    noObject.v.vt = VT_UNKNOWN;
    noObject.v.punkVal = nullptr;
    // A reference to an empty value is empty too.
    TValue reference;
    reference.v.vt = VT_BYREF | VT_VARIANT;
    reference.v.pvarVal = &empty.v;
    for (const TValue* bad : {&empty, &null, &noObject, &reference}) {
        EXPECT_EQ(list_->Add(rt::TBStr(std::wstring(L"x")).Get(), bad->v), E_INVALIDARG);
        EXPECT_EQ(editor_->SetValue(rt::TBStr(std::wstring(L"x")).Get(), bad->v), E_INVALIDARG);
    }
    reference.v.vt = VT_EMPTY; // it does not own its target
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Add(L"empty text", std::wstring()), S_OK);
    EXPECT_EQ(ValueOf(L"EMPTY TEXT"), "");
    EXPECT_EQ(Count(), 1);
}

TEST_F(PropertyListTest, TypedValuesComeBackAsCopies)
{
    EXPECT_EQ(Add(L"displayname", std::wstring(L"Inbox \u00e9")), S_OK);
    EXPECT_EQ(Add(L"internal_emailfoldertype", 14), S_OK);
    EXPECT_EQ(Add(L"flag", true), S_OK);
    EXPECT_EQ(Add(L"size", 12.5), S_OK);
    // An 8-bit text goes out as an OLE string.
    EXPECT_EQ(Add(L"ansi", std::string("abc")), S_OK);
    // A by-reference value is stored as the value it points to.
    LONG target = 7;
    TValue byRef;
    byRef.v.vt = VT_BYREF | VT_I4;
    byRef.v.plVal = &target;
    EXPECT_EQ(list_->Add(rt::TBStr(std::wstring(L"byref")).Get(), byRef.v), S_OK);
    byRef.v.vt = VT_EMPTY;
    target = 8;

    struct TCase {
        const wchar_t* name;
        VARTYPE type;
        const char* text;
    };
    const TCase cases[] = {{L"DisplayName", VT_BSTR, "Inbox \xe9"},
                           {L"internal_emailfoldertype", VT_I4, "14"},
                           {L"flag", VT_BOOL, "True"},
                           {L"size", VT_R8, "12.5"},
                           {L"ansi", VT_BSTR, "abc"},
                           {L"byref", VT_I4, "7"}};
    for (const TCase& c : cases) {
        TValue value;
        ASSERT_EQ(list_->GetValue(rt::TBStr(std::wstring(c.name)).Get(), &value.v), S_OK);
        EXPECT_EQ(value.v.vt, c.type) << rt::WideToAnsi(c.name);
        EXPECT_EQ(rt::VarToStr(rt::Variant::FromRaw(value.v)), c.text);
    }

    // What the caller got is its own: changing it leaves the list alone.
    TValue first;
    ASSERT_EQ(list_->GetValueAt(0, &first.v), S_OK);
    ASSERT_EQ(first.v.vt, VT_BSTR);
    first.v.bstrVal[0] = L'X';
    TValue again;
    ASSERT_EQ(list_->GetValueAt(0, &again.v), S_OK);
    EXPECT_EQ(rt::VarToStr(rt::Variant::FromRaw(again.v)), "abc");
}

TEST_F(PropertyListTest, AbsentNamesAndIndexesLeaveTheListAsItWas)
{
    ASSERT_EQ(Add(L"a", 1), S_OK);
    ASSERT_EQ(Add(L"b", 2), S_OK);

    // An absent name is no error for GetValue: S_FALSE and an empty value.
    TValue value;
    value.v.vt = VT_I4;
    EXPECT_EQ(list_->GetValue(rt::TBStr(std::wstring(L"c")).Get(), &value.v), S_FALSE);
    EXPECT_EQ(value.v.vt, VT_EMPTY);

    EXPECT_EQ(Set(L"c", 3), E_FAIL);
    EXPECT_EQ(editor_->Remove(rt::TBStr(std::wstring(L"c")).Get()), E_FAIL);
    for (LONG index : {-1L, 2L}) {
        rt::TBStr name;
        EXPECT_EQ(list_->GetName(index, name.Out()), E_FAIL);
        EXPECT_EQ(name.Get(), nullptr);
        TValue at;
        EXPECT_EQ(list_->GetValueAt(index, &at.v), E_FAIL);
        EXPECT_EQ(at.v.vt, VT_EMPTY);
        EXPECT_EQ(editor_->Delete(index), E_FAIL);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));

    // Nil out pointers are refused rather than written through.
    EXPECT_EQ(list_->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(list_->GetValue(rt::TBStr(std::wstring(L"a")).Get(), nullptr), E_POINTER);
    EXPECT_EQ(list_->GetName(0, nullptr), E_POINTER);
    EXPECT_EQ(list_->GetValueAt(0, nullptr), E_POINTER);
}

TEST_F(PropertyListTest, EditorChangesRemovesAndClears)
{
    for (const wchar_t* name : {L"a", L"b", L"c", L"d"})
        ASSERT_EQ(Add(name, std::wstring(name)), S_OK);
    EXPECT_EQ(Set(L"B", 20), S_OK);
    EXPECT_EQ(ValueOf(L"b"), "20");
    EXPECT_EQ(editor_->Delete(0), S_OK);
    EXPECT_EQ(editor_->Remove(rt::TBStr(std::wstring(L"C")).Get()), S_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(editor_->Clear(), S_OK);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Add(L"a", 1), S_OK);
}

// One object answers both interfaces with one table, and lives as long as any reference.
TEST(PropertyListObject, CountsItsReferencesAcrossItsInterfaces)
{
    IPropertyList* list = setup::NewPropertyList().Detach();
    IPropertyListEditor* editor = nullptr;
    ASSERT_EQ(
        list->QueryInterface(__uuidof(IPropertyListEditor), reinterpret_cast<void**>(&editor)),
        S_OK);
    EXPECT_EQ(static_cast<IPropertyList*>(editor), list);
    IUnknown* identity = nullptr;
    ASSERT_EQ(editor->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    IUnknown* other = nullptr;
    EXPECT_EQ(list->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // A value that holds the list's own kind of object keeps it alive.
    rt::ComPtr<IPropertyList> inner = setup::NewPropertyList();
    TValue held(rt::Variant(static_cast<IUnknown*>(inner.Get())));
    EXPECT_EQ(list->Add(rt::TBStr(std::wstring(L"child")).Get(), held.v), S_OK);

    EXPECT_EQ(list->Release(), 2u);
    EXPECT_EQ(identity->Release(), 1u);
    EXPECT_EQ(inner->AddRef(), 4u); // ours, the variant's and the list's copy
    inner->Release();
    EXPECT_EQ(editor->Release(), 0u);
    EXPECT_EQ(inner->AddRef(), 3u); // the list let its copy go
    inner->Release();
}

} // namespace

namespace {

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Random operations with random names (few letters, mixed case, '_' and a byte above 127, so that
// names collide and sort at the edges) against a plain model: a map keyed by the upper-cased name
// that keeps the first spelling. Every call's result and the whole list must match the model.
TEST(PropertyListRandom, MatchesAModelUnderRandomOperations)
{
    std::mt19937 random(4116);
    const char alphabet[] = {'a', 'B', 'b', '_', 'z', 'Z', '\xe9'};
    auto randomName = [&] {
        std::string name;
        const int length = static_cast<int>(random() % 4);
        for (int i = 0; i < length; ++i)
            name += alphabet[random() % sizeof(alphabet)];
        return name;
    };
    const rt::ComPtr<IPropertyList> list = setup::NewPropertyList();
    rt::ComPtr<IPropertyListEditor> editor;
    ASSERT_EQ(list.As(&editor), S_OK);
    std::map<std::string, std::pair<std::string, int>> model; // upper name -> (name, value)

    for (int step = 0; step < 3000; ++step) {
        const std::string name = randomName();
        const rt::TBStr wideName(name);
        const int value = static_cast<int>(random() % 1000);
        TValue raw{rt::Variant(value)};
        const auto present = model.find(Upper(name));
        const LONG index = static_cast<LONG>(random() % (model.size() + 2)) - 1;
        switch (random() % 6) {
        case 0:
        case 1:
            ASSERT_EQ(list->Add(wideName.Get(), raw.v), present == model.end() ? S_OK : E_FAIL);
            model.try_emplace(Upper(name), name, value);
            break;
        case 2:
            ASSERT_EQ(editor->SetValue(wideName.Get(), raw.v),
                      present == model.end() ? E_FAIL : S_OK);
            if (present != model.end())
                present->second.second = value;
            break;
        case 3:
            ASSERT_EQ(editor->Remove(wideName.Get()), present == model.end() ? E_FAIL : S_OK);
            if (present != model.end())
                model.erase(present);
            break;
        case 4: {
            const bool inRange = index >= 0 && index < static_cast<LONG>(model.size());
            ASSERT_EQ(editor->Delete(index), inRange ? S_OK : E_FAIL);
            if (inRange)
                model.erase(std::next(model.begin(), index));
            break;
        }
        default: {
            TValue got;
            ASSERT_EQ(list->GetValue(wideName.Get(), &got.v),
                      present == model.end() ? S_FALSE : S_OK);
            if (present != model.end()) {
                ASSERT_EQ(got.v.lVal, present->second.second);
            }
            break;
        }
        }
        LONG count = -1;
        ASSERT_EQ(list->GetCount(&count), S_OK);
        ASSERT_EQ(count, static_cast<LONG>(model.size()));
        LONG i = 0;
        for (const auto& [upper, pair] : model) {
            rt::TBStr gotName;
            TValue got;
            ASSERT_EQ(list->GetName(i, gotName.Out()), S_OK);
            ASSERT_EQ(list->GetValueAt(i, &got.v), S_OK);
            ASSERT_EQ(gotName.ToString(), pair.first) << "step " << step;
            ASSERT_EQ(got.v.lVal, pair.second) << "step " << step;
            ++i;
        }
    }
}

} // namespace

}  // namespace propertylist_test
