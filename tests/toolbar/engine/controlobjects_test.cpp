// The control-object bases: the values published at InitializeControl, the visual and the
// non-visual actions with their events and traces, a kind without a window control, placing on
// a parent window, and FinalizeControl.
#include "toolbar/engine/controls/controlobjects.h"

#include "forms/framework/panels.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

namespace controlobjects_test {

namespace {

using namespace toolbarengine;

// A visual kind with a plain panel (or with no window control at all).
class TTestPanelObject final : public TBaseVisualObject {
public:
    TTestPanelObject(ILiveContentEngine* live, IKVOControl* control, bool windowless)
        : TBaseVisualObject(live, control), windowless_(windowless)
    {
    }
    const char* ClassName() const override { return "TTestPanelObject"; }
    void ApplyParams() override
    {
        TBaseVisualObject::ApplyParams();
        ++applied;
    }
    int applied = 0;

protected:
    std::unique_ptr<forms::TWinControl> CreateVisualControl() override
    {
        if (windowless_)
            return nullptr;
        auto panel = std::make_unique<forms::TPanel>(nullptr);
        panel->SetBounds(0, 0, 40, 22);
        return panel;
    }

private:
    bool windowless_;
};

rt::ComPtr<IUnknown> MakePanel(ILiveContentEngine* live, IKVOControlInternal* control)
{
    return NewControlObject<TTestPanelObject>(live, control, false);
}
rt::ComPtr<IUnknown> MakeWindowless(ILiveContentEngine* live, IKVOControlInternal* control)
{
    return NewControlObject<TTestPanelObject>(live, control, true);
}
rt::ComPtr<IUnknown> MakeNonVisual(ILiveContentEngine* live, IKVOControlInternal* control)
{
    return NewControlObject<TBaseNonVisualObject>(live, control);
}

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="Panel" ID="P">
    <PARAM NAME="Visible" VALUE="%PVisible%"/>
    <EVENT TYPE="OnRefresh"><ACTION COMMAND="Refreshed"/></EVENT>
  </CONTROL>
  <CONTROL TYPE="Panel" ID="H">
    <PARAM NAME="Visible" VALUE="False"/>
  </CONTROL>
  <CONTROL TYPE="Nothing" ID="W"/>
  <CONTROL TYPE="Service" ID="N">
    <EVENT TYPE="OnRefresh"><ACTION COMMAND="Refreshed"/></EVENT>
    <EVENT TYPE="OnExecute"><ACTION COMMAND="Executed"/></EVENT>
  </CONTROL>
  <CONTROL TYPE="Service" ID="F"/>
</CONFIG>)";

class ControlObjectBase : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        SetValue(L"PVisible", rt::Variant(L"True"));
        script_->Answer(L"Refreshed", rt::Variant(true)).Answer(L"Executed", rt::Variant(true));
        LoadControls(kControls);
        panel_ = Create(0, MakePanel);
        FailEvents(1);
        hidden_ = Create(1, MakePanel);
        windowless_ = Create(2, MakeWindowless);
        service_ = Create(3, MakeNonVisual);
        failingEvents_ = FailEvents(4);
        failing_ = Create(4, MakeNonVisual);
        InitializeAll();
    }
    TTestPanelObject* Panel() const
    {
        rt::ComPtr<IBaseVisualControlObject> visual;
        rt::Supports(panel_.Get(), visual);
        return static_cast<TTestPanelObject*>(visual.Get());
    }
    forms::TWinControl* PanelWindow() const { return Panel()->GetVisualControl(); }
    static HRESULT Direct(IUnknown* object, const wchar_t* name)
    {
        rt::ComPtr<IActions> actions;
        EXPECT_TRUE(rt::Supports(object, actions));
        rt::TBStr text{std::wstring_view(name)};
        VARIANT result;
        VariantInit(&result);
        const HRESULT answer = actions->ExecuteAction(text.Get(), nullptr, &result);
        VariantClear(&result);
        return answer;
    }

    rt::ComPtr<IUnknown> panel_, hidden_, windowless_, service_, failing_;
    TFailingEventsControl* failingEvents_ = nullptr;
};

TEST_F(ControlObjectBase, InitializePublishesValueAndWidth)
{
    EXPECT_EQ(Value(L"P.Value"), "");
    EXPECT_EQ(Value(L"P.Width"), "40");
    // A hidden control publishes width 0; a kind without a window control too.
    EXPECT_EQ(Value(L"H.Width"), "0");
    EXPECT_EQ(Value(L"W.Width"), "0");
    EXPECT_EQ(Value(L"W.Value"), "");
    // Non-visual objects publish nothing.
    EXPECT_EQ(Value(L"N.Value"), "<none>");
    EXPECT_EQ(Value(L"N.Width"), "<none>");
}

TEST_F(ControlObjectBase, RegistersItsActionsUnderTheControlId)
{
    const auto has = [this](const std::string& names) {
        for (const std::string& registered : engine_->registrations)
            if (registered == names)
                return true;
        return false;
    };
    EXPECT_TRUE(has("P.Enable,P.Disable,P.Refresh,P.Show,P.Hide,P.GetTop,P.GetLeft,P.GetBottom,"
                    "P.GetRight,P.GetHeight,P.GetWidth"));
    EXPECT_TRUE(has("N.Refresh,N.Execute"));
}

TEST_F(ControlObjectBase, VisualActionsActOnTheWindowControl)
{
    forms::TWinControl* window = PanelWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Parent(), form_);
    const forms::TPoint origin = window->ClientOrigin();
    struct TCase {
        const wchar_t* Name;
        int Expected;
    } cases[] = {
        {L"P.GetLeft", origin.x},        {L"P.GetTop", origin.y}, {L"P.GetRight", origin.x + 40},
        {L"P.GetBottom", origin.y + 22}, {L"P.GetHeight", 22},    {L"P.GetWidth", 40},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Run(c.Name).AsInteger(), c.Expected) << rt::WideToAnsi(c.Name);
    EXPECT_GT(origin.x, 0);

    Run(L"P.Disable");
    EXPECT_FALSE(window->Enabled());
    Run(L"P.Enable");
    EXPECT_TRUE(window->Enabled());
    Run(L"P.Hide");
    EXPECT_FALSE(window->Visible());
    EXPECT_EQ(Run(L"P.GetWidth").AsInteger(), 0);
    EXPECT_EQ(Run(L"P.GetRight").AsInteger(), origin.x);
    Run(L"P.Show");
    EXPECT_TRUE(window->Visible());
    // The actions without a result leave it Empty.
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"P.Show")));
}

TEST_F(ControlObjectBase, KindWithoutWindowControlAnswersEverythingWithZero)
{
    rt::ComPtr<IBaseVisualControlObject> visual;
    ASSERT_TRUE(rt::Supports(windowless_.Get(), visual));
    EXPECT_EQ(visual->GetVisualControl(), nullptr);
    EXPECT_FALSE(visual->GetAutoSize());
    for (const wchar_t* name : {L"W.Enable", L"W.Disable", L"W.Show", L"W.Hide", L"W.Refresh"})
        EXPECT_TRUE(rt::VarIsEmpty(Run(name))) << rt::WideToAnsi(name);
    for (const wchar_t* name :
         {L"W.GetLeft", L"W.GetTop", L"W.GetRight", L"W.GetBottom", L"W.GetHeight", L"W.GetWidth"})
        EXPECT_EQ(Run(name).AsInteger(), 0) << rt::WideToAnsi(name);
    visual->SetLeft(5);
    visual->SetParentWindow(form_->Handle());
    EXPECT_EQ(visual->FinalizeControl(), S_OK);
}

TEST_F(ControlObjectBase, RefreshFiresOnRefreshThenAppliesTheParams)
{
    const int applied = Panel()->applied;
    SetValue(L"PVisible", rt::Variant(L"False"));
    Run(L"P.Refresh");
    EXPECT_FALSE(PanelWindow()->Visible());
    EXPECT_EQ(Panel()->applied, applied + 1);
    ASSERT_FALSE(script_->calls.empty());
    EXPECT_EQ(script_->calls.back(), "Refreshed()");
    EXPECT_EQ(Traces(), "");

    Run(L"H.Refresh");
    EXPECT_EQ(Traces(), "trace 0 Failed to execute TTestPanelObject OnRefresh event.\n"
                        "trace 1 Call failed (0x80004005)\n");
}

TEST_F(ControlObjectBase, NonVisualRefreshAndExecuteFireTheirEvents)
{
    script_->calls.clear();
    Run(L"N.Refresh");
    Run(L"N.Execute");
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Refreshed()", "Executed()"}));
    EXPECT_EQ(Traces(), "");

    Run(L"F.Refresh");
    Run(L"F.Execute");
    EXPECT_EQ(failingEvents_->fired, (std::vector<std::string>{"OnRefresh", "OnExecute"}));
    EXPECT_EQ(Traces(), "trace 0 Failed to execute TBaseNonVisualObject OnRefresh event.\n"
                        "trace 1 Call failed (0x80004005)\n"
                        "trace 0 Failed to execute Non Visual OnExecute event.\n"
                        "trace 1 Call failed (0x80004005)\n");
}

TEST_F(ControlObjectBase, UnknownNamesAreTracedAndFail)
{
    EXPECT_EQ(Direct(panel_.Get(), L"Nope"), E_FAIL);
    EXPECT_EQ(Direct(service_.Get(), L"Show"), E_FAIL);
    EXPECT_EQ(Traces(), "trace 0 Unknown action within a visual control: Nope\n"
                        "trace 0 Unknown action to non visual control: Show\n");
    // Names compare ignoring case.
    EXPECT_EQ(Direct(panel_.Get(), L"gEtWiDtH"), S_OK);
}

TEST_F(ControlObjectBase, ParentWindowAndLeftEdge)
{
    rt::ComPtr<IBaseVisualControlObject> visual;
    ASSERT_TRUE(rt::Supports(panel_.Get(), visual));
    forms::TWinControl* window = PanelWindow();
    visual->SetLeft(17);
    EXPECT_EQ(window->Left(), 17);

    // A window that is not a control of this program: no parent control, only the window.
    HWND foreign = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(foreign, nullptr);
    visual->SetParentWindow(foreign);
    EXPECT_EQ(window->Parent(), nullptr);
    EXPECT_EQ(window->ParentWindow(), foreign);
    visual->SetParentWindow(form_->Handle());
    EXPECT_EQ(window->Parent(), form_);
    DestroyWindow(foreign);
}

TEST_F(ControlObjectBase, FinalizeUnregistersTheActionsAndClearsTheParentWindow)
{
    rt::ComPtr<IBaseControlObject> panel, service;
    ASSERT_TRUE(rt::Supports(panel_.Get(), panel));
    ASSERT_TRUE(rt::Supports(service_.Get(), service));
    forms::TWinControl* window = PanelWindow();
    EXPECT_EQ(panel->FinalizeControl(), S_OK);
    EXPECT_EQ(service->FinalizeControl(), S_OK);
    EXPECT_EQ(window->Parent(), nullptr);
    EXPECT_EQ(window->ParentWindow(), nullptr);
    rt::Variant result;
    EXPECT_EQ(Run(L"P.GetWidth", result), E_FAIL);
    EXPECT_EQ(Run(L"N.Refresh", result), E_FAIL);
    EXPECT_EQ(Run(L"H.GetWidth", result), S_OK);
}

// The browser, the popup blocker and the form are stored; the hooks answer 0.
TEST_F(ControlObjectBase, ListenerStoresWhatTheFormHandsIn)
{
    rt::ComPtr<IIEEventsListener> listener;
    ASSERT_TRUE(rt::Supports(service_.Get(), listener));
    auto* base = dynamic_cast<TBaseControlObject*>(listener.Get());
    ASSERT_NE(base, nullptr);
    auto* blocker = reinterpret_cast<toolbarlib::TPopupBlocker*>(&listener);
    EXPECT_EQ(listener->SetPopupBlocker(blocker), S_OK);
    EXPECT_EQ(listener->SetHostForm(form_), S_OK);
    EXPECT_EQ(base->PopupBlocker(), blocker);
    EXPECT_EQ(base->HostForm(), form_);
    EXPECT_EQ(base->WebBrowser(), nullptr);
    EXPECT_EQ(listener->DownloadComplete(nullptr), S_OK);
    EXPECT_EQ(listener->DocumentComplete(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(listener->NavigateComplete2(nullptr, nullptr, nullptr), S_OK);
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(listener->BeforeNavigate2(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, &cancel),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_FALSE);
}

} // namespace

}  // namespace controlobjects_test
