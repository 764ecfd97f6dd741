// The property list that the setup hands to the desktop-search application: a reference-counted
// bag of named values (names compared ignoring ASCII case, kept in sorted order) that lives as long
// as the last reference on either side of the COM boundary. The application asks for an empty one
// per document-source child and fills it; the setup reads it back through the same interface.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"
#include "foundation/lists/stringvariantmap.h"

namespace setup {

// The methods follow the application's contract: empty and null values are refused
// (E_INVALIDARG), a second equal name or a missing name or index is E_FAIL and leaves the list as
// it was, an absent name in GetValue is S_FALSE with an empty value. Names cross the boundary as
// wide text and are kept in the system code page; values go in and out as copies, 8-bit strings
// out as BSTR. A nil out pointer is E_POINTER. Not thread-safe.
class TPropertyList final
    : public rt::TInterfacedObject<
          rt::ComChain<nexoracom::IPropertyListEditor, nexoracom::IPropertyList>> {
public:
    TPropertyList();

    HRESULT STDMETHODCALLTYPE Add(BSTR Name, VARIANT Value) override;
    HRESULT STDMETHODCALLTYPE GetValue(BSTR Name, VARIANT* Value) override;
    HRESULT STDMETHODCALLTYPE GetCount(LONG* Count) override;
    HRESULT STDMETHODCALLTYPE GetName(LONG Index, BSTR* Name) override;
    HRESULT STDMETHODCALLTYPE GetValueAt(LONG Index, VARIANT* Value) override;

    HRESULT STDMETHODCALLTYPE Delete(LONG Index) override;
    HRESULT STDMETHODCALLTYPE Remove(BSTR Name) override;
    HRESULT STDMETHODCALLTYPE SetValue(BSTR Name, VARIANT Value) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

private:
    TQPXStringVariantMap map_;
};

// A new empty list, its first reference handed to the caller.
rt::ComPtr<nexoracom::IPropertyList> NewPropertyList();

} // namespace setup
