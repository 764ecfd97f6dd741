#include "toolbar/lib/browser/dispatchargs.h"

namespace toolbarlib {

std::vector<rt::Variant> DispParamsToArray(const DISPPARAMS& params)
{
    std::vector<rt::Variant> values;
    if (params.rgvarg == nullptr)
        return values;
    values.reserve(params.cArgs);
    for (UINT i = params.cArgs; i-- > 0;) {
        VARIANT copy;
        VariantInit(&copy);
        if (FAILED(VariantCopyInd(&copy, &params.rgvarg[i])))
            VariantClear(&copy);
        values.push_back(rt::Variant::Attach(copy));
    }
    return values;
}

namespace {

// Stores value, converted to type, where the reference points.
void StoreByRef(VARIANT& arg, const rt::Variant& value)
{
    const VARTYPE type = static_cast<VARTYPE>(arg.vt & ~VT_BYREF);
    if (arg.byref == nullptr || (type & (VT_ARRAY | VT_VECTOR)) != 0)
        return;
    VARIANT raw = value.ToRaw();
    if (type == VT_VARIANT) {
        VariantCopy(arg.pvarVal, &raw);
        VariantClear(&raw);
        return;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &raw, 0, type);
    VariantClear(&raw);
    if (FAILED(hr))
        return;
    switch (type) {
    case VT_I2:
        *arg.piVal = converted.iVal;
        break;
    case VT_I4:
        *arg.plVal = converted.lVal;
        break;
    case VT_R4:
        *arg.pfltVal = converted.fltVal;
        break;
    case VT_R8:
        *arg.pdblVal = converted.dblVal;
        break;
    case VT_CY:
        *arg.pcyVal = converted.cyVal;
        break;
    case VT_DATE:
        *arg.pdate = converted.date;
        break;
    case VT_ERROR:
        *arg.pscode = converted.scode;
        break;
    case VT_BOOL:
        *arg.pboolVal = converted.boolVal;
        break;
    case VT_I1:
        *arg.pcVal = converted.cVal;
        break;
    case VT_UI1:
        *arg.pbVal = converted.bVal;
        break;
    case VT_UI2:
        *arg.puiVal = converted.uiVal;
        break;
    case VT_UI4:
        *arg.pulVal = converted.ulVal;
        break;
    case VT_I8:
        *arg.pllVal = converted.llVal;
        break;
    case VT_UI8:
        *arg.pullVal = converted.ullVal;
        break;
    case VT_INT:
        *arg.pintVal = converted.intVal;
        break;
    case VT_UINT:
        *arg.puintVal = converted.uintVal;
        break;
    case VT_DECIMAL:
        *arg.pdecVal = converted.decVal;
        break;
    case VT_BSTR:
        SysFreeString(*arg.pbstrVal);
        *arg.pbstrVal = converted.bstrVal;
        converted.vt = VT_EMPTY; // ownership moved to the caller's storage
        break;
    case VT_DISPATCH:
        if (*arg.ppdispVal != nullptr)
            (*arg.ppdispVal)->Release();
        *arg.ppdispVal = converted.pdispVal;
        converted.vt = VT_EMPTY;
        break;
    case VT_UNKNOWN:
        if (*arg.ppunkVal != nullptr)
            (*arg.ppunkVal)->Release();
        *arg.ppunkVal = converted.punkVal;
        converted.vt = VT_EMPTY;
        break;
    default:
        break;
    }
    VariantClear(&converted);
}

} // namespace

void WriteBackByRefArgs(DISPPARAMS& params, const std::vector<rt::Variant>& values)
{
    if (params.rgvarg == nullptr)
        return;
    for (UINT position = 0; position < params.cArgs && position < values.size(); ++position) {
        VARIANT& arg = params.rgvarg[params.cArgs - 1 - position];
        if (arg.vt & VT_BYREF)
            StoreByRef(arg, values[position]);
    }
}

} // namespace toolbarlib
