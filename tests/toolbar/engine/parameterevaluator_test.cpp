#include "toolbar/engine/actionroad/parameterevaluator.h"

#include "runtime/core/seam.h"
#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace parameterevaluator_test {

namespace {

using namespace toolbarengine;

// A stream object for the values that cannot be put into text.
rt::ComPtr<IStream> NewStream()
{
    rt::ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
    return stream;
}

class Evaluator : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        // A comma-decimal locale with day-first dates, so that locale texts show.
        locale_.DecimalSeparator = ',';
        locale_.ThousandSeparator = '.';
        locale_.DateSeparator = '.';
        locale_.ShortDateFormat = "dd.mm.yyyy";
        locale_.LongTimeFormat = "hh:nn:ss";
        formatSettings_.emplace(SetEvaluationFormatSettingsOverride, &locale_);

        SetValue(L"v", rt::Variant(L"val"));
        SetValue(L"n", rt::Variant(42));
        SetValue(L"flag", rt::Variant(true));
        script_->Answer(L"Pi", rt::Variant(3.25))
            .Answer(L"When", TestDate("2020-03-01 06:30:00"))
            .Answer(L"Midnight", TestDate("2020-03-01"))
            .Answer(L"Stream", rt::Variant(static_cast<IUnknown*>(NewStream().Get())))
            .Answer(L"EmptyResult", rt::Variant())
            .Answer(L"NullResult", rt::Null())
            .Answer(L"Fails", rt::Variant(L"ignored"), E_FAIL)
            .Answer(L"Join", rt::Variant(L"joined"));
    }
    void TearDown() override
    {
        formatSettings_.reset();
        KVOTest::TearDown();
    }

    // "answer|text:type" of the evaluated PARAM; "answer|" for an Empty value.
    std::string Evaluate(const std::wstring& text, const std::wstring& dataType = L"")
    {
        rt::Variant value(L"stale");
        const HRESULT answer =
            engine_->Evaluator()->EvaluateParam(Param(text, dataType).Get(), value);
        const char* code = answer == S_OK ? "S_OK" : answer == S_FALSE ? "S_FALSE" : "E_FAIL";
        return std::string(code) + "|" +
               (rt::VarIsEmpty(value) ? std::string() : TScriptedActions::Text(value));
    }

    struct TCase {
        std::wstring text;
        std::wstring dataType;
        std::string expected;
    };
    void Check(const std::vector<TCase>& cases)
    {
        for (const TCase& c : cases)
            EXPECT_EQ(Evaluate(c.text, c.dataType), c.expected)
                << rt::WideToAnsi(c.text) << " / " << rt::WideToAnsi(c.dataType);
    }

    rt::TFormatSettings locale_;

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<const rt::TFormatSettings*>> formatSettings_;
};

TEST_F(Evaluator, ExpandsReferencesInText)
{
    Check({
        {L"12%%", L"", "S_OK|12%:OleStr"},
        {L"%%%v%", L"", "S_OK|%val:OleStr"},
        {L"%%", L"", "S_OK|%:OleStr"},
        {L"", L"", "S_OK|:OleStr"},
        {L"plain", L"", "S_OK|plain:OleStr"},
        // An unclosed reference stays as it is written.
        {L"50%", L"", "S_OK|50%:OleStr"},
        {L"%v%%rest", L"", "S_OK|val%rest:OleStr"},
        // Unresolved names contribute nothing.
        {L"a%missing%b", L"", "S_OK|ab:OleStr"},
        {L"%missing%", L"", "S_OK|:OleStr"},
        // Names match ignoring case; the value store comes before the actions.
        {L"<%V%>", L"", "S_OK|<val>:OleStr"},
        // A reference alone keeps its type; with other text it becomes text.
        {L"%n%", L"", "S_OK|42:Integer"},
        {L"x%n%", L"", "S_OK|x42:OleStr"},
        {L"%n%x", L"", "S_OK|42x:OleStr"},
        {L"%missing%%n%", L"", "S_OK|42:Integer"},
        // Numbers and dates put into text follow the user's locale; alone they keep their type.
        {L"%Pi%", L"", "S_OK|3.25:Double"},
        {L"Pi=%Pi%", L"", "S_OK|Pi=3,25:OleStr"},
        {L"at %When%", L"", "S_OK|at 01.03.2020 06:30:00:OleStr"},
        {L"on %Midnight%", L"", "S_OK|on 01.03.2020:OleStr"},
        {L"%flag%!", L"", "S_OK|True!:OleStr"},
        // A failing action is an unresolved name.
        {L"[%Fails%]", L"", "S_OK|[]:OleStr"},
    });
    EXPECT_EQ(Traces(), "");
}

TEST_F(Evaluator, ConvertsToTheDataType)
{
    Check({
        // A Boolean alone under each data type.
        {L"%flag%", L"", "S_OK|True:Boolean"},
        {L"%flag%", L"boolean", "S_OK|True:Boolean"},
        {L"%flag%", L"String", "S_OK|True:OleStr"},
        {L"%flag%", L"Integer", "S_OK|True:Boolean"},
        {L"%flag%", L"Float", "S_FALSE|"},
        // Texts convert without the locale.
        {L"1.5", L"Float", "S_OK|1.5:Double"},
        {L"1,5", L"Float", "S_FALSE|"},
        {L"abc", L"Integer", "S_FALSE|"},
        {L"-7", L"INTEGER", "S_OK|-7:Integer"},
        {L"$1F", L"Integer", "S_OK|31:Integer"},
        {L"yes", L"Boolean", "S_FALSE|"},
        {L"1", L"Boolean", "S_OK|True:Boolean"},
        {L"2020-03-01", L"DateTime", "S_OK|3/1/20:Date"},
        {L"soon", L"DateTime", "S_FALSE|"},
        // Numbers become the locale's text under "String".
        {L"%Pi%", L"String", "S_OK|3,25:OleStr"},
        {L"%n%", L"string", "S_OK|42:OleStr"},
        {L"%n%", L"Float", "S_FALSE|"},
        {L"%Pi%", L"Integer", "S_FALSE|"},
        {L"%Pi%", L"Float", "S_OK|3.25:Double"},
        {L"%When%", L"String", "S_FALSE|"},
        {L"%When%", L"DateTime", "S_OK|3/1/20 6:30:00 AM:Date"},
        {L"anything", L"Currency", "S_FALSE|"},
    });
}

TEST_F(Evaluator, InlineCallsPassTheirParameters)
{
    struct TCall {
        std::wstring text;
        std::string expected;
        std::vector<std::string> calls;
    };
    const TCall cases[] = {
        {L"%Join(a=\"word\")%", "S_OK|joined:OleStr", {"Join(a=word:OleStr)"}},
        {L"%Join(a=\"\")%", "S_OK|joined:OleStr", {"Join(a=:OleStr)"}},
        {L"%Join(a=n)%", "S_OK|joined:OleStr", {"Join(a=42:Integer)"}},
        {L"%Join(a=missing)%", "S_OK|joined:OleStr", {"Join(a=:OleStr)"}},
        {L"%Join(a=Pi,b=v)%", "S_OK|joined:OleStr", {"Pi", "Join(a=3.25:Double,b=val:OleStr)"}},
        {L"%Join(a=Join(b=\"x\"))%",
         "S_OK|joined:OleStr",
         {"Join(b=x:OleStr)", "Join(a=joined:OleStr)"}},
        {L"%Join()%", "S_OK|joined:OleStr", {"Join"}},
        // Empty items and items without "=", a name or a value are skipped; nothing is trimmed.
        {L"%Join(,a=\"1\",,x, b=\"2\",=\"3\",c=)%",
         "S_OK|joined:OleStr",
         {"Join( b=2:OleStr,a=1:OleStr)"}},
        {L"%Join(x)%", "S_OK|joined:OleStr", {"Join"}},
        // Double quotes do not protect a ",".
        {L"%Join(a=\"1,2\")%", "S_OK|joined:OleStr", {"Join(a=:OleStr)"}},
        // A repeated name keeps its first value.
        {L"%Join(a=\"1\",A=\"2\")%", "S_OK|joined:OleStr", {"Join(a=1:OleStr)"}},
        {L"<%Join()%>", "S_OK|<joined>:OleStr", {"Join"}},
        // Characters after the closing parenthesis: not a call.
        {L"%Join(a=\"1\")(b)%", "S_OK|:OleStr", {}},
        {L"%Join(a=\"1\"%", "S_OK|:OleStr", {}},
        {L"%Unknown(a=\"1\")%", "S_OK|:OleStr", {}},
        {L"%(a=\"1\")%", "S_OK|:OleStr", {}},
    };
    for (const TCall& c : cases) {
        script_->calls.clear();
        EXPECT_EQ(Evaluate(c.text), c.expected) << rt::WideToAnsi(c.text);
        EXPECT_EQ(script_->calls, c.calls) << rt::WideToAnsi(c.text);
    }
}

TEST_F(Evaluator, InterfaceAloneIsTheValueAndInTextIsLeftOut)
{
    rt::Variant value;
    ASSERT_EQ(engine_->Evaluator()->EvaluateParam(Param(L"%Stream%").Get(), value), S_OK);
    ASSERT_EQ(rt::VarType(value), rt::varUnknown);
    rt::ComPtr<IStream> stream;
    EXPECT_TRUE(rt::Supports(value.AsUnknown(), stream));

    EXPECT_EQ(Evaluate(L"x%Stream%y"), "S_OK|xy:OleStr");
    EXPECT_EQ(Traces(), "trace 1 Only string, numeric, date and boolean values can be concatenated "
                        "with other content. Here is what it was supposed to be concatenated "
                        "with: \"x\"\n");
}

TEST_F(Evaluator, ValueThatCannotBeTextFailsTheEvaluation)
{
    Check({
        {L"%EmptyResult%", L"", "E_FAIL|"},
        {L"a%EmptyResult%", L"String", "E_FAIL|"},
        {L"%NullResult%", L"", "E_FAIL|"},
        {L"%Join(a=EmptyResult)%", L"", "E_FAIL|"},
    });
    EXPECT_EQ(Traces(), "trace 1 Unsupported VariantType: 0\n"
                        "trace 1 Unsupported VariantType: 0\n"
                        "trace 1 Unsupported VariantType: 1\n"
                        "trace 1 Unsupported VariantType: 0\n");
}

TEST_F(Evaluator, ExpandTextAndConvertServeValueLoading)
{
    EXPECT_EQ(TScriptedActions::Text(engine_->Evaluator()->ExpandText(L"%n%")), "42:Integer");
    rt::Variant converted;
    EXPECT_EQ(ConvertToDataType(rt::Variant(L"12"), L"Integer", converted), S_OK);
    EXPECT_EQ(TScriptedActions::Text(converted), "12:Integer");
    EXPECT_EQ(ConvertToDataType(rt::Variant(L"twelve"), L"Integer", converted), S_FALSE);
    EXPECT_TRUE(rt::VarIsEmpty(converted));
}

// Generated and mutated PARAM texts against the store and the scripted actions: every one ends
// in an answer, none raises or crashes.
TEST_F(Evaluator, RandomTextsNeverRaise)
{
    const std::vector<std::wstring> pieces = {
        L"%", L"%%",   L"(",     L")",  L",",           L"=",         L"\"",      L"v",
        L"n", L"flag", L"Join",  L"Pi", L"Stream",      L"When",      L"missing", L"a",
        L" ", L"x",    L"Fails", L"()", L"EmptyResult", L"NullResult"};
    const std::vector<std::wstring> dataTypes = {L"",         L"String", L"Integer", L"Boolean",
                                                 L"DateTime", L"Float",  L"Other"};
    const std::vector<std::wstring> seeds = {L"%Join(a=Join(b=\"x\"),c=n)%", L"x%v%y%%z",
                                             L"%Join(a=\"1\",b=Pi)%", L"%flag%"};
    std::mt19937 random(6060);
    int answers[3] = {0, 0, 0};
    for (int round = 0; round < 1500; ++round) {
        std::wstring text;
        if (round % 3 == 0) {
            text = seeds[random() % seeds.size()];
            for (int edits = 1 + static_cast<int>(random() % 4); edits > 0 && !text.empty();
                 --edits) {
                const size_t at = random() % text.size();
                switch (random() % 3) {
                case 0:
                    text.erase(at, 1);
                    break;
                case 1:
                    text.insert(at, pieces[random() % pieces.size()]);
                    break;
                default:
                    text[at] = L"%()=,\"a"[random() % 7];
                }
            }
        } else {
            for (int count = static_cast<int>(random() % 24); count > 0; --count)
                text += pieces[random() % pieces.size()];
        }
        rt::Variant value;
        const HRESULT answer = engine_->Evaluator()->EvaluateParam(
            Param(text, dataTypes[random() % dataTypes.size()]).Get(), value);
        ASSERT_TRUE(answer == S_OK || answer == S_FALSE || answer == E_FAIL)
            << rt::WideToAnsi(text);
        ASSERT_EQ(rt::VarIsEmpty(value), answer != S_OK) << rt::WideToAnsi(text);
        ++answers[answer == S_OK ? 0 : answer == S_FALSE ? 1 : 2];
    }
    // Calls nested far deeper than any definition does stay unresolved instead of exhausting
    // the stack.
    std::wstring deep = L"%";
    for (int i = 0; i < 5000; ++i)
        deep += L"Join(a=";
    deep += L"\"x\"" + std::wstring(5000, L')') + L"%";
    EXPECT_EQ(Evaluate(deep), "S_OK|joined:OleStr");
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
    EXPECT_GT(answers[2], 0);
}

} // namespace

}  // namespace parameterevaluator_test
