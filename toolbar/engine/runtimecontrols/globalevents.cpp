#include "toolbar/engine/runtimecontrols/globalevents.h"

#include "runtime/text/sysutils.h"
#include "toolbar/lib/branding/tracesink.h"

#include <algorithm>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

// ---- TGlobalEvent ------------------------------------------------------------------------------

TGlobalEvent::TGlobalEvent(IComponentEngine* engine, IKVOGlobalEventDefinition* definition)
    : engine_(engine), definition_(definition)
{
    if (engine != nullptr)
        rt::Supports(engine, evaluator_);
}

TGlobalEvent::~TGlobalEvent() = default;

std::wstring TGlobalEvent::Type() const
{
    return definition_ ? definition_->GetType() : std::wstring();
}

bool TGlobalEvent::Accepts(toolbarlib::IPropertyList*)
{
    return true;
}

HRESULT TGlobalEvent::Run()
{
    rt::ComPtr<IKVOActionRunner> runner;
    if (!engine_ || !rt::Supports(engine_.Get(), runner))
        return S_OK;
    const rt::ComPtr<IKVOActionsDefinitions> actions =
        definition_ ? definition_->GetActions() : nullptr;
    const int count = actions ? actions->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOActionDefinition> action = actions->GetItem(index);
        rt::Variant result;
        TakeActionFailureText(); // an earlier failure's reason is not this one's
        const HRESULT answer = action ? runner->RunActionDefinition(action.Get(), result) : E_FAIL;
        if (FAILED(answer)) {
            // The failure's own line as it stands; why, on a line of its own after it.
            SendTraceMessage(1, L"Failed to execute global event action: " +
                                    (action ? action->GetCommand() : std::wstring()));
            SendTraceMessage(1, ActionFailureReason(answer));
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT TGlobalEvent::ReleaseReferences()
{
    engine_.Reset();
    evaluator_.Reset();
    return S_OK;
}

// ---- TOnChangeGlobalEvent ----------------------------------------------------------------------

TOnChangeGlobalEvent::TOnChangeGlobalEvent(IComponentEngine* engine,
                                           IKVOGlobalEventDefinition* definition)
    : TGlobalEvent(engine, definition)
{
    const rt::ComPtr<IKVOParamsDefinitions> params =
        definition_ ? definition_->GetParams() : nullptr;
    valueName_ = params ? params->FindByName(L"ValueName") : nullptr;
    if (!valueName_ || valueName_->GetValue().empty())
        SendTraceMessage(1, L"Parameter ValueName is mandatory for OnChange global event");
}

bool TOnChangeGlobalEvent::Accepts(toolbarlib::IPropertyList* parameters)
{
    if (parameters == nullptr || !valueName_ || !evaluator_)
        return false;
    rt::TBStr changed;
    if (parameters->GetString(rt::TBStr(std::wstring_view(L"ValueName")).Get(), changed.Out()) !=
        S_OK)
        return false;
    rt::Variant own;
    std::wstring text;
    if (SUCCEEDED(evaluator_->EvaluateParam(valueName_.Get(), own))) {
        try {
            text = rt::VarToWideStr(own);
        } catch (...) {
            text.clear(); // a value without a text names no value
        }
    }
    return rt::WideSameText(changed.ToWString(), text);
}

HRESULT TOnChangeGlobalEvent::ReleaseReferences()
{
    valueName_.Reset();
    return TGlobalEvent::ReleaseReferences();
}

// ---- TGlobalEventManager -----------------------------------------------------------------------

TGlobalEventManager::TGlobalEventManager() = default;

TGlobalEventManager::~TGlobalEventManager() = default;

HRESULT TGlobalEventManager::Initialize(IComponentEngine* engine,
                                        IKVOGlobalEventsDefinitions* events)
{
    try {
        engine_ = engine;
        const int count = events != nullptr ? events->GetCount() : 0;
        for (int index = 0; index < count; ++index) {
            const rt::ComPtr<IKVOGlobalEventDefinition> definition = events->GetItem(index);
            if (!definition)
                continue;
            if (rt::WideSameText(definition->GetType(), L"OnValueChange"))
                events_.push_back(std::make_unique<TOnChangeGlobalEvent>(engine, definition.Get()));
            else
                events_.push_back(std::make_unique<TGlobalEvent>(engine, definition.Get()));
        }
        initialized_ = true;
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TGlobalEventManager::Finalize()
{
    try {
        engine_.Reset();
        for (const std::unique_ptr<TGlobalEvent>& event : events_)
            if (FAILED(event->ReleaseReferences()))
                return E_FAIL;
        initialized_ = false;
        return S_OK;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TGlobalEventManager::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [this](std::wstring& text) {
        std::vector<std::wstring> types;
        for (const std::unique_ptr<TGlobalEvent>& event : events_)
            types.push_back(event->Type());
        std::stable_sort(types.begin(), types.end(),
                         [](const std::wstring& a, const std::wstring& b) {
                             return rt::WideCompareText(a, b) < 0;
                         });
        types.erase(std::unique(types.begin(), types.end(),
                                [](const std::wstring& a, const std::wstring& b) {
                                    return rt::WideSameText(a, b);
                                }),
                    types.end());
        text = AppendToCommaText(text, types);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TGlobalEventManager::ExecuteAction(BSTR name,
                                                             toolbarlib::IPropertyList* parameters,
                                                             VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& type, rt::Variant&) {
        for (const std::unique_ptr<TGlobalEvent>& event : events_)
            if (rt::WideSameText(event->Type(), type) && event->Accepts(parameters) &&
                FAILED(event->Run()))
                return E_FAIL;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TGlobalEventManager::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

} // namespace toolbarengine
