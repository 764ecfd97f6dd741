// The escaping actions: a text turned into the forms that definitions need to build URLs.
#pragma once

#include "toolbar/engine/actionbase/actions.h"

#include <string>

namespace toolbarengine {

// "SafeURL", "UTF8", "SafeURLDoubleEncoded", "SafeURLTripleEncoded", "UTF8SafeURL",
// "UTF8SafeUrlDoubleEncoded", "UTF8SafeUrlTripleEncoded". Each takes the first parameter of the
// list, whatever its name, as its input.
class TStringEscapingActions final : public rt::TInterfacedObject<IActions> {
public:
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

private:
    HRESULT Run(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                rt::Variant& result);
};

} // namespace toolbarengine
