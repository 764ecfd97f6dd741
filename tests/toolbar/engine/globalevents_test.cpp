#include "toolbar/engine/runtimecontrols/globalevents.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

namespace globalevents_test {

namespace {

using namespace toolbarengine;

const char kEvents[] = R"(<CONFIG>
  <GLOBALEVENT TYPE="OnLoad"><ACTION COMMAND="First"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnUnload"><ACTION COMMAND="Bye"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="onload"><ACTION COMMAND="Second"/><ACTION COMMAND="Third"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnValueChange"><PARAM NAME="ValueName" VALUE="%Watched%"/>
    <ACTION COMMAND="Changed"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="OnValueChange"><ACTION COMMAND="Never"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="Stop"><ACTION COMMAND="Broken"/><ACTION COMMAND="After"/></GLOBALEVENT>
  <GLOBALEVENT TYPE="Stop"><ACTION COMMAND="Later"/></GLOBALEVENT>
</CONFIG>)";

class GlobalEvents : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        for (const wchar_t* name :
             {L"First", L"Bye", L"Second", L"Third", L"Changed", L"Never", L"After", L"Later"})
            script_->Answer(name, rt::Variant(true));
        script_->Answer(L"Broken", rt::Variant(), E_FAIL);
        SetValue(L"Watched", rt::Variant(L"Counter"));
        config_ = LoadConfig(kEvents);
        ASSERT_TRUE(config_);
        manager_ = rt::MakeComObject<TGlobalEventManager>();
        ASSERT_EQ(manager_->Initialize(engine_.Get(), config_->GetGlobalEvents().Get()), S_OK);
        ASSERT_EQ(engine_->Actions()->RegisterActions(manager_.Get()), S_OK);
        script_->calls.clear();
    }
    void TearDown() override
    {
        if (manager_)
            manager_->Finalize();
        manager_.Reset();
        KVOTest::TearDown();
    }
    HRESULT Fire(const wchar_t* type, const wchar_t* valueName = nullptr)
    {
        rt::ComPtr<toolbarlib::ITypedPropertyList> list;
        if (valueName != nullptr) {
            list = toolbarlib::NewPropertyList();
            AddProperty(list.Get(), L"ValueName", rt::Variant(valueName));
        }
        rt::Variant result;
        return engine_->Actions()->ExecuteAction(type, list.Get(), result);
    }

    rt::ComPtr<IKVOConfigDefinition> config_;
    rt::ComPtr<TGlobalEventManager> manager_;
};

TEST_F(GlobalEvents, EachTypeIsOneActionRunningItsEventsInOrder)
{
    BSTR names = SysAllocString(L"Before");
    ASSERT_EQ(manager_->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"Before,OnLoad,OnUnload,OnValueChange,Stop");
    SysFreeString(names);
    EXPECT_TRUE(manager_->Initialized());

    EXPECT_EQ(Fire(L"ONLOAD"), S_OK);
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"First()", "Second()", "Third()"}));
    // A failing action ends its event and every later one.
    script_->calls.clear();
    EXPECT_EQ(Fire(L"Stop"), E_FAIL);
    EXPECT_EQ(script_->calls, std::vector<std::string>{"Broken()"});
    EXPECT_EQ(Traces(), "trace 1 Parameter ValueName is mandatory for OnChange global event\n"
                        "trace 1 Failed to execute global event action: Broken\n"
                        "trace 1 Call failed (0x80004005)\n");
}

TEST_F(GlobalEvents, ValueChangeRunsOnlyForTheNamedValue)
{
    EXPECT_EQ(Fire(L"OnValueChange", L"cOUNTER"), S_OK);
    EXPECT_EQ(script_->calls, std::vector<std::string>{"Changed()"});
    script_->calls.clear();
    EXPECT_EQ(Fire(L"OnValueChange", L"Other"), S_OK);
    EXPECT_EQ(Fire(L"OnValueChange"), S_OK);
    EXPECT_TRUE(script_->calls.empty());

    // The engine's value changes reach the events through the action with "ValueName".
    script_->calls.clear();
    const auto list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), L"ValueName", rt::Variant(7));
    rt::Variant result;
    EXPECT_EQ(engine_->Actions()->ExecuteAction(L"OnValueChange", list.Get(), result), S_OK);
    EXPECT_TRUE(script_->calls.empty());
}

TEST_F(GlobalEvents, TypeTakesOverAnotherProvidersName)
{
    const auto other = rt::MakeComObject<TScriptedActions>();
    other->Answer(L"OnUnload", rt::Variant(L"other"));
    ASSERT_EQ(engine_->Actions()->RegisterActions(other.Get()), S_OK);
    ASSERT_EQ(engine_->Actions()->RegisterActions(manager_.Get()), S_OK);
    EXPECT_EQ(Fire(L"OnUnload"), S_OK);
    EXPECT_EQ(script_->calls, std::vector<std::string>{"Bye()"});
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(GlobalEvents, FinalizeDropsTheEngine)
{
    EXPECT_EQ(manager_->Finalize(), S_OK);
    EXPECT_FALSE(manager_->Initialized());
    EXPECT_EQ(Fire(L"OnLoad"), S_OK);
    EXPECT_TRUE(script_->calls.empty());
}

} // namespace

}  // namespace globalevents_test
