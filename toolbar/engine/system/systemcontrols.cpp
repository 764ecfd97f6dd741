#include "toolbar/engine/system/systemcontrols.h"

#include "foundation/core/stringtools.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/engine/system/softwareupdater.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/utilities.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

template <typename T>
rt::ComPtr<ISystemControl> Make(IKVOSystemControlDefinition* definition,
                                IParameterEvaluator* evaluator,
                                ILiveContentEngine* liveContentEngine, IComponentEngine* engine)
{
    const auto control = rt::MakeComObject<T>(definition, evaluator, liveContentEngine, engine);
    control->RegisterWithEngine();
    return rt::ComPtr<ISystemControl>(static_cast<ISystemControl*>(control.Get()));
}

} // namespace

// ---- TSystemControlBaseObject ------------------------------------------------------------------

TSystemControlBaseObject::TSystemControlBaseObject(IKVOSystemControlDefinition* definition,
                                                   IParameterEvaluator* evaluator,
                                                   ILiveContentEngine* liveContentEngine,
                                                   IComponentEngine* engine)
    : definition_(definition), engine_(engine), liveContentEngine_(liveContentEngine),
      evaluator_(evaluator)
{
}

HRESULT TSystemControlBaseObject::Finalize()
{
    evaluator_.Reset();
    engine_.Reset();
    return S_OK;
}

void TSystemControlBaseObject::FireEvent(const std::wstring& eventType)
{
    rt::ComPtr<IKVOActionRunner> runner;
    if (!engine_ || !rt::Supports(engine_.Get(), runner))
        return;
    const rt::ComPtr<IKVOEventsDefinitions> events =
        definition_ ? definition_->GetEvents() : nullptr;
    const int count = events ? events->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOEventDefinition> event = events->GetItem(index);
        if (!event || event->GetType() != eventType)
            continue;
        const rt::ComPtr<IKVOActionsDefinitions> actions = event->GetActions();
        const int actionCount = actions ? actions->GetCount() : 0;
        for (int action = 0; action < actionCount; ++action) {
            const rt::ComPtr<IKVOActionDefinition> definition = actions->GetItem(action);
            rt::Variant result;
            TakeActionFailureText(); // an earlier failure's reason is not this one's
            const HRESULT answer = runner->RunActionDefinition(definition.Get(), result);
            if (FAILED(answer)) {
                // The failure's own line as it stands; which action and why, on a line of
                // its own after it.
                SendTraceMessage(0, L"Failed to execute '" + eventType +
                                        L"' event in system control action.");
                SendTraceMessage(1, L"Action " +
                                        (definition ? definition->GetCommand() : std::wstring()) +
                                        L" failed: " + ActionFailureReason(answer));
                break;
            }
        }
    }
}

HRESULT TSystemControlBaseObject::SetEngineValue(const std::wstring& name, const rt::Variant& value,
                                                 bool persist, int broadcastLevel)
{
    rt::Variant ignored;
    return ExecuteEngineAction(engine_.Get(), L"SetValue",
                               SetValueParameters(name, value, persist, broadcastLevel).Get(),
                               ignored);
}

// ---- TActionsSystemControlBaseObject -----------------------------------------------------------

HRESULT TActionsSystemControlBaseObject::QueryOtherInterface(REFIID iid, void** object)
{
    if (iid == __uuidof(IActions)) {
        *object = static_cast<IActions*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

void TActionsSystemControlBaseObject::RegisterWithEngine()
{
    const std::wstring id = definition_ ? definition_->GetId() : std::wstring();
    wrapper_ = rt::MakeComObject<TKVOControlActionsWrapper>(static_cast<IActions*>(this), id);
    if (engine_)
        engine_->RegisterActions(wrapper_.Get());
}

HRESULT TActionsSystemControlBaseObject::Finalize()
{
    if (wrapper_ && engine_)
        engine_->UnregisterActions(wrapper_.Get());
    // The wrapper holds this control: letting it go ends the cycle.
    wrapper_.Reset();
    return TSystemControlBaseObject::Finalize();
}

HRESULT STDMETHODCALLTYPE TActionsSystemControlBaseObject::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [this](std::wstring& text) { return DoGetActionNames(text); });
}

HRESULT STDMETHODCALLTYPE TActionsSystemControlBaseObject::ExecuteAction(
    BSTR name, toolbarlib::IPropertyList* parameters, VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
        return DoExecuteAction(text, parameters, value);
    });
}

HRESULT STDMETHODCALLTYPE TActionsSystemControlBaseObject::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

HRESULT TActionsSystemControlBaseObject::DoGetActionNames(std::wstring& names)
{
    names.clear();
    return S_OK;
}

HRESULT TActionsSystemControlBaseObject::DoExecuteAction(const std::wstring&,
                                                         toolbarlib::IPropertyList*,
                                                         rt::Variant& result)
{
    result.Clear();
    return E_FAIL;
}

// ---- TTimerSystemControl -----------------------------------------------------------------------

TTimerSystemControl::TTimerSystemControl(IKVOSystemControlDefinition* definition,
                                         IParameterEvaluator* evaluator,
                                         ILiveContentEngine* liveContentEngine,
                                         IComponentEngine* engine)
    : TActionsSystemControlBaseObject(definition, evaluator, liveContentEngine, engine),
      timer_(std::make_unique<forms::TTimer>(nullptr))
{
    timer_->SetEnabled(false);
    ReadParameters();
    timer_->SetOnTimer([this](rt::TPersistent*) { FireEvent(L"OnTimer"); });
    StartTimer();
}

TTimerSystemControl::~TTimerSystemControl() = default;

void TTimerSystemControl::ReadParameters()
{
    const rt::ComPtr<IKVOParamsDefinitions> params =
        definition_ ? definition_->GetParams() : nullptr;
    enabled_ = false;
    if (const rt::ComPtr<IKVOParamDefinition> param =
            params ? params->FindByName(L"Enabled") : nullptr) {
        rt::Variant value;
        if (evaluator_ && SUCCEEDED(evaluator_->EvaluateParam(param.Get(), value))) {
            const rt::TVarType type = value.VType();
            if (type == rt::varBoolean)
                enabled_ = value.AsBoolean();
            else if (type == rt::varOleStr || type == rt::varSingle || type == 15)
                enabled_ = StrToBoolDef(
                    rt::WideToAnsi(toolbarlib::VariantToStringDef(value, L"False")), false);
            else
                SendTraceMessage(1, L"Parameter Enabled is not a String or a Boolean for timer "
                                    L"system control");
        }
    }
    const rt::ComPtr<IKVOParamDefinition> param =
        params ? params->FindByName(L"Interval") : nullptr;
    rt::Variant value;
    if (!param || !evaluator_ || FAILED(evaluator_->EvaluateParam(param.Get(), value))) {
        SendTraceMessage(1, L"Parameter Interval is mandatory for timer system control");
        return;
    }
    if (value.VType() == rt::varOleStr || value.VType() == rt::varString) {
        int32_t number = 0;
        value = rt::TryStrToInt(value.AsString(), number) ? rt::Variant(number) : rt::Variant();
    }
    if (!IsIntegerVarType(value.VType())) {
        SendTraceMessage(1, L"Parameter Interval is not an integer for timer system control");
        return;
    }
    const int64_t seconds = value.AsInt64();
    interval_ = seconds > 0 && seconds <= 4294967 ? static_cast<unsigned>(seconds * 1000) : 0;
}

void TTimerSystemControl::StartTimer()
{
    timer_->SetEnabled(false);
    timer_->SetInterval(interval_);
    timer_->SetEnabled(enabled_);
}

namespace {

enum class TTimerAction { Refresh, Unknown };

const TActionTable<TTimerAction> kTimerActions = {
    {L"Refresh", TTimerAction::Refresh},
};

} // namespace

HRESULT TTimerSystemControl::DoGetActionNames(std::wstring& names)
{
    kTimerActions.AppendNames(names);
    return S_OK;
}

HRESULT TTimerSystemControl::DoExecuteAction(const std::wstring& name,
                                             toolbarlib::IPropertyList* parameters,
                                             rt::Variant& result)
{
    if (kTimerActions.Find(name, TTimerAction::Unknown) != TTimerAction::Refresh)
        return TActionsSystemControlBaseObject::DoExecuteAction(name, parameters, result);
    result.Clear();
    FireEvent(L"OnRefresh");
    ReadParameters();
    StartTimer();
    return S_OK;
}

HRESULT TTimerSystemControl::Finalize()
{
    const HRESULT result = TActionsSystemControlBaseObject::Finalize();
    timer_->SetEnabled(false);
    return result;
}

// ---- TActionGroupSystemControl -----------------------------------------------------------------

namespace {

enum class TActionGroupAction { Execute, Unknown };

const TActionTable<TActionGroupAction> kActionGroupActions = {
    {L"Execute", TActionGroupAction::Execute},
};

} // namespace

HRESULT TActionGroupSystemControl::DoGetActionNames(std::wstring& names)
{
    kActionGroupActions.AppendNames(names);
    return S_OK;
}

HRESULT TActionGroupSystemControl::DoExecuteAction(const std::wstring& name,
                                                   toolbarlib::IPropertyList* parameters,
                                                   rt::Variant& result)
{
    if (kActionGroupActions.Find(name, TActionGroupAction::Unknown) != TActionGroupAction::Execute)
        return TActionsSystemControlBaseObject::DoExecuteAction(name, parameters, result);
    result.Clear();
    FireEvent(L"OnExecute");
    return S_OK;
}

// ---- TSystemControlManager ---------------------------------------------------------------------

const std::vector<TSystemControlType>& SystemControlTypes()
{
    static const std::vector<TSystemControlType> types = {
        {L"Timer", Make<TTimerSystemControl>},
        {L"ActionGroup", Make<TActionGroupSystemControl>},
        {L"SoftwareUpdater", Make<TSoftwareUpdaterControl>},
    };
    return types;
}

HRESULT TSystemControlManager::Initialize(IComponentEngine* engine,
                                          IKVOSystemControlsDefinitions* controls,
                                          IParameterEvaluator* evaluator,
                                          ILiveContentEngine* liveContentEngine)
{
    try {
        engine_ = engine;
        evaluator_ = evaluator;
        liveContentEngine_ = liveContentEngine;
        const int count = controls != nullptr ? controls->GetCount() : 0;
        for (int index = 0; index < count; ++index) {
            const rt::ComPtr<IKVOSystemControlDefinition> definition = controls->GetItem(index);
            if (!definition)
                continue;
            const std::wstring type = definition->GetType();
            const TSystemControlType* found = nullptr;
            for (const TSystemControlType& row : SystemControlTypes())
                if (rt::WideSameText(row.Type, type)) {
                    found = &row;
                    break;
                }
            if (found == nullptr) {
                SendTraceMessage(0, L"Unknown system control type: " + type);
                continue;
            }
            if (const rt::ComPtr<ISystemControl> control =
                    found->Create(definition.Get(), evaluator, liveContentEngine, engine))
                controls_.push_back(control);
        }
        initialized_ = true;
        return S_OK;
    } catch (...) {
        // Why, for whoever reports the failure (the engine's start-up, after its own line).
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TSystemControlManager::Finalize()
{
    try {
        engine_.Reset();
        evaluator_.Reset();
        for (const rt::ComPtr<ISystemControl>& control : controls_)
            if (FAILED(control->Finalize()))
                return E_FAIL;
        initialized_ = false;
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

} // namespace toolbarengine
