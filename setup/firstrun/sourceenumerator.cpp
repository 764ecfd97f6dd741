#include "setup/firstrun/sourceenumerator.h"

#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "setup/application/propertylist.h"

namespace setup {

rt::ComPtr<TDocumentSourceEnumeratorCallback>
TDocumentSourceEnumeratorCallback::Create(const TDocumentSource& Source, const std::wstring& Path)
{
    rt::ComPtr<TDocumentSourceEnumeratorCallback> callback =
        rt::MakeComObject<TDocumentSourceEnumeratorCallback>();
    if (IDocumentSource* source = Source.Intf())
        source->EnumerateChildren(rt::TBStr(Path).Get(), callback.Get(), VARIANT_TRUE);
    return callback;
}

std::string TDocumentSourceEnumeratorCallback::GetName(int32_t Index) const
{
    return items_.at(static_cast<size_t>(Index)).Name;
}

const std::wstring& TDocumentSourceEnumeratorCallback::GetWideName(int32_t Index) const
{
    return items_.at(static_cast<size_t>(Index)).WideName;
}

rt::ComPtr<nexoracom::IPropertyList>
TDocumentSourceEnumeratorCallback::GetProperties(int32_t Index) const
{
    rt::ComPtr<nexoracom::IPropertyList> list;
    if (const rt::ComPtr<IUnknown>& item = items_.at(static_cast<size_t>(Index)).Item)
        rt::Supports(item.Get(), list);
    return list;
}

bool TDocumentSourceEnumeratorCallback::GetValue(int32_t Index, const std::wstring& Name,
                                                 VARIANT& Value) const
{
    const rt::ComPtr<nexoracom::IPropertyList> list = GetProperties(Index);
    return list && list->GetValue(rt::TBStr(Name).Get(), &Value) == S_OK;
}

std::string TDocumentSourceEnumeratorCallback::GetDisplayName(int32_t Index) const
{
    VARIANT value;
    VariantInit(&value);
    if (GetValue(Index, L"displayname", value)) {
        const rt::Variant text = rt::Variant::Attach(value);
        try {
            return rt::VarToStr(text);
        } catch (const std::exception&) {
            // A value that is no text leaves the name to stand for the child.
        }
    }
    VariantClear(&value);
    return GetName(Index);
}

int32_t TDocumentSourceEnumeratorCallback::GetIntegerProperty(int32_t Index,
                                                              const std::wstring& Name,
                                                              int32_t Default) const
{
    VARIANT value;
    VariantInit(&value);
    if (!GetValue(Index, Name, value))
        return Default;
    const rt::Variant number = rt::Variant::Attach(value);
    try {
        return number.AsInteger();
    } catch (const std::exception&) {
        return Default;
    }
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::IsCancelled(VARIANT_BOOL* Cancelled)
{
    if (Cancelled)
        *Cancelled = VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::EnumerationStarted()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::ContentWanted(VARIANT_BOOL* Wanted)
{
    if (Wanted)
        *Wanted = VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::DetailLevel(LONG* Level)
{
    if (Level)
        *Level = 2;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::AddItem(BSTR Name, IUnknown* Item)
{
    std::wstring name = Name ? std::wstring(Name, SysStringLen(Name)) : std::wstring();
    std::string ansiName = rt::WideToAnsi(name);
    items_.push_back({std::move(ansiName), std::move(name), rt::ComPtr<IUnknown>(Item)});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::ReportError(BSTR, HRESULT, BSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TDocumentSourceEnumeratorCallback::ReportProgress(BSTR, LONG, LONG, LONG,
                                                                            BSTR)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
TDocumentSourceEnumeratorCallback::CreatePropertyList(nexoracom::IPropertyList** List)
{
    if (!List)
        return E_POINTER;
    *List = NewPropertyList().Detach();
    return S_OK;
}

} // namespace setup
