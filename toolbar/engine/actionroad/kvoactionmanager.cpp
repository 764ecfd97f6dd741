#include "toolbar/engine/actionroad/kvoactionmanager.h"

#include "runtime/core/exceptions.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/providers/alertingactions.h"
#include "toolbar/engine/providers/applicationactions.h"
#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/engine/providers/escapingactions.h"
#include "toolbar/engine/providers/firefoxactions.h"
#include "toolbar/engine/internetexplorer/ieactions.h"
#include "toolbar/engine/providers/identityactions.h"
#include "toolbar/engine/providers/nexoraactions.h"
#include "toolbar/engine/providers/usagereportingactions.h"
#include "toolbar/engine/providers/utilityactions.h"
#include "toolbar/engine/namedvalues/valuefileactions.h"
#include "toolbar/engine/providers/weatheractions.h"
#include "toolbar/engine/xmlmenus/xmlmenuactions.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"

#include <array>
#include <utility>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

rt::ComPtr<IActions> StringValidation(ILiveContentEngine*, IComponentEngine*)
{
    return rt::MakeComObject<TStringValidationActions>();
}

rt::ComPtr<IActions> Nexora(ILiveContentEngine*, IComponentEngine*)
{
    return rt::MakeComObject<TNexoraActions>();
}

rt::ComPtr<IActions> StringEscaping(ILiveContentEngine*, IComponentEngine*)
{
    return rt::MakeComObject<TStringEscapingActions>();
}

template <class T>
rt::ComPtr<IActions> Linked(ILiveContentEngine* liveContentEngine,
                            IComponentEngine* componentEngine)
{
    return rt::MakeComObject<T>(liveContentEngine, componentEngine);
}

std::array<rt::TSeam<TDefaultActionsFactory>, kDefaultActionsCount>& Overrides()
{
    static std::array<rt::TSeam<TDefaultActionsFactory>, kDefaultActionsCount> overrides;
    return overrides;
}

} // namespace

const std::vector<TDefaultActionsRow>& DefaultActionsTable()
{
    static const std::vector<TDefaultActionsRow> table = {
        {L"TGenericActions", Linked<TGenericActions>},
        {L"TStringValidationActions", StringValidation},
        {L"TStringEscapingActions", StringEscaping},
        {L"TStringActions", Linked<TStringActions>},
        {L"TGetStreamActions", Linked<TGetStreamActions>},
        {L"TWeatherActions", Linked<TWeatherActions>},
        {L"TUsageReportingActions", Linked<TUsageReportingActions>},
        {L"TApplicationActions", Linked<TApplicationActions>},
        {L"TIEActions", Linked<TIEActions>},
        {L"TMSXMLActions", Linked<TMSXMLActions>},
        {L"TNexoraActions", Nexora},
        {L"TImportExportValueActions", Linked<TImportExportValueActions>},
        {L"TUploadDownloadValueActions", Linked<TUploadDownloadValueActions>},
        {L"TUserIdentityActions", Linked<TUserIdentityActions>},
        {L"TAlertingActions", Linked<TAlertingActions>},
        {L"TGenericXmlMenuActions", Linked<TGenericXmlMenuActions>},
        {L"TFirefoxActions", Linked<TFirefoxActions>},
        {L"TOperatorsActions", Linked<TOperatorsActions>},
    };
    return table;
}

TDefaultActionsFactory SetDefaultActionsFactoryOverride(size_t row, TDefaultActionsFactory factory)
{
    if (row >= kDefaultActionsCount)
        return {};
    return Overrides()[row].Set(std::move(factory));
}

// ---- TKVOActionManager -------------------------------------------------------------------------

TKVOActionManager::TKVOActionManager() = default;

TKVOActionManager::~TKVOActionManager() = default;

HRESULT TKVOActionManager::Initialize(IParameterEvaluator* evaluator)
{
    try {
        evaluator_ = evaluator;
        actions_ = rt::MakeComObject<TActionManager>();
        return SUCCEEDED(actions_->Initialize()) ? S_OK : E_FAIL;
    } catch (...) {
        // Why, for whoever reports the failure (the engine's start-up, after its own line).
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOActionManager::Finalize()
{
    try {
        evaluator_.Reset();
        HRESULT result = S_OK;
        if (actions_) {
            result = actions_->Finalize();
            if (FAILED(result))
                return result;
        }
        for (const rt::ComPtr<IKVOEngineLinkedActions>& provider : linked_)
            if (FAILED(provider->ReleaseEngines()))
                return E_FAIL;
        return result;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOActionManager::RegisterDefaultActions(ILiveContentEngine* liveContentEngine,
                                                  IComponentEngine* componentEngine)
{
    try {
        const std::vector<TDefaultActionsRow>& table = DefaultActionsTable();
        for (size_t row = 0; row < table.size(); ++row) {
            TDefaultActionsFactory factory = Overrides()[row].Get();
            if (!factory)
                factory = table[row].Create;
            const rt::ComPtr<IActions> provider = factory(liveContentEngine, componentEngine);
            if (!provider)
                return E_FAIL;
            const HRESULT registered = RegisterActions(provider.Get());
            rt::ComPtr<IKVOEngineLinkedActions> linked;
            if (rt::Supports(provider.Get(), linked))
                linked_.push_back(linked);
            if (FAILED(registered))
                return E_FAIL;
        }
        return S_OK;
    } catch (...) {
        // Why, for whoever reports the failure (the engine's start-up, after its own line).
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOActionManager::ExecuteAction(const std::wstring& name,
                                         toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    if (!actions_)
        return E_FAIL;
    return actions_->ExecuteAction(name, parameters, false, std::wstring(), false, result);
}

HRESULT TKVOActionManager::RegisterActions(IActions* provider)
{
    return actions_ ? actions_->RegisterActions(provider) : E_FAIL;
}

HRESULT TKVOActionManager::UnregisterActions(IActions* provider)
{
    return actions_ ? actions_->UnregisterActions(provider) : E_FAIL;
}

bool TKVOActionManager::IsActionRegistered(const std::wstring& name)
{
    return actions_ && actions_->IsActionRegistered(name);
}

bool TKVOActionManager::EvaluateParams(IKVOParamsDefinitions* params,
                                       rt::ComPtr<toolbarlib::ITypedPropertyList>& list)
{
    list = toolbarlib::NewPropertyList();
    const int count = params != nullptr ? params->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOParamDefinition> param = params->GetItem(index);
        rt::Variant value;
        if (!evaluator_ || !param || FAILED(evaluator_->EvaluateParam(param.Get(), value)))
            return false;
        // A value the list refuses (Empty, a repeated name) is left out.
        AddProperty(list.Get(), param->GetName(), value);
    }
    return true;
}

HRESULT TKVOActionManager::CheckCondition(IKVOConditionDefinition* condition, int position)
{
    const std::wstring command = condition->GetCommand();
    const rt::ComPtr<IKVOParamsDefinitions> params = condition->GetParams();
    const int count = params ? params->GetCount() : 0;
    rt::ComPtr<toolbarlib::ITypedPropertyList> list;
    if (count > 0 && !EvaluateParams(params.Get(), list)) {
        const std::wstring text = L"Unable to evaluate parameters for condition: " + command;
        SendTraceMessage(0, text);
        SetActionFailureText(text);
        return E_FAIL;
    }
    rt::Variant answer;
    bool failed = FAILED(ExecuteAction(command, list.Get(), answer));
    // Why the condition's action failed, when it said.
    std::wstring reason = failed ? TakeActionFailureText() : std::wstring();
    bool value = false;
    if (!failed && !toolbarlib::VarIsBooleanValue(answer)) {
        SendTraceMessage(0, L"Invalid result for condition. Condition result should be of type "
                            L"Boolean.");
        failed = true;
    } else if (!failed) {
        // Null counts as False: it holds only for a negated condition.
        value = !rt::VarIsNull(answer) && answer.AsBoolean();
    }
    if (failed) {
        // The PARAM at the condition's own position, when it has one.
        std::wstring detail;
        if (position < count)
            if (const rt::ComPtr<IKVOParamDefinition> param = params->GetItem(position))
                detail = param->GetValue();
        const std::wstring text = L"Condition validation failed: " + command + L"-" + detail;
        SendTraceMessage(0, text);
        SetActionFailureText(reason.empty() ? text : text + L": " + reason);
        return E_FAIL;
    }
    return value != condition->GetNegate() ? S_OK : S_FALSE;
}

HRESULT TKVOActionManager::ExecuteActionDefinition(IKVOActionDefinition* action,
                                                   rt::Variant& result)
{
    result.Clear();
    if (action == nullptr || !actions_)
        return E_FAIL;
    try {
        if (const rt::ComPtr<IKVOConditionsDefinitions> conditions = action->GetConditions()) {
            const int count = conditions->GetCount();
            for (int index = 0; index < count; ++index) {
                const rt::ComPtr<IKVOConditionDefinition> condition = conditions->GetItem(index);
                if (!condition)
                    continue;
                const HRESULT holds = CheckCondition(condition.Get(), index);
                if (FAILED(holds))
                    return E_FAIL;
                if (holds != S_OK)
                    return S_FALSE;
            }
        }
        const std::wstring command = action->GetCommand();
        rt::ComPtr<toolbarlib::ITypedPropertyList> list;
        if (!EvaluateParams(action->GetParams().Get(), list)) {
            const std::wstring text = L"Unable to evaluate parameter for action: " + command;
            SendTraceMessage(0, text);
            SetActionFailureText(text);
            return E_FAIL;
        }
        return actions_->ExecuteAction(command, list.Get(), action->GetAsynchronous(),
                                       action->GetSetResultValue(), action->GetPersistResultValue(),
                                       result);
    } catch (...) {
        result.Clear();
        const std::wstring text = rt::AnsiToWide(rt::DescribeCurrentException());
        SendTraceMessage(1, L"An exception has been raised while executing action definition: " +
                                text);
        const HRESULT answer = rt::ResultFromCaughtException(E_FAIL);
        SetActionFailureText(text);
        return answer;
    }
}

} // namespace toolbarengine
