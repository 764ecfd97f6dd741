// The HTTP request control.
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/controls/httprequestcontrol.h"

#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

namespace toolbarengine {

namespace {

// The parameter's text; false when it is absent or does not read as text.
bool ParameterText(toolbarlib::IPropertyList* parameters, const wchar_t* name, std::wstring& text)
{
    rt::TBStr value;
    if (parameters == nullptr ||
        parameters->GetString(rt::TBStr(std::wstring_view(name)).Get(), value.Out()) != S_OK)
        return false;
    text = value.ToWString();
    return true;
}

} // namespace

void THTTPRequestControl::DoExecute(toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    TBaseNonVisualObject::DoExecute(parameters, result);
    std::wstring url;
    if (!ParameterText(parameters, L"Url", url))
        url = Control()->GetParamStringDef(L"Url", L"");
    if (url.empty())
        return;
    // Before the control has a browser, requests have no window for credential prompts.
    HWND window = nullptr;
    if (SHANDLE_PTR handle = 0; WebBrowser() != nullptr && WebBrowser()->get_HWND(&handle) == S_OK)
        window = reinterpret_cast<HWND>(handle);
    // The request it replaces could never be read again: it goes at once, without its answer.
    if (requestId_ != 0) {
        RequestManager().RemoveRequest(requestId_);
        requestId_ = 0;
    }
    requesting_ = false;
    const int32_t id =
        RequestManager().AddRequest(rt::WideToAnsi(url), window,
                                    [this](int32_t requestId, int32_t) { RequestDone(requestId); });
    requesting_ = true;
    requestId_ = id;
    RequestManager().ExecuteRequest(id);
}

void THTTPRequestControl::RequestDone(int32_t requestId)
{
    if (requestId != requestId_)
        return;
    requesting_ = false;
    FireTracedEvent(L"OnDone", "Failed to execute HttpRequest OnDone event.");
}

namespace {

enum class THTTPRequestAction { IsRequesting, ClearData, GetData, GetStatusCode, Unknown };

const TActionTable<THTTPRequestAction> kHTTPRequestActions = {
    {L"IsRequesting", THTTPRequestAction::IsRequesting},
    {L"ClearData", THTTPRequestAction::ClearData},
    {L"GetData", THTTPRequestAction::GetData},
    {L"GetStatusCode", THTTPRequestAction::GetStatusCode},
};

} // namespace

HRESULT THTTPRequestControl::GetControlActionNames(std::wstring& names)
{
    TBaseNonVisualObject::GetControlActionNames(names);
    kHTTPRequestActions.AppendNames(names);
    return S_OK;
}

HRESULT THTTPRequestControl::ExecuteControlAction(const std::wstring& name,
                                                  toolbarlib::IPropertyList* parameters,
                                                  rt::Variant& result)
{
    using Action = THTTPRequestAction;
    switch (kHTTPRequestActions.Find(name, Action::Unknown)) {
    case Action::IsRequesting:
        result = rt::Variant(requesting_);
        break;
    case Action::ClearData: {
        if (HasAnswer()) {
            RequestManager().RemoveRequest(requestId_);
            requestId_ = 0;
        }
        break;
    }
    case Action::GetData:
        GetData(parameters, result);
        break;
    case Action::GetStatusCode: {
        if (HasAnswer())
            result = rt::Variant(static_cast<int>(RequestManager().GetStatusCode(requestId_)));
        break;
    }
    case Action::Unknown:
        return TBaseNonVisualObject::ExecuteControlAction(name, parameters, result);
    }
    return S_OK;
}

void THTTPRequestControl::GetData(toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (!rt::Supports(parameters, typed) || !HasAnswer())
        return;
    auto data = std::make_unique<rt::TMemoryStream>();
    RequestManager().GetResponse(requestId_, *data);
    data->SetPosition(0);
    const rt::ComPtr<IStream> stream(new rt::TStreamAdapter(data.release(), rt::soOwned));
    result = rt::Variant(static_cast<IUnknown*>(stream.Get()));
    rt::TBStr valueName;
    valueName.Attach(typed->GetStringDef(rt::TBStr(std::wstring_view(L"ValueName")).Get(),
                                         rt::TBStr(std::wstring_view(L"")).Get()));
    if (!valueName.ToWString().empty())
        Control()->SetValue(
            valueName.ToWString(), result,
            typed->GetBooleanDef(rt::TBStr(std::wstring_view(L"Persist")).Get(), FALSE) != FALSE,
            0);
}

} // namespace toolbarengine
