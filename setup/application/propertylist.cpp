#include "setup/application/propertylist.h"

#include "foundation/core/exceptions.h"
#include "runtime/core/exceptions.h"
#include "runtime/text/sysutils.h"

#include <new>

namespace setup {

namespace {

std::string NameText(BSTR name)
{
    return rt::WideToAnsi(std::wstring_view(name ? name : L"", name ? SysStringLen(name) : 0));
}

// The value behind any by-reference chain, as a value of its own; false for empty and null
// values, interface values without an object included, which a list never holds.
bool TakeValue(const VARIANT& value, rt::Variant& result)
{
    VARIANT copy;
    VariantInit(&copy);
    if (FAILED(VariantCopyInd(&copy, const_cast<VARIANT*>(&value))))
        return false;
    const bool usable = copy.vt != VT_EMPTY && copy.vt != VT_NULL &&
                        !((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && !copy.punkVal);
    if (usable)
        result = rt::Variant::Attach(copy);
    VariantClear(&copy);
    return usable;
}

// Exceptions never cross the boundary: the list errors the contract names become E_FAIL.
template <typename Work> HRESULT Guarded(Work work)
{
    try {
        return work();
    } catch (const EQPXListDuplicateError&) {
        return E_FAIL;
    } catch (const EQPXListIndexOutOfBounds&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return rt::ResultFromCaughtException(E_UNEXPECTED);
    }
}

HRESULT SetName(BSTR* target, const std::string& name)
{
    const std::wstring wide = rt::AnsiToWide(name);
    *target = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *target ? S_OK : E_OUTOFMEMORY;
}

} // namespace

TPropertyList::TPropertyList()
{
    map_.SetCaseSensitive(false);
}

HRESULT STDMETHODCALLTYPE TPropertyList::Add(BSTR Name, VARIANT Value)
{
    return Guarded([&] {
        rt::Variant value;
        if (!TakeValue(Value, value))
            return E_INVALIDARG;
        map_.AddPair(NameText(Name), value);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::GetValue(BSTR Name, VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    VariantInit(Value);
    return Guarded([&] {
        int32_t index = 0;
        if (!map_.FindName(NameText(Name), index))
            return S_FALSE;
        *Value = map_.GetItem(index)->Value.ToRaw();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::GetCount(LONG* Count)
{
    if (!Count)
        return E_POINTER;
    *Count = map_.Count();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TPropertyList::GetName(LONG Index, BSTR* Name)
{
    if (!Name)
        return E_POINTER;
    *Name = nullptr;
    return Guarded([&] { return SetName(Name, map_.GetItem(Index)->Name); });
}

HRESULT STDMETHODCALLTYPE TPropertyList::GetValueAt(LONG Index, VARIANT* Value)
{
    if (!Value)
        return E_POINTER;
    VariantInit(Value);
    return Guarded([&] {
        *Value = map_.GetItem(Index)->Value.ToRaw();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::Delete(LONG Index)
{
    return Guarded([&] {
        map_.Delete(Index);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::Remove(BSTR Name)
{
    return Guarded([&] {
        int32_t index = 0;
        if (!map_.FindName(NameText(Name), index))
            return E_FAIL;
        map_.Delete(index);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::SetValue(BSTR Name, VARIANT Value)
{
    return Guarded([&] {
        rt::Variant value;
        if (!TakeValue(Value, value))
            return E_INVALIDARG;
        int32_t index = 0;
        if (!map_.FindName(NameText(Name), index))
            return E_FAIL;
        map_.GetItem(index)->Value = std::move(value);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE TPropertyList::Clear()
{
    return Guarded([&] {
        map_.Clear();
        return S_OK;
    });
}

rt::ComPtr<nexoracom::IPropertyList> NewPropertyList()
{
    return rt::ComPtr<nexoracom::IPropertyList>(rt::MakeComObject<TPropertyList>());
}

} // namespace setup
