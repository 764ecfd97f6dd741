// System controls: the invisible SYSTEMCONTROL elements of a toolbar definition. Each is made
// by its TYPE ("Timer", "ActionGroup", "SoftwareUpdater"), offers its actions as
// "<ID>.<action>" and fires its EVENTs (TYPEs compared exactly) by running their ACTIONs.
// Everything runs on the engine's thread; timer ticks are that thread's window messages.
#pragma once

#include "forms/framework/timers.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace toolbarengine {

struct ISystemControl : public IUnknown {
    virtual HRESULT Finalize() = 0;
};

struct ISystemControlManager : public IUnknown {
    virtual HRESULT Initialize(IComponentEngine* engine, IKVOSystemControlsDefinitions* controls,
                               IParameterEvaluator* evaluator,
                               ILiveContentEngine* liveContentEngine) = 0;
    // Drops the engine and the evaluator, then finalizes every control in order; E_FAIL at the
    // first that fails.
    virtual HRESULT Finalize() = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::ISystemControl, "109BA23A-A17E-4AA9-BAF2-4C01FEC2934A")
RT_DECLARE_UUID(toolbarengine::ISystemControlManager, "7B36C32A-E696-4626-B46B-E11659A6CDEE")

namespace toolbarengine {

class TSystemControlBaseObject : public rt::TInterfacedObject<ISystemControl> {
public:
    // Releases the evaluator and the engine.
    HRESULT Finalize() override;

    IKVOSystemControlDefinition* Definition() const { return definition_.Get(); }

protected:
    TSystemControlBaseObject(IKVOSystemControlDefinition* definition,
                             IParameterEvaluator* evaluator, ILiveContentEngine* liveContentEngine,
                             IComponentEngine* engine);

    // Runs the ACTIONs of every EVENT whose TYPE is exactly eventType; a failing action is
    // traced and ends its EVENT's list.
    void FireEvent(const std::wstring& eventType);
    // "SetValue" through the engine: {name = value}, "Persist" and "BroadcastLevel" as asked.
    HRESULT SetEngineValue(const std::wstring& name, const rt::Variant& value, bool persist,
                           int broadcastLevel);

    rt::ComPtr<IKVOSystemControlDefinition> definition_;
    rt::ComPtr<IComponentEngine> engine_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<IParameterEvaluator> evaluator_;
};

// A system control with actions: registered with the engine under its ID until Finalize.
class TActionsSystemControlBaseObject : public TSystemControlBaseObject, public IActions {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return TSystemControlBaseObject::QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return TSystemControlBaseObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return TSystemControlBaseObject::Release(); }

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) final;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) final;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) final;

    // Unregisters the actions, then the base's Finalize.
    HRESULT Finalize() override;

    // Registers this control's actions with the engine; called by the factory once the object
    // is complete.
    void RegisterWithEngine();

protected:
    using TSystemControlBaseObject::TSystemControlBaseObject;

    // names: the text so far; the base adds nothing.
    virtual HRESULT DoGetActionNames(std::wstring& names);
    // The base answers E_FAIL.
    virtual HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                    rt::Variant& result);

    HRESULT QueryOtherInterface(REFIID iid, void** object) override;

private:
    rt::ComPtr<IActions> wrapper_;
};

// "Timer": fires "OnTimer" every Interval seconds while Enabled; "Refresh" fires "OnRefresh" and
// reads the parameters again.
class TTimerSystemControl final : public TActionsSystemControlBaseObject {
public:
    TTimerSystemControl(IKVOSystemControlDefinition* definition, IParameterEvaluator* evaluator,
                        ILiveContentEngine* liveContentEngine, IComponentEngine* engine);
    ~TTimerSystemControl() override;

    HRESULT Finalize() override;

    unsigned IntervalMilliseconds() const { return interval_; }
    bool TimerEnabled() const { return timer_->Enabled(); }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    void ReadParameters();
    void StartTimer();

    std::unique_ptr<forms::TTimer> timer_;
    unsigned interval_ = 0;
    bool enabled_ = false;
};

// "ActionGroup": "Execute" fires "OnExecute".
class TActionGroupSystemControl final : public TActionsSystemControlBaseObject {
public:
    TActionGroupSystemControl(IKVOSystemControlDefinition* definition,
                              IParameterEvaluator* evaluator, ILiveContentEngine* liveContentEngine,
                              IComponentEngine* engine)
        : TActionsSystemControlBaseObject(definition, evaluator, liveContentEngine, engine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;
};

// Makes the control of one TYPE.
using TSystemControlFactory = std::function<rt::ComPtr<ISystemControl>(
    IKVOSystemControlDefinition*, IParameterEvaluator*, ILiveContentEngine*, IComponentEngine*)>;
struct TSystemControlType {
    const wchar_t* Type;
    TSystemControlFactory Create;
};
// "Timer", "ActionGroup", "SoftwareUpdater", looked up ignoring case.
const std::vector<TSystemControlType>& SystemControlTypes();

class TSystemControlManager final : public rt::TInterfacedObject<ISystemControlManager> {
public:
    HRESULT Initialize(IComponentEngine* engine, IKVOSystemControlsDefinitions* controls,
                       IParameterEvaluator* evaluator,
                       ILiveContentEngine* liveContentEngine) override;
    HRESULT Finalize() override;

    bool Initialized() const { return initialized_; }
    const std::vector<rt::ComPtr<ISystemControl>>& Controls() const { return controls_; }

private:
    bool initialized_ = false;
    rt::ComPtr<IComponentEngine> engine_;
    rt::ComPtr<IParameterEvaluator> evaluator_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    std::vector<rt::ComPtr<ISystemControl>> controls_;
};

} // namespace toolbarengine
