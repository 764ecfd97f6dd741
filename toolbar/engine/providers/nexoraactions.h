// Searches handed to the desktop-search application, and its category menu. The application's
// objects come from the class ids that the definitions name; an object is made only when a
// server file is registered for its class and is there.
#pragma once

#include "toolbar/engine/actionbase/actions.h"

#include <string>

namespace toolbarengine {

// "SearchWithNexora1x", "SearchWithNexora2x", "GetNexoraCategoryMenu". Every action may run on
// an asynchronous action thread; the category-menu requests of all threads take turns.
class TNexoraActions final : public rt::TInterfacedObject<IActions, IAgileObject> {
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
