#include "toolbar/engine/actionbase/baseactions.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

namespace baseactions_test {

namespace {

using namespace toolbarengine;

struct TProperty {
    std::wstring name;
    rt::Variant value;
};

// A property list with the properties added in the given order; nil for a nil list.
rt::ComPtr<toolbarlib::ITypedPropertyList> List(const std::vector<TProperty>& properties)
{
    const auto list = toolbarlib::NewPropertyList();
    for (const TProperty& property : properties)
        EXPECT_EQ(AddProperty(list.Get(), property.name, property.value), S_OK);
    return list;
}

struct TCase {
    const char* what;
    std::vector<TProperty> parameters;
    HRESULT answer;
    std::string result; // TScriptedActions::Text of the result, "" for Empty
    std::string traces;
    bool nilList = false;
};

class StringValidation : public EngineTest {
protected:
    void Check(const wchar_t* action, const std::vector<TCase>& cases)
    {
        const auto actions = rt::MakeComObject<TStringValidationActions>();
        for (const TCase& c : cases) {
            toolbarlib::FinalizeTraceSink();
            const size_t before = Traces().size();
            const auto list = List(c.parameters);
            VARIANT raw;
            VariantInit(&raw);
            raw.vt = VT_I4; // cleared first
            const HRESULT answer = actions->ExecuteAction(
                rt::TBStr(std::wstring_view(action)).Get(), c.nilList ? nullptr : list.Get(), &raw);
            const rt::Variant result = rt::Variant::Attach(raw);
            EXPECT_EQ(answer, c.answer) << c.what;
            EXPECT_EQ(rt::VarIsEmpty(result) ? "" : TScriptedActions::Text(result), c.result)
                << c.what;
            EXPECT_EQ(Traces().substr(before), c.traces) << c.what;
        }
    }
};

TEST_F(StringValidation, ListsItsFourNamesAfterTheGivenText)
{
    const auto actions = rt::MakeComObject<TStringValidationActions>();
    BSTR text = SysAllocString(L"Other");
    ASSERT_EQ(actions->GetActionNames(&text), S_OK);
    EXPECT_STREQ(text, L"Other,IsStringEmpty,CompareString,EvaluateBool,CompareDateRange");
    SysFreeString(text);
    EXPECT_EQ(actions->SupportsAsynchronous(nullptr), S_FALSE);
}

TEST_F(StringValidation, IsStringEmptyLooksAtTheFirstPropertyByName)
{
    Check(L"isstringempty",
          {
              {"empty text", {{L"Text", rt::Variant(L"")}}, S_OK, "True:Boolean", ""},
              {"text", {{L"Text", rt::Variant(L"x")}}, S_OK, "False:Boolean", ""},
              {"integer", {{L"Text", rt::Variant(5)}}, E_FAIL, "", ""},
              {"no property", {}, E_FAIL, "", ""},
              {"nil list", {}, E_FAIL, "", "", true},
              // Added first, sorted second: "A" is the one tested.
              {"sorted first",
               {{L"b", rt::Variant(L"")}, {L"A", rt::Variant(L"full")}},
               S_OK,
               "False:Boolean",
               ""},
          });
}

TEST_F(StringValidation, CompareStringIgnoresCaseAndNamesEachBadParameter)
{
    Check(L"CompareString",
          {
              {"same letters",
               {{L"FirstString", rt::Variant(L"Hello")}, {L"SecondString", rt::Variant(L"hELLO")}},
               S_OK,
               "True:Boolean",
               ""},
              {"different",
               {{L"FirstString", rt::Variant(L"a")}, {L"SecondString", rt::Variant(L"b")}},
               S_OK,
               "False:Boolean",
               ""},
              {"second missing",
               {{L"FirstString", rt::Variant(L"a")}},
               E_FAIL,
               "",
               "trace 0 Parameter SecondString is mandatory for action CompareString\n"},
              {"first an integer, second missing",
               {{L"FirstString", rt::Variant(7)}},
               E_FAIL,
               "",
               "trace 0 Invalid data type FirstString parameter\n"
               "trace 0 Parameter SecondString is mandatory for action CompareString\n"},
              {"nil list",
               {},
               E_FAIL,
               "",
               "trace 0 Parameter FirstString is mandatory for action CompareString\n"
               "trace 0 Parameter SecondString is mandatory for action CompareString\n",
               true},
          });
}

TEST_F(StringValidation, EvaluateBoolReadsBooleansAndBooleanTexts)
{
    Check(L"EvaluateBool",
          {
              {"digit one", {{L"Value", rt::Variant(L"1")}}, S_OK, "True:Boolean", ""},
              {"word", {{L"Value", rt::Variant(L"false")}}, S_OK, "False:Boolean", ""},
              {"Boolean", {{L"Value", rt::Variant(true)}}, S_OK, "True:Boolean", ""},
              {"letters",
               {{L"Value", rt::Variant(L"maybe")}},
               E_FAIL,
               "",
               "trace 0 Parameter ValueName must be Boolean\n"},
              {"missing",
               {{L"Other", rt::Variant(true)}},
               E_FAIL,
               "",
               "trace 0 Parameter ValueName is mandatory for action EvaluateBool\n"},
          });
}

TEST_F(StringValidation, CompareDateRangeComparesTheDifferenceInDays)
{
    const rt::Variant start = TestDate("2020-03-01 06:00:00");
    const rt::Variant end = TestDate("2020-03-02 18:00:00"); // 1.5 days later
    const auto with = [&](const wchar_t* op, const rt::Variant& range) {
        std::vector<TProperty> list = {{L"StartDate", start}, {L"EndDate", end}};
        if (op != nullptr)
            list.push_back({L"Operator", rt::Variant(op)});
        if (!rt::VarIsEmpty(range))
            list.push_back({L"CompareRange", range});
        return list;
    };
    Check(
        L"CompareDateRange",
        {
            {"greater", with(L"Greater", rt::Variant(1)), S_OK, "True:Boolean", ""},
            {"less", with(L"less", rt::Variant(1)), S_OK, "False:Boolean", ""},
            {"equal", with(L"EQUAL", rt::Variant(1.5)), S_OK, "True:Boolean", ""},
            {"defaults: Equal and 0", with(nullptr, rt::Variant()), S_OK, "False:Boolean", ""},
            {"range as text", with(L"Less", rt::Variant(L"2.5")), S_OK, "True:Boolean", ""},
            {"unknown operator", with(L"Between", rt::Variant(1)), S_OK, "", ""},
            {"texts",
             {{L"StartDate", rt::Variant(L"2020-03-01")}, {L"EndDate", rt::Variant(L"2020-03-01")}},
             S_OK,
             "True:Boolean",
             ""},
            {"end missing",
             {{L"StartDate", start}},
             E_FAIL,
             "",
             "trace 0 Date parameters (StartDate and EndDate) are mandatory for action "
             "CompareDateRange\n"},
            {"start not a date",
             {{L"StartDate", rt::Variant(L"soon")}, {L"EndDate", end}},
             E_FAIL,
             "",
             "trace 0 Date parameters (StartDate and EndDate) are mandatory for action "
             "CompareDateRange\n"},
        });
}

TEST_F(StringValidation, UnknownNameIsTraced)
{
    Check(L"IsStringFull",
          {{"unknown", {}, E_FAIL, "", "trace 0 Unknown string action name: IsStringFull\n"}});
}

// A descendant that offers the base's value routines to the test.
class TValueActions final : public TKVOBaseActions {
public:
    TValueActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }
    using TKVOBaseActions::GetValueText;
    using TKVOBaseActions::SetValueText;
    bool HoldsEngines() const { return LiveContentEngine() != nullptr && ComponentEngine(); }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override
    {
        names = AppendToCommaText(names, {L"Probe"});
        return S_OK;
    }
    HRESULT DoExecuteAction(const std::wstring&, toolbarlib::IPropertyList*,
                            rt::Variant& result) override
    {
        result = rt::Variant(L"probed");
        return S_OK;
    }
};

class BaseActions : public KVOTest {};

TEST_F(BaseActions, ValueRoutinesGoThroughTheEngine)
{
    const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    const auto actions = rt::MakeComObject<TValueActions>(live.Get(), engine_.Get());
    SetValue(L"Count", rt::Variant(12));
    SetValue(L"Name", rt::Variant(L"Ada"));

    EXPECT_EQ(actions->GetValueText(L"Count"), L"");
    EXPECT_EQ(actions->GetValueText(L"name"), L"Ada");
    EXPECT_EQ(actions->GetValueText(L"Missing"), L"");

    engine_->engineCalls.clear();
    actions->SetValueText(L"Shared", L"on", true, 2);
    actions->SetValueText(L"Local", L"off", false, 1);
    actions->SetValueText(L"Quiet", L"", false, 7);
    EXPECT_EQ(engine_->engineCalls,
              (std::vector<std::string>{
                  "SetValue(BroadcastLevel=All:OleStr,Persist=True:OleStr,Shared=on:OleStr)",
                  "SetValue(BroadcastLevel=Current:OleStr,Local=off:OleStr)",
                  "SetValue(Quiet=:OleStr)"}));
    rt::Variant value;
    EXPECT_EQ(engine_->Values()->GetValue(L"Local", value), S_OK);
    EXPECT_EQ(rt::VarToStr(value), "off");

    // The IActions face forwards to the virtual operations.
    BSTR names = nullptr;
    EXPECT_EQ(actions->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"Probe");
    SysFreeString(names);
    EXPECT_EQ(actions->SupportsAsynchronous(nullptr), S_FALSE);

    EXPECT_TRUE(actions->HoldsEngines());
    EXPECT_EQ(actions->ReleaseEngines(), S_OK);
    EXPECT_FALSE(actions->HoldsEngines());
    engine_->engineCalls.clear();
    EXPECT_EQ(actions->GetValueText(L"Name"), L"");
    EXPECT_TRUE(engine_->engineCalls.empty());
}

} // namespace

}  // namespace baseactions_test
