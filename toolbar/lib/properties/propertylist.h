// The property list: the bag of named Variant values that crosses every border inside the
// toolbar (action parameters, value lookups, control event arguments). Names are matched
// ignoring the case of ASCII letters and kept sorted; they cross the interface as wide text and
// are kept in the system code page. Not thread-safe.
#pragma once

#include "runtime/com/com.h"
#include "foundation/lists/stringvariantmap.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace toolbarlib {

// The value exists but does not convert to the type asked for.
inline constexpr HRESULT PROPERTY_E_WRONGTYPE = static_cast<HRESULT>(0x80040001);

// Read access, the form every action receives. Getters clear their output first and leave it
// cleared unless they answer S_OK; an absent name is S_FALSE.
struct IPropertyList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Add(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValue(BSTR name, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoolean(BSTR name, BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInteger(BSTR name, LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(BSTR name, BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDateTime(BSTR name, DATE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFloat(BSTR name, double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(LONG index, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetValueAt(LONG index, VARIANT* value) = 0;
};

// Read access with defaults: the typed value, or the default when the getter is not S_OK.
struct ITypedPropertyList : public IPropertyList {
    virtual BOOL STDMETHODCALLTYPE GetBooleanDef(BSTR name, BOOL defaultValue) = 0;
    virtual LONG STDMETHODCALLTYPE GetIntegerDef(BSTR name, LONG defaultValue) = 0;
    // The caller frees the result.
    virtual BSTR STDMETHODCALLTYPE GetStringDef(BSTR name, BSTR defaultValue) = 0;
    virtual DATE STDMETHODCALLTYPE GetDateTimeDef(BSTR name, DATE defaultValue) = 0;
    virtual double STDMETHODCALLTYPE GetFloatDef(BSTR name, double defaultValue) = 0;
};

// Changes, used inside the library only.
struct IEditablePropertyList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Delete(LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove(BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

} // namespace toolbarlib

RT_DECLARE_UUID(toolbarlib::IPropertyList, "BE56C79A-FFA2-4668-834A-9EB085A1AEEE")
RT_DECLARE_UUID(toolbarlib::ITypedPropertyList, "A3A58197-0908-4CCB-BCE1-282685F04588")
RT_DECLARE_UUID(toolbarlib::IEditablePropertyList, "E3FCBC21-3181-4521-8B33-03E2BA3701D1")

namespace toolbarlib {

class TPropertyList final
    : public rt::TInterfacedObject<rt::ComChain<ITypedPropertyList, IPropertyList>,
                                   IEditablePropertyList> {
public:
    TPropertyList();

    HRESULT STDMETHODCALLTYPE Add(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE GetValue(BSTR name, VARIANT* value) override;
    HRESULT STDMETHODCALLTYPE GetBoolean(BSTR name, BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetInteger(BSTR name, LONG* value) override;
    HRESULT STDMETHODCALLTYPE GetString(BSTR name, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE GetDateTime(BSTR name, DATE* value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(BSTR name, double* value) override;
    HRESULT STDMETHODCALLTYPE GetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetName(LONG index, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE GetValueAt(LONG index, VARIANT* value) override;

    BOOL STDMETHODCALLTYPE GetBooleanDef(BSTR name, BOOL defaultValue) override;
    LONG STDMETHODCALLTYPE GetIntegerDef(BSTR name, LONG defaultValue) override;
    BSTR STDMETHODCALLTYPE GetStringDef(BSTR name, BSTR defaultValue) override;
    DATE STDMETHODCALLTYPE GetDateTimeDef(BSTR name, DATE defaultValue) override;
    double STDMETHODCALLTYPE GetFloatDef(BSTR name, double defaultValue) override;

    HRESULT STDMETHODCALLTYPE Delete(LONG index) override;
    HRESULT STDMETHODCALLTYPE Remove(BSTR name) override;
    HRESULT STDMETHODCALLTYPE SetValue(BSTR name, VARIANT value) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

private:
    // The stored value of name, or nil.
    rt::Variant* Lookup(BSTR name);
    // Moves the pending pairs into the sorted map, before anything that goes by index.
    void Flush();

    TQPXStringVariantMap map_;
    // Pairs added since the map was last asked by index, in the order added, and their names
    // with ASCII letters folded (the map's comparison). A sorted map pays a shift of the records
    // for every name that does not arrive in order; the pending pairs go in with one sort.
    std::vector<TStringVariantPair> pending_;
    std::unordered_map<std::string, size_t> pendingIndex_;
};

// A new empty list, its first reference handed to the caller.
rt::ComPtr<ITypedPropertyList> NewPropertyList();

} // namespace toolbarlib
