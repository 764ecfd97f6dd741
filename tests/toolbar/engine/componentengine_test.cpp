#include "toolbar/engine/componentengine.h"

#include "runtime/core/seam.h"
#include "tests/toolbar/engine/kvotestsupport.h"
#include "toolbar/engine/actionbase/baseactions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace componentengine_test {

namespace {

using namespace toolbarengine;

const char kToolbar[] = R"(<CONFIG>
  <VALUE NAME="Fixed" VALUE="%NotExpanded%" DATATYPE="Integer"/>
  <VALUE NAME="Counter" DEFAULTVALUE="5" DATATYPE="Integer"/>
  <VALUE NAME="Empty"/>
  <GLOBALEVENT TYPE="OnLoad"><ACTION COMMAND="SetValue">
    <PARAM NAME="Loaded" VALUE="yes"/></ACTION></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnValueChange"><PARAM NAME="ValueName" VALUE="Counter"/>
    <ACTION COMMAND="SetValue"><PARAM NAME="Seen" VALUE="%Counter%"/></ACTION></GLOBALEVENT>
  <SYSTEMCONTROL TYPE="ActionGroup" ID="Group">
    <EVENT TYPE="OnExecute"><ACTION COMMAND="IsStringEmpty"><PARAM NAME="T" VALUE=""/></ACTION>
    </EVENT></SYSTEMCONTROL>
  <CONTROL TYPE="Button" ID="Search"><PARAM NAME="Caption" VALUE="Find %Fixed%"/>
    <CONTROL TYPE="Label" ID="Hint"/></CONTROL>
  <CONTROL TYPE="Edit" ID="Box"/>
</CONFIG>)";

const char kPreferences[] = R"(<CONFIG>
  <VALUE NAME="Theme" DEFAULTVALUE="Blue"/>
  <CONTROL TYPE="Section" ID="General"/>
  <GLOBALEVENT TYPE="OnPreferences"><ACTION COMMAND="Never"/></GLOBALEVENT>
</CONFIG>)";

class ComponentEngine : public ValueTest {
protected:
    void SetUp() override
    {
        ValueTest::SetUp();
        toolbarlib::ReleaseBrandingManager();
        WriteBrandingFolder(folder_,
                            {{"ApplicationCore.ini",
                              "[ApplicationCore]\r\nUserValuePersistenceKeyLocation=\"" +
                                  ValuesKey() + "\"\r\nBaseToolbarKeyLocation=\"" + key_ +
                                  "\\Toolbar\"\r\nBaseToolbarGPOKeyLocation=\"" + key_ +
                                  "\\Policies\\\"\r\nBrandingID=\"" + brandingId_ + "\"\r\n"}});
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
    }
    void TearDown() override
    {
        if (engine_)
            engine_->Finalize();
        engine_.Reset();
        ValueTest::TearDown();
    }

    std::wstring Write(const std::string& name, const std::string& xml)
    {
        WriteFileBytes(folder_ + "\\" + name, xml);
        return rt::AnsiToWide(folder_ + "\\" + name);
    }
    HRESULT Start(const std::string& toolbar = kToolbar,
                  const std::string& preferences = kPreferences,
                  const std::wstring& instance = L"Main")
    {
        engine_ = rt::MakeComObject<TComponentEngine>(instance);
        return engine_->Initialize(rt::TBStr(Write("toolbar.xml", toolbar)).Get(),
                                   rt::TBStr(Write("preferences.xml", preferences)).Get(),
                                   live_.Get());
    }
    std::string Value(const wchar_t* name)
    {
        rt::Variant value;
        if (engine_->ValueManager()->GetValue(name, value) != S_OK)
            return "absent";
        return TScriptedActions::Text(value);
    }
    HRESULT Run(const wchar_t* name, rt::Variant& result)
    {
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer =
            engine_->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), nullptr, &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<TComponentEngine> engine_;
};

TEST_F(ComponentEngine, StartsFromBothDefinitions)
{
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(Traces(), "");
    // VALUE texts as they are written, DEFAULTVALUE converted, the preferences' values too.
    EXPECT_EQ(Value(L"Fixed"), "%NotExpanded%:OleStr");
    EXPECT_EQ(Value(L"Counter"), "5:Integer");
    EXPECT_EQ(Value(L"Theme"), "Blue:OleStr");
    EXPECT_EQ(Value(L"Empty"), "absent");
    // Loading the values ran no change actions.
    EXPECT_EQ(Value(L"Seen"), "absent");

    rt::ComPtr<IKVOControls> controls;
    ASSERT_TRUE(GetEngineControls(engine_.Get(), false, controls));
    int count = 0;
    controls->GetCount(count);
    EXPECT_EQ(count, 2);
    rt::ComPtr<IKVOControl> search;
    ASSERT_EQ(controls->GetItem(0, search), S_OK);
    std::wstring caption;
    EXPECT_EQ(search->GetParamString(L"Caption", caption), S_OK);
    EXPECT_EQ(caption, L"Find %NotExpanded%");
    ASSERT_TRUE(GetEngineControls(engine_.Get(), true, controls));
    controls->GetCount(count);
    EXPECT_EQ(count, 1);

    // The built-in providers, the global events and the system controls answer.
    rt::Variant result;
    EXPECT_EQ(Run(L"onload", result), S_OK);
    EXPECT_EQ(Value(L"Loaded"), "yes:OleStr");
    EXPECT_EQ(Run(L"Group.Execute", result), S_OK);
    EXPECT_EQ(Run(L"OnPreferences", result), E_FAIL);

    // A change runs "OnValueChange" with the value's name.
    ASSERT_EQ(engine_->ValueManager()->SetValue(L"Counter", rt::Variant(9), kBroadcastNone, false),
              S_OK);
    EXPECT_EQ(Value(L"Seen"), "9:Integer");

    toolbarcom::IPropertyList* list = nullptr;
    ASSERT_EQ(engine_->CreatePropertyList(&list), S_OK);
    LONG size = -1;
    list->GetCount(&size);
    EXPECT_EQ(size, 0);
    list->Release();
}

TEST_F(ComponentEngine, AFailedValueChangeIsItsOwnLineAndThenWhy)
{
    // No GLOBALEVENT of that type: the engine's own "OnValueChange" finds no action.
    ASSERT_EQ(Start(R"(<CONFIG><VALUE NAME="Counter" DEFAULTVALUE="5" DATATYPE="Integer"/>
                       <CONTROL TYPE="Edit" ID="Box"/></CONFIG>)"),
              S_OK);
    ASSERT_EQ(engine_->ValueManager()->SetValue(L"Counter", rt::Variant(9), kBroadcastNone, false),
              S_OK);
    EXPECT_EQ(Traces(), "trace 0 No registered action for action name: OnValueChange\n"
                        "trace 0 Failed to execute OnValueChange action.\n"
                        "trace 1 No registered action for action name: OnValueChange "
                        "(0x80004005)\n");
}

TEST_F(ComponentEngine, ValuesKeepTheirPersistedDefaults)
{
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(engine_->ValueManager()->SetValue(L"Counter", rt::Variant(7), kBroadcastNone, true),
              S_OK);
    ASSERT_EQ(engine_->ValueManager()->SetValue(L"Fixed", rt::Variant(7), kBroadcastNone, true),
              S_OK);
    EXPECT_EQ(engine_->ValueManager()->Config().KeyPath(),
              key_ + "\\Toolbar\\Main\\config\\values");
    engine_->Finalize();
    engine_.Reset();

    // A second start: the DEFAULTVALUE leaves the persisted value, the VALUE is set again.
    ASSERT_EQ(Start(), S_OK);
    // (The store hands a small integer back in its smallest type.)
    EXPECT_EQ(Value(L"Counter").substr(0, 2), "7:");
    EXPECT_EQ(Value(L"Fixed"), "%NotExpanded%:OleStr");
}

TEST_F(ComponentEngine, EmptyInstanceNameUsesTheValueManagersDefaults)
{
    ASSERT_EQ(Start(kToolbar, kPreferences, L""), S_OK);
    EXPECT_EQ(engine_->ValueManager()->Config().KeyPath(), ValuesKey());
    EXPECT_EQ(InstanceValuesKey("A\\", "B"), "A\\B\\config\\values");
    EXPECT_EQ(InstanceValuesKey("A", ""), "A\\config\\values");
}

TEST_F(ComponentEngine, FailingStepsStopTheStartUp)
{
    struct TCase {
        const char* what;
        std::string toolbar;
        std::string preferences;
        // The last trace line and how many lines there are: every message of a definition
        // is traced before the step's own line.
        std::string last;
        long lines;
        bool toolbarLoaded;
    };
    const TCase cases[] = {
        {"broken toolbar definition", "<CONFIG><VALUE/></CONFIG>", kPreferences,
         "trace 1 Unable to load Toolbar config.", 2, false},
        {"missing preferences root", kToolbar, "<OTHER/>",
         "trace 1 Unable to load preferences config.", 2, true},
        {"letters for an integer default",
         "<CONFIG><VALUE NAME=\"Size\" DEFAULTVALUE=\"big\" DATATYPE=\"Integer\"/></CONFIG>",
         kPreferences, "trace 1 Unable to load values", 1, true},
    };
    for (const TCase& c : cases) {
        toolbarlib::FinalizeTraceSink();
        const size_t before = Traces().size();
        EXPECT_EQ(Start(c.toolbar, c.preferences), E_FAIL) << c.what;
        const std::string traces = Traces().substr(before);
        EXPECT_EQ(std::count(traces.begin(), traces.end(), '\n'), c.lines) << traces;
        EXPECT_EQ(traces.size() >= c.last.size() + 1
                      ? traces.substr(traces.size() - c.last.size() - 1)
                      : traces,
                  c.last + "\n")
            << c.what;
        // Both managers exist, the controls do not.
        EXPECT_TRUE(engine_->ActionManager() != nullptr) << c.what;
        EXPECT_TRUE(engine_->ValueManager() != nullptr) << c.what;
        EXPECT_EQ(engine_->ToolbarDefinition() != nullptr, c.toolbarLoaded) << c.what;
        // Notifications are on again whatever happened.
        EXPECT_TRUE(engine_->ValueManager()->GetNotificationsEnabled()) << c.what;
        IUnknown* controls = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(engine_->GetControls(&controls), S_FALSE) << c.what;
        EXPECT_EQ(controls, nullptr) << c.what;
        EXPECT_EQ(engine_->Finalize(), S_OK) << c.what;
        engine_.Reset();
    }
}

TEST_F(ComponentEngine, AnExceptionWhileLoadingIsTracedAsUnexpected)
{
    // A parser that cannot bound nesting makes no document: the loader raises.
    if (ParserTakesTheDepthLimit())
        GTEST_SKIP() << "the parser takes the limit";
    const auto check = rt::ScopedSeam(SetXmlNestingCheckDepthOverride, 16);
    EXPECT_EQ(Start(), E_FAIL);
    // The last error's eight hex digits are the thread's: only their form is fixed.
    std::string log = server_.Log();
    const size_t code = log.find("Last Error:\t0x");
    ASSERT_NE(code, std::string::npos) << log;
    const std::string digits = log.substr(code + 14, 8);
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << log;
    log.replace(code + 14, 8, "########");
    const std::string expected = "trace 1 Unexpected exception\r\nLast Error:\t0x########\r\n"
                                 "Class Name:\tException\r\n"
                                 "Message:\tThe XML parser cannot limit how deeply a document "
                                 "nests.\ntrace 1 Unable to load Toolbar config.\n";
    ASSERT_GE(log.size(), expected.size()) << log;
    EXPECT_EQ(log.substr(log.size() - expected.size()), expected);
    EXPECT_EQ(log.find("Error at line"), std::string::npos) << log;
    EXPECT_TRUE(engine_->ToolbarDefinition() == nullptr);
}

TEST_F(ComponentEngine, AStepThatRaisesIsItsOwnLineAndThenWhy)
{
    // A default-actions provider that cannot be made fails the step that registers them.
    const rt::TScopedSeam<TDefaultActionsFactory> broken(
        [](TDefaultActionsFactory factory) {
            return SetDefaultActionsFactoryOverride(17, std::move(factory));
        },
        [](ILiveContentEngine*, IComponentEngine*) -> rt::ComPtr<IActions> {
            throw rt::Exception("No provider here");
        });
    const HRESULT started = Start();
    SetDefaultActionsFactoryOverride(17, nullptr);
    EXPECT_EQ(started, E_FAIL);
    const std::string traces = Traces();
    const std::string first = "trace 1 Unable to register KVO ActionManager default actions.\n";
    ASSERT_EQ(traces.substr(0, first.size()), first) << traces;
    const std::string why = traces.substr(first.size());
    EXPECT_EQ(why.rfind("trace 1 ", 0), 0u) << traces;
    EXPECT_NE(why.find("No provider here"), std::string::npos) << traces;
    EXPECT_EQ(std::count(traces.begin(), traces.end(), '\n'), 2) << traces;
}

TEST_F(ComponentEngine, FinalizeRunsEveryStepEvenAfterAFailure)
{
    // A provider whose engine release fails makes the action manager's step fail.
    const rt::TScopedSeam<TDefaultActionsFactory> stubborn(
        [](TDefaultActionsFactory factory) {
            return SetDefaultActionsFactoryOverride(17, std::move(factory));
        },
        [](ILiveContentEngine* live, IComponentEngine* engine) {
            class TStubborn final : public TKVOBaseActions {
            public:
                TStubborn(ILiveContentEngine* live, IComponentEngine* engine)
                    : TKVOBaseActions(live, engine)
                {
                }

            protected:
                HRESULT DoGetActionNames(std::wstring&) override { return S_OK; }
                HRESULT DoExecuteAction(const std::wstring&, toolbarlib::IPropertyList*,
                                        rt::Variant&) override
                {
                    return E_FAIL;
                }
                HRESULT DoReleaseEngines() override
                {
                    TKVOBaseActions::DoReleaseEngines();
                    return E_FAIL;
                }
            };
            return rt::ComPtr<IActions>(rt::MakeComObject<TStubborn>(live, engine));
        });
    const HRESULT started = Start();
    SetDefaultActionsFactoryOverride(17, nullptr);
    ASSERT_EQ(started, S_OK);
    rt::ComPtr<IKVOControls> controls;
    ASSERT_TRUE(GetEngineControls(engine_.Get(), false, controls));
    rt::ComPtr<IKVOControl> search;
    controls->GetItem(0, search);

    EXPECT_EQ(engine_->Finalize(), E_FAIL);
    EXPECT_EQ(Traces(), "trace 1 Unable to finalize action manager.\n");
    // The later steps ran all the same.
    EXPECT_FALSE(engine_->GlobalEvents()->Initialized());
    EXPECT_FALSE(engine_->SystemControls()->Initialized());
    rt::Variant value;
    EXPECT_EQ(search->GetParam(L"Caption", value), S_FALSE);
    // No listener is left: a change reaches nobody.
    ASSERT_EQ(engine_->ValueManager()->SetValue(L"Counter", rt::Variant(3), kBroadcastNone, false),
              S_OK);
    EXPECT_EQ(Value(L"Seen"), "absent");
}

TEST_F(ComponentEngine, EnginesAreCountedUntilReleased)
{
    const long before = TComponentEngine::LiveCount();
    ASSERT_EQ(Start(), S_OK);
    EXPECT_EQ(TComponentEngine::LiveCount(), before + 1);
    engine_->Finalize();
    engine_.Reset();
    EXPECT_EQ(TComponentEngine::LiveCount(), before);
}

TEST(ControlPlugins, TypesAreLookedUpIgnoringCaseInTableOrder)
{
    const TControlPluginInfoArray& table = ControlPluginTable();
    ASSERT_EQ(table.size(), 20u);
    EXPECT_STREQ(table[0].Type, L"Button");
    EXPECT_STREQ(table[19].ClassName, L"TIEExplorerBarControl");
    const TControlPluginInfo* found = FindControlPlugin(L"dropdownbutton");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->ClassName, L"TTBDropdownButton");
    EXPECT_EQ(FindControlPlugin(L"Section"), nullptr);
}

// One engine through its whole life: start, "OnLoad", a value change, a timer tick, shutdown;
// afterwards nothing is held by anything but the test.
TEST_F(ComponentEngine, WholeLifeLeavesNothingBehind)
{
    const long before = TComponentEngine::LiveCount();
    ASSERT_EQ(Start(R"(<CONFIG>
  <VALUE NAME="Greeting" VALUE="hello"/>
  <VALUE NAME="Ticks" DEFAULTVALUE="0" DATATYPE="Integer"/>
  <GLOBALEVENT TYPE="OnLoad"><ACTION COMMAND="Group.Execute"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnValueChange"><PARAM NAME="ValueName" VALUE="Greeting"/>
    <ACTION COMMAND="SetValue"><PARAM NAME="Echo" VALUE="%Greeting%!"/></ACTION></GLOBALEVENT>
  <SYSTEMCONTROL TYPE="ActionGroup" ID="Group"><EVENT TYPE="OnExecute">
    <ACTION COMMAND="SetValue"><PARAM NAME="Loaded" VALUE="%Greeting%"/></ACTION></EVENT>
  </SYSTEMCONTROL>
  <SYSTEMCONTROL TYPE="Timer" ID="Clock"><PARAM NAME="Interval" VALUE="1"/>
    <PARAM NAME="Enabled" VALUE="True"/><EVENT TYPE="OnTimer">
    <ACTION COMMAND="SetValue"><PARAM NAME="Ticked" VALUE="yes"/></ACTION></EVENT>
  </SYSTEMCONTROL>
  <CONTROL TYPE="Button" ID="Go"><EVENT TYPE="OnClick">
    <ACTION COMMAND="SetValue"><PARAM NAME="Clicked" VALUE="%Go.Value%"/></ACTION></EVENT>
  </CONTROL>
</CONFIG>)",
                    "<CONFIG><VALUE NAME=\"Unused\"/></CONFIG>"),
              S_OK)
        << Traces();
    rt::Variant result;
    EXPECT_EQ(Run(L"OnLoad", result), S_OK);
    EXPECT_EQ(Value(L"Loaded"), "hello:OleStr");
    ASSERT_EQ(
        engine_->ValueManager()->SetValue(L"Greeting", rt::Variant(L"hi"), kBroadcastNone, false),
        S_OK);
    EXPECT_EQ(Value(L"Echo"), "hi!:OleStr");

    rt::ComPtr<IKVOControls> controls;
    ASSERT_TRUE(GetEngineControls(engine_.Get(), false, controls));
    rt::ComPtr<IKVOControl> button;
    ASSERT_EQ(controls->GetItem(0, button), S_OK);
    EXPECT_EQ(button->SetControlValue(rt::Variant(L"pressed")), S_OK);
    EXPECT_EQ(Run(L"Go.OnClick", result), S_OK);
    EXPECT_EQ(Value(L"Clicked"), "pressed:OleStr");
    ASSERT_TRUE(PumpUntil([&] { return Value(L"Ticked") == "yes:OleStr"; }, 5000));

    // Keep an eye on what the engine made, then take it down.
    rt::ComPtr<TKVOActionManager> actions = engine_->ActionManager();
    const HWND valueWindow = engine_->ValueManager()->UtilityWindow();
    const HWND actionWindow = static_cast<TActionManager*>(actions->Actions())->Window();
    const std::vector<rt::ComPtr<ISystemControl>> systemControls =
        engine_->SystemControls()->Controls();
    const rt::ComPtr<TKVOControl> buttonObject(static_cast<TKVOControl*>(button.Get()));
    button.Reset();
    controls.Reset();
    EXPECT_EQ(engine_->Finalize(), S_OK);
    engine_.Reset();

    // The engine is gone; the action manager holds the registrations until it goes too.
    EXPECT_EQ(TComponentEngine::LiveCount(), before);
    EXPECT_EQ(actions->RefCount(), 1u);
    actions.Reset();
    EXPECT_EQ(buttonObject->RefCount(), 1u);
    for (const rt::ComPtr<ISystemControl>& control : systemControls)
        EXPECT_EQ(static_cast<TSystemControlBaseObject*>(control.Get())->RefCount(), 1u);
    EXPECT_FALSE(IsWindow(valueWindow));
    EXPECT_FALSE(IsWindow(actionWindow));
}

} // namespace

}  // namespace componentengine_test
