#include "toolbar/engine/providers/escapingactions.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

namespace escapingactions_test {

namespace {

using namespace toolbarengine;

class Escaping : public EngineTest {
protected:
    // Runs the action with the properties; answers the HRESULT and sets text to the result's
    // text ("<empty>" for an Empty result).
    HRESULT Run(const wchar_t* action, const std::vector<std::pair<std::wstring, rt::Variant>>& ps,
                std::wstring& text)
    {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [name, value] : ps)
            AddProperty(list.Get(), name, value);
        VARIANT raw;
        VariantInit(&raw);
        raw.vt = VT_I4;
        const HRESULT answer =
            actions_->ExecuteAction(rt::TBStr(std::wstring_view(action)).Get(), list.Get(), &raw);
        const rt::Variant result = rt::Variant::Attach(raw);
        text = rt::VarIsEmpty(result) ? L"<empty>" : rt::VarToWideStr(result);
        return answer;
    }

    rt::ComPtr<TStringEscapingActions> actions_ = rt::MakeComObject<TStringEscapingActions>();
};

TEST_F(Escaping, ListsItsSevenNamesInOrder)
{
    BSTR text = SysAllocString(L"");
    ASSERT_EQ(actions_->GetActionNames(&text), S_OK);
    EXPECT_STREQ(text, L"SafeURL,UTF8,SafeURLDoubleEncoded,SafeURLTripleEncoded,UTF8SafeURL,"
                       L"UTF8SafeUrlDoubleEncoded,UTF8SafeUrlTripleEncoded");
    SysFreeString(text);
    EXPECT_EQ(actions_->SupportsAsynchronous(nullptr), S_FALSE);
}

TEST_F(Escaping, ConvertsTheFirstParameterWhateverItsName)
{
    struct TCase {
        const wchar_t* action;
        std::wstring input;
        std::wstring expected;
    };
    const std::wstring cafe = L"caf\u00e9 x";
    const TCase cases[] = {
        {L"SafeURL", L"a b", L"a%20b"},
        {L"safeurldoubleencoded", L"a b", L"a%2520b"},
        {L"SafeURLTripleEncoded", L"a b", L"a%252520b"},
        {L"SafeURL", cafe, L"caf%e9%20x"},
        // The UTF-8 bytes come back one character per byte through the code page.
        {L"UTF8", cafe, L"caf\u00c3\u00a9 x"},
        {L"UTF8SafeURL", cafe, L"caf%c3%a9%20x"},
        {L"UTF8SafeUrlDoubleEncoded", cafe, L"caf%25c3%25a9%2520x"},
        {L"UTF8SafeUrlTripleEncoded", L"&", L"%252526"},
        {L"UTF8", L"", L""},
    };
    for (const TCase& c : cases) {
        std::wstring text;
        EXPECT_EQ(Run(c.action, {{L"AnyName", rt::Variant(c.input)}}, text), S_OK) << c.action;
        EXPECT_EQ(text, c.expected) << c.action;
    }
    // Only the first (sorted) parameter counts.
    std::wstring text;
    EXPECT_EQ(Run(L"SafeURL", {{L"b", rt::Variant(L"2 2")}, {L"a", rt::Variant(L"1 1")}}, text),
              S_OK);
    EXPECT_EQ(text, L"1%201");
    EXPECT_EQ(Traces(), "");
}

TEST_F(Escaping, RefusesMissingAndNonTextInputAndUnknownNames)
{
    struct TCase {
        const wchar_t* action;
        std::vector<std::pair<std::wstring, rt::Variant>> parameters;
        std::string trace;
    };
    const TCase cases[] = {
        {L"SafeURL", {}, "trace 0 Invalid value for action name: SafeURL\n"},
        // No parameter is reported before the unknown name.
        {L"Nothing", {}, "trace 0 Invalid value for action name: Nothing\n"},
        {L"UTF8",
         {{L"Text", rt::Variant(5)}},
         "trace 0 Only string value are supported for action name: UTF8\n"},
        {L"Nothing",
         {{L"Text", rt::Variant(L"x")}},
         "trace 0 Unknown Escaping action name: Nothing\n"},
    };
    for (const TCase& c : cases) {
        const size_t before = Traces().size();
        std::wstring text;
        EXPECT_EQ(Run(c.action, c.parameters, text), E_FAIL);
        EXPECT_EQ(text, L"<empty>");
        EXPECT_EQ(Traces().substr(before), c.trace);
    }
}

} // namespace

}  // namespace escapingactions_test
