#include "toolbar/engine/actionroad/kvoactionmanager.h"

#include "runtime/core/seam.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/actionbase/baseactions.h"

#include <gtest/gtest.h>

#include <list>

namespace kvoactionmanager_test {

namespace {

using namespace toolbarengine;

class EngineActions : public KVOTest {
protected:
    void TearDown() override
    {
        // Newest first, so that a row set twice gets back what it had before the first.
        while (!rows_.empty())
            rows_.pop_back();
        KVOTest::TearDown();
    }
    // Rows of the built-in table the test replaced.
    std::list<rt::TScopedSeam<TDefaultActionsFactory>> rows_;
    // "answer|result" of the ACTION.
    std::string Run(const std::string& actionXml)
    {
        const auto action = LoadAction(actionXml);
        if (!action)
            return "no action";
        rt::Variant result(L"stale");
        const HRESULT answer = engine_->Actions()->ExecuteActionDefinition(action.Get(), result);
        return (answer == S_OK      ? std::string("S_OK")
                : answer == S_FALSE ? "S_FALSE"
                                    : "E_FAIL") +
               std::string("|") + (rt::VarIsEmpty(result) ? "" : TScriptedActions::Text(result));
    }
};

TEST_F(EngineActions, FirstConditionThatDoesNotHoldStopsEverything)
{
    script_->Answer(L"Check", rt::Variant(false))
        .Answer(L"Later", rt::Variant(true))
        .Answer(L"Probe", rt::Variant(L"probed"))
        .Answer(L"Run", rt::Variant(L"ran"));
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Check"/>
                     <CONDITION COMMAND="Later"/><PARAM NAME="P" VALUE="%Probe%"/></ACTION>)"),
              "S_FALSE|");
    // The condition without PARAMs got no list at all.
    EXPECT_EQ(script_->calls, std::vector<std::string>{"Check"});
    EXPECT_EQ(Traces(), "");
}

TEST_F(EngineActions, ConditionHoldsByItsBooleanAndItsNegation)
{
    struct TCase {
        rt::Variant answer;
        const char* result;
        const char* expected;
    };
    const TCase cases[] = {
        {rt::Variant(true), "", "S_OK|ran:OleStr"},
        {rt::Variant(true), "False", "S_FALSE|"},
        {rt::Variant(false), "False", "S_OK|ran:OleStr"},
        {rt::Variant(false), "True", "S_FALSE|"},
        {rt::Null(), "", "S_FALSE|"},
        {rt::Null(), "False", "S_OK|ran:OleStr"},
    };
    script_->Answer(L"Run", rt::Variant(L"ran"));
    for (const TCase& c : cases) {
        script_->Answer(L"Check", c.answer);
        EXPECT_EQ(Run(std::string("<ACTION COMMAND=\"Run\"><CONDITION COMMAND=\"Check\" "
                                  "RESULT=\"") +
                      c.result + "\"/></ACTION>"),
                  c.expected)
            << TScriptedActions::Text(c.answer) << " " << c.result;
    }
}

TEST_F(EngineActions, ConditionFailuresAreTracedWithThePARAMAtTheirPosition)
{
    SetValue(L"v", rt::Variant(L"val"));
    script_->Answer(L"Holds", rt::Variant(true))
        .Answer(L"Text", rt::Variant(L"True"))
        .Answer(L"Broken", rt::Variant(true), E_FAIL)
        .Answer(L"Run", rt::Variant(L"ran"));
    // The second condition answers a text: the second PARAM's VALUE text is shown.
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Holds"/>
                     <CONDITION COMMAND="Text"><PARAM NAME="A" VALUE="first"/>
                       <PARAM NAME="B" VALUE="%v%"/></CONDITION></ACTION>)"),
              "E_FAIL|");
    // A failing first condition with no PARAM there shows nothing after the "-".
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Broken"/></ACTION>)"), "E_FAIL|");
    EXPECT_EQ(Traces(), "trace 0 Invalid result for condition. Condition result should be of type "
                        "Boolean.\n"
                        "trace 0 Condition validation failed: Text-%v%\n"
                        "trace 0 Condition validation failed: Broken-\n");
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Holds", "Text(A=first:OleStr,B=val:OleStr)", "Broken"}));
}

TEST_F(EngineActions, ParametersThatCannotBeEvaluatedFailTheRun)
{
    script_->Answer(L"Check", rt::Variant(true))
        .Answer(L"Run", rt::Variant(L"ran"))
        .Answer(L"Nothing", rt::Variant());
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Check">
                     <PARAM NAME="A" VALUE="%Nothing%"/></CONDITION></ACTION>)"),
              "E_FAIL|");
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Check"/>
                     <PARAM NAME="A" VALUE="x%Nothing%"/></ACTION>)"),
              "E_FAIL|");
    EXPECT_EQ(Traces(), "trace 1 Unsupported VariantType: 0\n"
                        "trace 0 Unable to evaluate parameters for condition: Check\n"
                        "trace 1 Unsupported VariantType: 0\n"
                        "trace 0 Unable to evaluate parameter for action: Run\n");
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Nothing", "Check", "Nothing"}));
}

TEST_F(EngineActions, ActionGetsItsEvaluatedParametersWithoutRefusedOnes)
{
    SetValue(L"v", rt::Variant(L"val"));
    SetValue(L"n", rt::Variant(42));
    script_->Answer(L"Check", rt::Variant(true)).Answer(L"Run", rt::Variant(7));
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"><CONDITION COMMAND="Check" RESULT="True">
                       <PARAM NAME="Name" VALUE="%v%"/></CONDITION>
                     <PARAM NAME="Count" VALUE="%n%"/>
                     <PARAM NAME="Bad" VALUE="abc" DATATYPE="Integer"/>
                     <PARAM NAME="count" VALUE="second"/>
                     <PARAM NAME="Text" VALUE="n=%n%"/></ACTION>)"),
              "S_OK|7:Integer");
    EXPECT_EQ(Run(R"(<ACTION COMMAND="Run"/>)"), "S_OK|7:Integer");
    // An action without PARAMs gets an empty list, never nil.
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Check(Name=val:OleStr)",
                                        "Run(Count=42:Integer,Text=n=42:OleStr)", "Run()"}));
}

TEST_F(EngineActions, AsynchronousResultReachesTheValueManager)
{
    script_->Answer(L"Slow", rt::Variant(L"done"));
    script_->asynchronous = true;
    const auto action =
        LoadAction(R"(<ACTION COMMAND="Slow" ASYNCHRONOUS="True" SETRESULTVALUE="Outcome"/>)");
    rt::Variant result;
    ASSERT_EQ(engine_->Actions()->ExecuteActionDefinition(action.Get(), result), S_OK);
    EXPECT_TRUE(rt::VarIsEmpty(result));
    rt::Variant stored;
    ASSERT_TRUE(PumpUntil([&] { return engine_->Values()->GetValue(L"Outcome", stored) == S_OK; }));
    EXPECT_EQ(rt::VarToStr(stored), "done");
}

TEST_F(EngineActions, ExecuteActionAndRegistrationForwardToTheGenericManager)
{
    script_->Answer(L"Run", rt::Variant(L"ran"));
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"run", nullptr, result), S_OK);
    EXPECT_EQ(rt::VarToStr(result), "ran");
    EXPECT_TRUE(engine_->Actions()->IsActionRegistered(L"RUN"));
    EXPECT_EQ(engine_->Actions()->UnregisterActions(script_.Get()), S_OK);
    EXPECT_FALSE(engine_->Actions()->IsActionRegistered(L"Run"));
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"Run", nullptr, result), E_FAIL);

    // Before Initialize there is nothing to run or register.
    const auto fresh = rt::MakeComObject<TKVOActionManager>();
    EXPECT_EQ(fresh->RegisterActions(script_.Get()), E_FAIL);
    EXPECT_FALSE(fresh->IsActionRegistered(L"Run"));
    EXPECT_EQ(fresh->ExecuteActionDefinition(LoadAction("<ACTION COMMAND=\"Run\"/>").Get(), result),
              E_FAIL);
}

// Answers the names it is made with, records its creation and ReleaseEngines in a shared log,
// and fails either when told.
class TRowActions final : public TKVOBaseActions {
public:
    TRowActions(std::string tag, std::wstring names, std::vector<std::string>& log,
                bool failRelease = false, bool failNames = false)
        : TKVOBaseActions(nullptr, nullptr), tag_(std::move(tag)), names_(std::move(names)),
          log_(log), failRelease_(failRelease), failNames_(failNames)
    {
        log_.push_back("create " + tag_);
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override
    {
        if (failNames_)
            return E_FAIL;
        names = AppendToCommaText(names, SplitActionNames(names_));
        return S_OK;
    }
    HRESULT DoExecuteAction(const std::wstring&, toolbarlib::IPropertyList*,
                            rt::Variant& result) override
    {
        result = rt::Variant(rt::AnsiToWide(tag_));
        return S_OK;
    }
    HRESULT DoReleaseEngines() override
    {
        log_.push_back("release " + tag_);
        return failRelease_ ? E_FAIL : S_OK;
    }

private:
    std::string tag_;
    std::wstring names_;
    std::vector<std::string>& log_;
    bool failRelease_;
    bool failNames_;
};

class DefaultActions : public EngineActions {
protected:
    void Row(size_t row, std::string tag, std::wstring names, bool failRelease = false,
             bool failNames = false)
    {
        rows_.emplace_back(
            [row](TDefaultActionsFactory factory) {
                return SetDefaultActionsFactoryOverride(row, std::move(factory));
            },
            [this, tag, names, failRelease, failNames](ILiveContentEngine*, IComponentEngine*) {
                return rt::ComPtr<IActions>(
                    rt::MakeComObject<TRowActions>(tag, names, log_, failRelease, failNames));
            });
    }
    rt::ComPtr<TKVOActionManager> Registered(HRESULT expected = S_OK)
    {
        const auto manager = rt::MakeComObject<TKVOActionManager>();
        EXPECT_EQ(manager->Initialize(engine_.Get()), S_OK);
        const auto live = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        EXPECT_EQ(manager->RegisterDefaultActions(live.Get(), engine_.Get()), expected);
        return manager;
    }
    std::string Answer(TKVOActionManager* manager, const wchar_t* name)
    {
        rt::Variant result;
        const HRESULT answer = manager->ExecuteAction(name, nullptr, result);
        return answer == S_OK ? rt::VarToStr(result) : "failed";
    }

    std::vector<std::string> log_;
};

TEST_F(DefaultActions, TableHoldsTheEighteenProvidersInOrder)
{
    const std::vector<TDefaultActionsRow>& table = DefaultActionsTable();
    ASSERT_EQ(table.size(), kDefaultActionsCount);
    EXPECT_STREQ(table[0].Name, L"TGenericActions");
    EXPECT_STREQ(table[1].Name, L"TStringValidationActions");
    EXPECT_STREQ(table[10].Name, L"TNexoraActions");
    EXPECT_STREQ(table[17].Name, L"TOperatorsActions");

    // With the table as it stands, the string validation actions run through a definition.
    const auto manager = Registered();
    EXPECT_TRUE(manager->IsActionRegistered(L"CompareDateRange"));
    ASSERT_EQ(manager->RegisterActions(engine_->Values()), S_OK);
    const auto action = LoadAction(R"(<ACTION COMMAND="CompareString">
        <PARAM NAME="FirstString" VALUE="%v%"/><PARAM NAME="SecondString" VALUE="VAL"/></ACTION>)");
    SetValue(L"v", rt::Variant(L"val"));
    rt::Variant result;
    EXPECT_EQ(manager->ExecuteActionDefinition(action.Get(), result), S_OK);
    EXPECT_EQ(TScriptedActions::Text(result), "True:Boolean");
    EXPECT_EQ(manager->Finalize(), S_OK);
}

TEST_F(DefaultActions, LaterRowsKeepTheNamesTheyShare)
{
    Row(0, "generic", L"Shared,First");
    Row(6, "usage", L"Shared,IsStringEmpty");
    Row(17, "operators", L"Shared");
    const auto manager = Registered();
    EXPECT_EQ(Answer(manager.Get(), L"shared"), "operators");
    EXPECT_EQ(Answer(manager.Get(), L"First"), "generic");
    EXPECT_EQ(Answer(manager.Get(), L"IsStringEmpty"), "usage");
    EXPECT_EQ(manager->Finalize(), S_OK);
}

TEST_F(DefaultActions, RegistrationStopsAtTheFirstFailingRow)
{
    Row(2, "escaping", L"Escape");
    Row(4, "streams", L"Stream", false, true);
    Row(9, "xml", L"Xml");
    const auto manager = Registered(E_FAIL);
    EXPECT_EQ(log_, (std::vector<std::string>{"create escaping", "create streams"}));
    EXPECT_TRUE(manager->IsActionRegistered(L"Escape"));
    // The failing provider was kept all the same: it is told to release the engines.
    log_.clear();
    EXPECT_EQ(manager->Finalize(), S_OK);
    EXPECT_EQ(log_, (std::vector<std::string>{"release escaping", "release streams"}));
}

TEST_F(DefaultActions, FinalizeReleasesEnginesInOrderUntilOneFails)
{
    Row(3, "strings", L"A");
    Row(7, "application", L"B", true);
    Row(12, "upload", L"C");
    const auto manager = Registered();
    log_.clear();
    EXPECT_EQ(manager->Finalize(), E_FAIL);
    EXPECT_EQ(log_, (std::vector<std::string>{"release strings", "release application"}));
    // The registrations stay until the manager goes.
    EXPECT_EQ(Answer(manager.Get(), L"C"), "upload");
}

} // namespace

}  // namespace kvoactionmanager_test
