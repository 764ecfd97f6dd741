#include "toolbar/engine/actionbase/baseactions.h"

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

rt::ComPtr<toolbarlib::ITypedPropertyList> SetValueParameters(const std::wstring& name,
                                                              const rt::Variant& value,
                                                              bool persist, int broadcastLevel)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), name, value);
    if (persist)
        AddProperty(list.Get(), L"Persist", rt::Variant(L"True"));
    if (broadcastLevel == 1)
        AddProperty(list.Get(), L"BroadcastLevel", rt::Variant(L"Current"));
    else if (broadcastLevel == 2)
        AddProperty(list.Get(), L"BroadcastLevel", rt::Variant(L"All"));
    return list;
}

// ---- TKVOBaseActions ---------------------------------------------------------------------------

TKVOBaseActions::TKVOBaseActions(ILiveContentEngine* liveContentEngine,
                                 IComponentEngine* componentEngine)
    : liveContentEngine_(liveContentEngine), componentEngine_(componentEngine)
{
}

TKVOBaseActions::~TKVOBaseActions() = default;

HRESULT STDMETHODCALLTYPE TKVOBaseActions::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [this](std::wstring& text) { return DoGetActionNames(text); });
}

HRESULT STDMETHODCALLTYPE TKVOBaseActions::ExecuteAction(BSTR name,
                                                         toolbarlib::IPropertyList* parameters,
                                                         VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
        return DoExecuteAction(text, parameters, value);
    });
}

HRESULT STDMETHODCALLTYPE TKVOBaseActions::SupportsAsynchronous(BSTR name)
{
    try {
        return DoSupportsAsynchronous(BStrText(name));
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT STDMETHODCALLTYPE TKVOBaseActions::ReleaseEngines()
{
    try {
        return DoReleaseEngines();
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT TKVOBaseActions::DoSupportsAsynchronous(const std::wstring&)
{
    return S_FALSE;
}

HRESULT TKVOBaseActions::DoReleaseEngines()
{
    liveContentEngine_.Reset();
    componentEngine_.Reset();
    return S_OK;
}

rt::Variant TKVOBaseActions::GetNamedValue(const std::wstring& name)
{
    const rt::ComPtr<toolbarlib::ITypedPropertyList> list = toolbarlib::NewPropertyList();
    AddProperty(list.Get(), L"ValueName", rt::Variant(name));
    rt::Variant value;
    ExecuteEngineAction(componentEngine_.Get(), L"GetValue", list.Get(), value);
    return value;
}

std::wstring TKVOBaseActions::GetValueText(const std::wstring& name)
{
    const rt::Variant value = GetNamedValue(name);
    if (!toolbarlib::VarIsStringValue(value))
        return {};
    try {
        return rt::VarToWideStr(value);
    } catch (...) {
        return {}; // a value without a text reads as no text
    }
}

void TKVOBaseActions::SetValueText(const std::wstring& name, const std::wstring& value,
                                   bool persist, int broadcastLevel)
{
    const rt::ComPtr<toolbarlib::ITypedPropertyList> list =
        SetValueParameters(name, rt::Variant(value), persist, broadcastLevel);
    rt::Variant ignored;
    ExecuteEngineAction(componentEngine_.Get(), L"SetValue", list.Get(), ignored);
}

rt::ComPtr<IStream> VariantStream(const rt::Variant& value)
{
    rt::ComPtr<IStream> stream;
    const rt::TVarType type = rt::VarType(value);
    if (type == VT_UNKNOWN || type == VT_DISPATCH)
        rt::Supports(value.AsUnknown(), stream);
    return stream;
}

// ---- TStringValidationActions ------------------------------------------------------------------

namespace {

enum class TStringValidationAction {
    IsStringEmpty,
    CompareString,
    EvaluateBool,
    CompareDateRange,
    Unknown
};

const TActionTable<TStringValidationAction> kStringValidationActions = {
    {L"IsStringEmpty", TStringValidationAction::IsStringEmpty},
    {L"CompareString", TStringValidationAction::CompareString},
    {L"EvaluateBool", TStringValidationAction::EvaluateBool},
    {L"CompareDateRange", TStringValidationAction::CompareDateRange},
};

} // namespace

HRESULT STDMETHODCALLTYPE TStringValidationActions::GetActionNames(BSTR* names)
{
    return ProvideActionNames(names, [](std::wstring& text) {
        kStringValidationActions.AppendNames(text);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TStringValidationActions::SupportsAsynchronous(BSTR)
{
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE TStringValidationActions::ExecuteAction(
    BSTR name, toolbarlib::IPropertyList* parameters, VARIANT* result)
{
    return ProvideAction(name, result, [&](const std::wstring& text, rt::Variant& value) {
        return Run(text, parameters, value);
    });
}

namespace {

// The property list's typed getters by name, with a nil list counting as an empty one.
HRESULT ReadString(toolbarlib::IPropertyList* list, const wchar_t* name, std::wstring& text)
{
    text.clear();
    if (list == nullptr)
        return S_FALSE;
    rt::TBStr value;
    const HRESULT answer = list->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out());
    if (answer == S_OK)
        text = value.ToWString();
    return answer;
}

HRESULT ReadDate(toolbarlib::IPropertyList* list, const wchar_t* name, DATE& value)
{
    value = 0;
    return list == nullptr ? S_FALSE
                           : list->GetDateTime(rt::TBStr(std::wstring_view(name)).Get(), &value);
}

HRESULT IsStringEmpty(toolbarlib::IPropertyList* list, rt::Variant& result)
{
    LONG count = 0;
    if (list == nullptr || list->GetCount(&count) != S_OK || count < 1)
        return E_FAIL;
    VARIANT raw;
    VariantInit(&raw);
    list->GetValueAt(0, &raw);
    const rt::Variant value = rt::Variant::Attach(raw);
    if (!toolbarlib::VarIsStringValue(value))
        return E_FAIL;
    result = rt::Variant(rt::VarToWideStr(value).empty());
    return S_OK;
}

HRESULT CompareString(toolbarlib::IPropertyList* list, rt::Variant& result)
{
    static const wchar_t* const kNames[] = {L"FirstString", L"SecondString"};
    std::wstring texts[2];
    HRESULT answers[2];
    for (int i = 0; i < 2; ++i)
        answers[i] = ReadString(list, kNames[i], texts[i]);
    if (answers[0] == S_OK && answers[1] == S_OK) {
        result = rt::Variant(rt::WideSameText(texts[0], texts[1]));
        return S_OK;
    }
    for (int i = 0; i < 2; ++i) {
        if (answers[i] == S_OK)
            continue;
        if (answers[i] == toolbarlib::PROPERTY_E_WRONGTYPE)
            SendTraceMessage(0, L"Invalid data type " + std::wstring(kNames[i]) + L" parameter");
        else
            SendTraceMessage(0, L"Parameter " + std::wstring(kNames[i]) +
                                    L" is mandatory for action CompareString");
    }
    return E_FAIL;
}

HRESULT EvaluateBool(toolbarlib::IPropertyList* list, rt::Variant& result)
{
    BOOL value = FALSE;
    const HRESULT answer =
        list == nullptr ? S_FALSE
                        : list->GetBoolean(rt::TBStr(std::wstring_view(L"Value")).Get(), &value);
    if (answer == S_OK) {
        result = rt::Variant(value != FALSE);
        return S_OK;
    }
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE)
        SendTraceMessage(0, L"Parameter ValueName must be Boolean");
    else
        SendTraceMessage(0, L"Parameter ValueName is mandatory for action EvaluateBool");
    return E_FAIL;
}

HRESULT CompareDateRange(toolbarlib::IPropertyList* list, rt::Variant& result)
{
    DATE start = 0, end = 0;
    if (ReadDate(list, L"StartDate", start) != S_OK || ReadDate(list, L"EndDate", end) != S_OK) {
        SendTraceMessage(0, L"Date parameters (StartDate and EndDate) are mandatory for action "
                            L"CompareDateRange");
        return E_FAIL;
    }
    // Operator and CompareRange read as the typed list's Def getters do.
    std::wstring op;
    if (ReadString(list, L"Operator", op) != S_OK)
        op = L"Equal";
    double range = 0;
    if (list->GetFloat(rt::TBStr(std::wstring_view(L"CompareRange")).Get(), &range) != S_OK)
        range = 0;
    const double difference = static_cast<double>(end) - static_cast<double>(start);
    if (rt::WideSameText(op, L"Equal"))
        result = rt::Variant(difference == range);
    else if (rt::WideSameText(op, L"Greater"))
        result = rt::Variant(difference > range);
    else if (rt::WideSameText(op, L"Less"))
        result = rt::Variant(difference < range);
    return S_OK;
}

} // namespace

HRESULT TStringValidationActions::Run(const std::wstring& name,
                                      toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    using Action = TStringValidationAction;
    switch (kStringValidationActions.Find(name, Action::Unknown)) {
    case Action::IsStringEmpty:
        return IsStringEmpty(parameters, result);
    case Action::CompareString:
        return CompareString(parameters, result);
    case Action::EvaluateBool:
        return EvaluateBool(parameters, result);
    case Action::CompareDateRange:
        return CompareDateRange(parameters, result);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown string action name: " + name);
    return E_FAIL;
}

} // namespace toolbarengine
