#include "toolbar/engine/componentengine.h"

#include "runtime/core/exceptionparts.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/configloader.h"
#include "toolbar/engine/controls/editbox.h"
#include "toolbar/engine/controls/httprequestcontrol.h"
#include "toolbar/engine/internetexplorer/iecontrols.h"
#include "toolbar/engine/controls/standardcontrols.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

#include <atomic>
#include <cstdio>

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

std::atomic<long> liveEngines{0};

// The text of the exception being handled with its class, for the unexpected-exception trace.
std::wstring UnexpectedExceptionText(DWORD lastError)
{
    const rt::TExceptionParts parts = rt::ExceptionParts(std::current_exception());
    // A foreign object has no class name of its own and no message to add.
    const std::string className = parts.Known ? parts.ClassName : "Exception";
    char code[16];
    std::snprintf(code, sizeof code, "0x%.8lx", static_cast<unsigned long>(lastError));
    return rt::AnsiToWide("Unexpected exception\r\nLast Error:\t" + std::string(code) +
                          "\r\nClass Name:\t" + className + "\r\nMessage:\t" + parts.Message);
}

} // namespace

std::string InstanceValuesKey(const std::string& base, const std::string& instanceName)
{
    std::string key;
    for (const std::string& part : {base, instanceName}) {
        if (part.empty())
            continue;
        key += part;
        if (key.back() != '\\')
            key += '\\';
    }
    return key + "config\\values";
}

namespace {

template <typename T>
rt::ComPtr<IUnknown> MakeControl(ILiveContentEngine* liveContentEngine,
                                 IKVOControlInternal* control)
{
    return NewControlObject<T>(liveContentEngine, control);
}

} // namespace

namespace {

TControlPluginInfoArray& PluginTable()
{
    static TControlPluginInfoArray table = {
        {L"Button", L"TTBButton", MakeControl<TTBButton>},
        {L"Edit", L"TTBEditBox", MakeControl<TTBEditBox>},
        {L"WordFind", L"TTBWordFind", MakeControl<TTBWordFind>},
        {L"Image", L"TTBImage", MakeControl<TTBImage>},
        {L"Dropdown", L"TTBDropdown", MakeControl<TTBDropdown>},
        {L"DropdownButton", L"TTBDropdownButton", MakeControl<TTBDropdownButton>},
        {L"Separator", L"TTBSeparator", MakeControl<TTBSeparator>},
        {L"RSSTicker", L"TTBRSSTicker", MakeControl<TTBRSSTicker>},
        {L"FavoritesControl", L"TTBFavoritesControl", nullptr},
        {L"HighlightToggle", L"TTBHighlightControl", nullptr},
        {L"PopupBlockerButton", L"TTBPopupBlockerControl", nullptr},
        {L"AlertingButtonControl", L"TTBAlertingControl", nullptr},
        {L"CustomButtons", L"TTBCustomButtonsControl", nullptr},
        {L"IERightClickIntegrationControl", L"TIERightClickIntegrationControl",
         MakeControl<TIERightClickIntegrationControl>},
        {L"WebPopup", L"TWebPopupControl", nullptr},
        {L"CookieManager", L"TCookieManagerControl", nullptr},
        {L"IE7SearchIntegrationControl", L"TIE7SearchIntegrationControl",
         MakeControl<TIE7SearchIntegrationControl>},
        {L"HttpRequest", L"THTTPRequestControl", MakeControl<THTTPRequestControl>},
        {L"IESearchBarIntegrationControl", L"TIESearchBarIntegrationControl",
         MakeControl<TIESearchBarIntegrationControl>},
        {L"IEExplorerBar", L"TIEExplorerBarControl", MakeControl<TIEExplorerBarControl>},
    };
    return table;
}

} // namespace

const TControlPluginInfoArray& ControlPluginTable()
{
    return PluginTable();
}

bool SetControlPluginFactory(const std::wstring& className, TControlObjectFactory create)
{
    for (TControlPluginInfo& row : PluginTable())
        if (row.ClassName == className) {
            row.Create = std::move(create);
            return true;
        }
    return false;
}

const TControlPluginInfo* FindControlPlugin(const std::wstring& type)
{
    for (const TControlPluginInfo& row : ControlPluginTable())
        if (rt::WideSameText(row.Type, type))
            return &row;
    return nullptr;
}

bool GetEngineControls(IComponentEngine* engine, bool preferences, rt::ComPtr<IKVOControls>& list)
{
    list.Reset();
    if (engine == nullptr)
        return false;
    rt::ComPtr<IUnknown> controls;
    const HRESULT answer = preferences ? engine->GetPreferencesControls(controls.GetAddressOf())
                                       : engine->GetControls(controls.GetAddressOf());
    return answer == S_OK && rt::Supports(controls.Get(), list);
}

// ---- TComponentEngine --------------------------------------------------------------------------

TComponentEngine::TComponentEngine(std::wstring instanceName)
    : instanceName_(std::move(instanceName))
{
    ++liveEngines;
}

TComponentEngine::~TComponentEngine()
{
    --liveEngines;
}

long TComponentEngine::LiveCount()
{
    return liveEngines.load();
}

HRESULT STDMETHODCALLTYPE TComponentEngine::Initialize(BSTR toolbarDefinitionPath,
                                                       BSTR preferencesDefinitionPath,
                                                       ILiveContentEngine* liveContentEngine)
{
    try {
        liveContentEngine_ = liveContentEngine;
        return Start(BStrText(toolbarDefinitionPath), BStrText(preferencesDefinitionPath));
    } catch (...) {
        SendTraceMessage(1, UnexpectedExceptionText(GetLastError()));
        return E_FAIL; // start-up answers S_OK or E_FAIL
    }
}

HRESULT TComponentEngine::Start(const std::wstring& toolbarPath,
                                const std::wstring& preferencesPath)
{
    // A failing step's line as it stands; why, when the step left a reason, on a line of its own
    // after it.
    const auto fail = [](const wchar_t* text, const std::wstring& reason = {}) {
        SendTraceMessage(1, std::wstring(text));
        if (!reason.empty())
            SendTraceMessage(1, reason);
        return E_FAIL;
    };
    actionManager_ = rt::MakeComObject<TKVOActionManager>();
    TakeActionFailureText(); // an earlier failure's reason is not this step's
    if (actionManager_->Initialize(static_cast<IParameterEvaluator*>(this)) != S_OK)
        return fail(L"Unable to initialize KVOActionManager.", TakeActionFailureText());
    TakeActionFailureText();
    if (actionManager_->RegisterDefaultActions(liveContentEngine_.Get(),
                                               static_cast<IComponentEngine*>(this)) != S_OK)
        return fail(L"Unable to register KVO ActionManager default actions.",
                    TakeActionFailureText());

    std::string valuesKey, policyKey, instance;
    if (!instanceName_.empty()) {
        const std::shared_ptr<toolbarlib::TBrandingManager> branding =
            toolbarlib::GetBrandingManager();
        const toolbarlib::TApplicationCoreConfig* core = branding ? branding->Section() : nullptr;
        instance = rt::WideToAnsi(instanceName_);
        valuesKey = InstanceValuesKey(core ? core->BaseToolbarKeyLocation() : "", instance);
        policyKey = InstanceValuesKey(core ? core->BaseToolbarGPOKeyLocation() : "", "");
    }
    valueManager_ = rt::MakeComObject<TValueManager>(valuesKey, instance, policyKey);
    valueManager_->SetValueChangeListener(static_cast<IValueChangeListener*>(this));
    evaluator_ = rt::MakeComObject<TParameterEvaluator>(valueManager_.Get(), actionManager_.Get());
    if (FAILED(actionManager_->RegisterActions(valueManager_.Get())))
        return fail(L"Unable to register value manager actions.");

    toolbarDefinition_ = LoadDefinition(toolbarPath);
    if (!toolbarDefinition_)
        return fail(L"Unable to load Toolbar config.");
    preferencesDefinition_ = LoadDefinition(preferencesPath);
    if (!preferencesDefinition_)
        return fail(L"Unable to load preferences config.");

    globalEvents_ = rt::MakeComObject<TGlobalEventManager>();
    if (FAILED(globalEvents_->Initialize(static_cast<IComponentEngine*>(this),
                                         toolbarDefinition_->GetGlobalEvents().Get())))
        return fail(L"Unable to initialize Global Event Manager");
    if (FAILED(actionManager_->RegisterActions(globalEvents_.Get())))
        return fail(L"Unable to register global event manager actions.");

    valueManager_->SetNotificationsEnabled(false);
    HRESULT loaded = E_FAIL;
    try {
        loaded = LoadValues(toolbarDefinition_.Get());
        if (FAILED(LoadValues(preferencesDefinition_.Get())))
            loaded = E_FAIL;
    } catch (...) {
        loaded = rt::ResultFromCaughtException(E_FAIL);
    }
    valueManager_->SetNotificationsEnabled(true);
    if (FAILED(loaded))
        return fail(L"Unable to load values");

    systemControls_ = rt::MakeComObject<TSystemControlManager>();
    TakeActionFailureText();
    if (FAILED(systemControls_->Initialize(
            static_cast<IComponentEngine*>(this), toolbarDefinition_->GetSystemControls().Get(),
            static_cast<IParameterEvaluator*>(this), liveContentEngine_.Get())))
        return fail(L"Unable to initialize System Control Manager", TakeActionFailureText());

    TakeActionFailureText();
    toolbarControls_ = CreateControls(toolbarDefinition_.Get());
    if (!toolbarControls_)
        return fail(L"Unable to create KVOControls", TakeActionFailureText());
    TakeActionFailureText();
    preferencesControls_ = CreateControls(preferencesDefinition_.Get());
    if (!preferencesControls_)
        return fail(L"Unable to create KVO preferences controls", TakeActionFailureText());
    return S_OK;
}

rt::ComPtr<IKVOConfigDefinition> TComponentEngine::LoadDefinition(const std::wstring& path)
{
    rt::ComPtr<IKVOConfigDefinition> taken;
    try {
        const auto context = rt::MakeComObject<TKVODefinitionConfigContext>();
        rt::ComPtr<IKVOConfigDefinition> definition;
        const HRESULT answer = LoadConfigDefinition(path, context.Get(), definition);
        if (SUCCEEDED(answer) && definition)
            taken = definition;
        for (const std::wstring& message : context->Messages())
            SendTraceMessage(1, message);
    } catch (...) {
        SendTraceMessage(1, UnexpectedExceptionText(GetLastError()));
    }
    return taken;
}

HRESULT TComponentEngine::LoadValues(IKVOConfigDefinition* definition)
{
    const rt::ComPtr<IKVOValuesDefinitions> values = definition->GetValues();
    const int count = values ? values->GetCount() : 0;
    for (int index = 0; index < count; ++index) {
        const rt::ComPtr<IKVOValueDefinition> value = values->GetItem(index);
        if (!value)
            continue;
        const std::wstring name = value->GetName();
        const std::wstring text = value->GetValue();
        const std::wstring defaultText = value->GetDefaultValue();
        if (!text.empty()) {
            if (FAILED(valueManager_->SetValue(name, rt::Variant(text), kBroadcastNone, false)))
                return E_FAIL;
        } else if (!defaultText.empty()) {
            rt::Variant held;
            if (valueManager_->GetValue(name, held) == S_OK)
                continue;
            rt::Variant converted;
            if (ConvertToDataType(rt::Variant(defaultText), value->GetDataType(), converted) !=
                    S_OK ||
                FAILED(valueManager_->SetValue(name, converted, kBroadcastNone, false)))
                return E_FAIL;
        }
    }
    return S_OK;
}

rt::ComPtr<TKVOControls> TComponentEngine::CreateControls(IKVOConfigDefinition* definition)
{
    try {
        const auto list = rt::MakeComObject<TKVOControls>();
        const rt::ComPtr<IKVOControlsDefinitions> controls = definition->GetControls();
        const int count = controls ? controls->GetCount() : 0;
        for (int index = 0; index < count; ++index) {
            const rt::ComPtr<TKVOControl> control = CreateKVOControl(
                controls->GetItem(index).Get(), static_cast<IComponentEngine*>(this),
                liveContentEngine_.Get(), static_cast<IParameterEvaluator*>(this));
            if (!control || FAILED(list->Add(control.Get()))) {
                list->FinalizeAll();
                return nullptr;
            }
        }
        return list;
    } catch (...) {
        // Why, for the start-up's line that reports the failure.
        SetActionFailureText(rt::AnsiToWide(rt::DescribeCurrentException()));
        return nullptr;
    }
}

HRESULT STDMETHODCALLTYPE TComponentEngine::Finalize()
{
    HRESULT result = S_OK;
    const auto step = [&](bool exists, const auto& run, const wchar_t* failure) {
        if (!exists)
            return;
        HRESULT answer = E_FAIL;
        try {
            answer = run();
        } catch (...) {
            answer = rt::ResultFromCaughtException(E_FAIL);
        }
        if (FAILED(answer)) {
            SendTraceMessage(1, std::wstring(failure));
            result = E_FAIL;
        }
    };
    step(
        static_cast<bool>(systemControls_), [&] { return systemControls_->Finalize(); },
        L"Unable to finalize system control manager.");
    step(
        static_cast<bool>(actionManager_), [&] { return actionManager_->Finalize(); },
        L"Unable to finalize action manager.");
    step(
        static_cast<bool>(globalEvents_), [&] { return globalEvents_->Finalize(); },
        L"Unable to finalize global eventmanager.");
    step(
        static_cast<bool>(toolbarControls_), [&] { return toolbarControls_->FinalizeAll(); },
        L"Unable to finalize kvo controls.");
    step(
        static_cast<bool>(preferencesControls_),
        [&] { return preferencesControls_->FinalizeAll(); },
        L"Unable to finalize kvo preferences controls.");
    if (valueManager_)
        valueManager_->SetValueChangeListener(nullptr);
    return result;
}

HRESULT STDMETHODCALLTYPE TComponentEngine::GetControls(IUnknown** controls)
{
    if (controls == nullptr)
        return E_POINTER;
    *controls = nullptr;
    if (!toolbarControls_)
        return S_FALSE;
    *controls = static_cast<IKVOControls*>(rt::ComPtr<TKVOControls>(toolbarControls_).Detach());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TComponentEngine::GetPreferencesControls(IUnknown** controls)
{
    if (controls == nullptr)
        return E_POINTER;
    *controls = nullptr;
    if (!preferencesControls_)
        return S_FALSE;
    *controls = static_cast<IKVOControls*>(rt::ComPtr<TKVOControls>(preferencesControls_).Detach());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TComponentEngine::RegisterActions(IUnknown* provider)
{
    rt::ComPtr<IActions> actions;
    if (!actionManager_ || !rt::Supports(provider, actions))
        return E_FAIL;
    return actionManager_->RegisterActions(actions.Get());
}

HRESULT STDMETHODCALLTYPE TComponentEngine::UnregisterActions(IUnknown* provider)
{
    rt::ComPtr<IActions> actions;
    if (!actionManager_ || !rt::Supports(provider, actions))
        return E_FAIL;
    return actionManager_->UnregisterActions(actions.Get());
}

HRESULT STDMETHODCALLTYPE TComponentEngine::ExecuteAction(BSTR name,
                                                          toolbarcom::IPropertyList* parameters,
                                                          VARIANT* result)
{
    if (result != nullptr)
        VariantClear(result);
    try {
        if (!actionManager_)
            return E_FAIL;
        rt::Variant value;
        const HRESULT answer = actionManager_->ExecuteAction(
            BStrText(name), FromComPropertyList(parameters).Get(), value);
        if (result != nullptr)
            *result = value.Detach();
        return answer;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TComponentEngine::CreatePropertyList(toolbarcom::IPropertyList** list)
{
    if (list == nullptr)
        return E_POINTER;
    *list = nullptr;
    try {
        *list = ToComPropertyList(toolbarlib::NewPropertyList().Get()).Detach();
        return *list != nullptr ? S_OK : E_FAIL;
    } catch (...) {
        SendTraceMessage(1, L"Creating a property list failed: " +
                                rt::AnsiToWide(rt::DescribeCurrentException()));
        return E_FAIL;
    }
}

HRESULT TComponentEngine::RunActionDefinition(IKVOActionDefinition* action, rt::Variant& result)
{
    result.Clear();
    return actionManager_ ? actionManager_->ExecuteActionDefinition(action, result) : E_FAIL;
}

HRESULT TComponentEngine::EvaluateParam(IKVOParamDefinition* param, rt::Variant& value)
{
    value.Clear();
    return evaluator_ ? evaluator_->EvaluateParam(param, value) : E_FAIL;
}

void TComponentEngine::ValueChanged(const std::wstring& name, const rt::Variant&,
                                    const rt::Variant&)
{
    try {
        if (!actionManager_)
            return;
        const auto list = toolbarlib::NewPropertyList();
        AddProperty(list.Get(), L"ValueName", rt::Variant(name));
        rt::Variant ignored;
        TakeActionFailureText(); // an earlier failure's reason is not this one's
        const HRESULT answer = actionManager_->ExecuteAction(L"OnValueChange", list.Get(), ignored);
        if (FAILED(answer)) {
            // The failure's own line as it stands; why, on a line of its own after it.
            SendTraceMessage(0, L"Failed to execute OnValueChange action.");
            SendTraceMessage(1, ActionFailureReason(answer));
        }
    } catch (...) {
        SendTraceMessage(0, L"Failed to execute OnValueChange action.");
        SendTraceMessage(1, rt::AnsiToWide(rt::DescribeCurrentException()));
    }
}

} // namespace toolbarengine
