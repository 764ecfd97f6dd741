#include "toolbar/engine/system/systemcontrols.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace systemcontrols_test {

namespace {

using namespace toolbarengine;

class SystemControls : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        for (const wchar_t* name : {L"Tick", L"LowerTick", L"Refreshed", L"Executed", L"After"})
            script_->Answer(name, rt::Variant(true));
        script_->Answer(L"Broken", rt::Variant(), E_FAIL).Answer(L"Pi", rt::Variant(3.25));
    }
    void TearDown() override
    {
        if (manager_)
            manager_->Finalize();
        manager_.Reset();
        KVOTest::TearDown();
    }
    void Start(const std::string& controls)
    {
        config_ = LoadConfig("<CONFIG>" + controls + "</CONFIG>");
        ASSERT_TRUE(config_);
        manager_ = rt::MakeComObject<TSystemControlManager>();
        ASSERT_EQ(manager_->Initialize(engine_.Get(), config_->GetSystemControls().Get(),
                                       engine_.Get(), nullptr),
                  S_OK);
        script_->calls.clear();
    }
    TTimerSystemControl* Timer(size_t index)
    {
        return static_cast<TTimerSystemControl*>(manager_->Controls().at(index).Get());
    }
    HRESULT Run(const wchar_t* name)
    {
        rt::Variant result;
        return engine_->Actions()->ExecuteAction(name, nullptr, result);
    }
    size_t Count(const std::string& call) const
    {
        return static_cast<size_t>(std::count(script_->calls.begin(), script_->calls.end(), call));
    }

    rt::ComPtr<IKVOConfigDefinition> config_;
    rt::ComPtr<TSystemControlManager> manager_;
};

TEST_F(SystemControls, TimerIntervalIsReadInSeconds)
{
    Start(R"(<SYSTEMCONTROL TYPE="Timer" ID="Half"><PARAM NAME="Interval" VALUE="30"/>
               <PARAM NAME="Enabled" VALUE="True"/></SYSTEMCONTROL>
             <SYSTEMCONTROL TYPE="timer" ID="Letters"><PARAM NAME="Interval" VALUE="abc"/>
               <PARAM NAME="Enabled" VALUE="%flag%"/></SYSTEMCONTROL>
             <SYSTEMCONTROL TYPE="Timer" ID="None"/>
             <SYSTEMCONTROL TYPE="Timer" ID="Typed"><PARAM NAME="Interval" VALUE="%Pi%"/>
               <PARAM NAME="Enabled" VALUE="%Pi%"/></SYSTEMCONTROL>)");
    ASSERT_EQ(manager_->Controls().size(), 4u);
    EXPECT_EQ(Timer(0)->IntervalMilliseconds(), 30000u);
    EXPECT_TRUE(Timer(0)->TimerEnabled());
    EXPECT_EQ(Timer(1)->IntervalMilliseconds(), 0u);
    EXPECT_EQ(Timer(2)->IntervalMilliseconds(), 0u);
    EXPECT_FALSE(Timer(2)->TimerEnabled());
    EXPECT_EQ(Traces(), "trace 1 Parameter Interval is not an integer for timer system control\n"
                        "trace 1 Parameter Interval is mandatory for timer system control\n"
                        "trace 1 Parameter Enabled is not a String or a Boolean for timer system "
                        "control\n"
                        "trace 1 Parameter Interval is not an integer for timer system control\n");
}

TEST_F(SystemControls, RefreshStartsTheTimerOnceEnabledHolds)
{
    SetValue(L"TimerOn", rt::Variant(L"False"));
    Start(R"(<SYSTEMCONTROL TYPE="Timer" ID="Clock"><PARAM NAME="Interval" VALUE="1"/>
               <PARAM NAME="Enabled" VALUE="%TimerOn%"/>
               <EVENT TYPE="OnTimer"><ACTION COMMAND="Tick"/></EVENT>
               <EVENT TYPE="ontimer"><ACTION COMMAND="LowerTick"/></EVENT>
               <EVENT TYPE="OnRefresh"><ACTION COMMAND="Refreshed"/></EVENT>
             </SYSTEMCONTROL>)");
    EXPECT_FALSE(Timer(0)->TimerEnabled());
    PumpFor(1500);
    EXPECT_EQ(Count("Tick()"), 0u);

    SetValue(L"TimerOn", rt::Variant(L"True"));
    // The action name ignores case; the event types do not.
    EXPECT_EQ(Run(L"clock.refresh"), S_OK);
    EXPECT_EQ(script_->calls, std::vector<std::string>{"Refreshed()"});
    EXPECT_TRUE(Timer(0)->TimerEnabled());
    EXPECT_EQ(Timer(0)->IntervalMilliseconds(), 1000u);
    ASSERT_TRUE(PumpUntil([&] { return Count("Tick()") >= 2; }, 6000));
    EXPECT_EQ(Count("LowerTick()"), 0u);
    EXPECT_EQ(Run(L"Clock.Stop"), E_FAIL);

    // Finalize stops it and takes its actions away.
    EXPECT_EQ(manager_->Finalize(), S_OK);
    EXPECT_FALSE(Timer(0)->TimerEnabled());
    EXPECT_FALSE(engine_->Actions()->IsActionRegistered(L"Clock.Refresh"));
    script_->calls.clear();
    PumpFor(1300);
    EXPECT_EQ(Count("Tick()"), 0u);
}

TEST_F(SystemControls, ActionGroupRunsItsEventsAndUnknownTypesAreSkipped)
{
    Start(R"(<SYSTEMCONTROL TYPE="Gadget" ID="G1"/>
             <SYSTEMCONTROL TYPE="ActionGroup" ID="Group">
               <EVENT TYPE="OnExecute"><ACTION COMMAND="Broken"/><ACTION COMMAND="After"/></EVENT>
               <EVENT TYPE="OnExecute"><ACTION COMMAND="Executed"/></EVENT>
               <EVENT TYPE="onexecute"><ACTION COMMAND="After"/></EVENT>
             </SYSTEMCONTROL>)");
    ASSERT_EQ(manager_->Controls().size(), 1u);
    EXPECT_TRUE(manager_->Initialized());
    EXPECT_EQ(Run(L"group.EXECUTE"), S_OK);
    // A failing action ends its EVENT only.
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Broken()", "Executed()"}));
    EXPECT_EQ(Traces(), "trace 0 Unknown system control type: Gadget\n"
                        "trace 0 Failed to execute 'OnExecute' event in system control action.\n"
                        "trace 1 Action Broken failed: Call failed (0x80004005)\n");
    EXPECT_EQ(Run(L"Group.Refresh"), E_FAIL);
}

} // namespace

}  // namespace systemcontrols_test
