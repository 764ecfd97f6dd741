#include "toolbar/engine/actionbase/engineinterfaces.h"

namespace toolbarengine {

namespace {

constexpr bool SameGuid(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}

static_assert(SameGuid(__uuidof(toolbarcom::IPropertyList), __uuidof(toolbarlib::IPropertyList)),
              "the two views of the property list must share one identifier");

} // namespace

rt::ComPtr<toolbarcom::IPropertyList> ToComPropertyList(toolbarlib::IPropertyList* list)
{
    rt::ComPtr<toolbarcom::IPropertyList> view;
    if (list != nullptr)
        list->QueryInterface(__uuidof(toolbarcom::IPropertyList),
                             reinterpret_cast<void**>(view.GetAddressOf()));
    return view;
}

rt::ComPtr<toolbarlib::IPropertyList> FromComPropertyList(toolbarcom::IPropertyList* list)
{
    rt::ComPtr<toolbarlib::IPropertyList> view;
    if (list != nullptr)
        list->QueryInterface(__uuidof(toolbarlib::IPropertyList),
                             reinterpret_cast<void**>(view.GetAddressOf()));
    return view;
}

HRESULT ExecuteEngineAction(IComponentEngine* engine, const std::wstring& name,
                            toolbarlib::IPropertyList* parameters, rt::Variant& result)
{
    result.Clear();
    if (engine == nullptr)
        return E_FAIL;
    try {
        const rt::ComPtr<toolbarcom::IPropertyList> view = ToComPropertyList(parameters);
        rt::TBStr spelled(name);
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer = engine->ExecuteAction(spelled.Get(), view.Get(), &raw);
        result = rt::Variant::Attach(raw);
        return answer;
    } catch (...) {
        result.Clear();
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

HRESULT AddProperty(toolbarlib::IPropertyList* list, const std::wstring& name,
                    const rt::Variant& value)
{
    if (list == nullptr)
        return E_POINTER;
    try {
        VARIANT raw = value.ToRaw();
        const HRESULT answer = list->Add(rt::TBStr(name).Get(), raw);
        VariantClear(&raw);
        return answer;
    } catch (...) {
        return rt::ResultFromCaughtException(E_FAIL);
    }
}

bool IsIntegerVarType(rt::TVarType type)
{
    switch (type) {
    case rt::varSmallint:
    case rt::varInteger:
    case rt::varShortInt:
    case rt::varByte:
    case rt::varWord:
    case rt::varLongWord:
    case rt::varInt64:
        return true;
    default:
        return false;
    }
}

bool IsTextVarType(rt::TVarType type)
{
    return type == rt::varOleStr || type == rt::varString;
}

} // namespace toolbarengine
