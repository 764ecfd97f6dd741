#include "toolbar/lib/browser/dispatchcalls.h"

#include "runtime/core/exceptions.h"

namespace toolbarlib {

rt::Variant DispatchInvoke(IDispatch* object, std::wstring_view name, WORD flags,
                           const std::vector<rt::Variant>& args)
{
    const std::string operation = rt::TBStr(name).ToString();
    if (!object)
        rt::OleCheck(E_POINTER, operation);
    std::wstring text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    rt::OleCheck(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), operation);

    // Invoke takes the arguments last first.
    std::vector<VARIANT> raw;
    raw.reserve(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        raw.push_back(it->ToRaw());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{raw.empty() ? nullptr : raw.data(), nullptr, static_cast<UINT>(raw.size()),
                      0};
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO error{};
    UINT badArgument = 0;
    const HRESULT answer = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                          &result, &error, &badArgument);
    for (VARIANT& value : raw)
        VariantClear(&value);
    SysFreeString(error.bstrSource);
    SysFreeString(error.bstrDescription);
    SysFreeString(error.bstrHelpFile);
    if (FAILED(answer)) {
        VariantClear(&result);
        rt::OleCheck(answer, operation);
    }
    return rt::Variant::Attach(result);
}

void DispatchPut(IDispatch* object, std::wstring_view name, const rt::Variant& value)
{
    DispatchInvoke(object, name, DISPATCH_PROPERTYPUT, {value});
}

rt::ComPtr<IDispatch> DispatchGetObject(IDispatch* object, std::wstring_view name)
{
    const rt::Variant value = DispatchGet(object, name);
    const rt::TVarType type = value.VType();
    if (type == rt::varEmpty || type == rt::varNull)
        return nullptr;
    if (type == rt::varUnknown) {
        rt::ComPtr<IDispatch> dispatch;
        rt::Supports(value.AsUnknown(), dispatch);
        return dispatch;
    }
    return rt::ComPtr<IDispatch>(value.AsDispatch());
}

std::string DispatchGetText(IDispatch* object, std::wstring_view name)
{
    const rt::Variant value = DispatchGet(object, name);
    if (value.VType() == rt::varEmpty || value.VType() == rt::varNull)
        return {};
    return rt::VarToStr(value);
}

bool DispatchValueIsSet(const rt::Variant& value)
{
    switch (value.VType()) {
    case rt::varEmpty:
    case rt::varNull:
        return false;
    case rt::varDispatch:
    case rt::varUnknown:
        return value.AsUnknown() != nullptr;
    case rt::varOleStr:
    case rt::varString:
        return !rt::VarToStr(value).empty();
    default:
        return true;
    }
}

} // namespace toolbarlib
