// What the toolbar form's source files share (toolbarform.cpp and the start-up, layout and
// browser-action parts beside it); nothing outside the form includes it.
#pragma once

#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/host/toolbarform.h"

#include <chrono>

// The form's IActions: the engine keeps it registered while the toolbar runs; the form cuts the
// link before it goes. Its names and their dispatch are the browser actions' table
// (toolbarformbrowseractions.cpp).
class TToolbarFormActions final : public rt::TInterfacedObject<toolbarengine::IActions> {
public:
    explicit TToolbarFormActions(TWebBrowserToolbarForm* form) : form_(form) {}
    void Detach() { form_ = nullptr; }

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR) override { return S_FALSE; }

private:
    TWebBrowserToolbarForm* form_;
};

// Raises the update counter for a scope; lowering it may lay the controls out.
class TWebBrowserToolbarForm::TUpdateGuard {
public:
    explicit TUpdateGuard(TWebBrowserToolbarForm& form) : form_(form) { form_.BeginUpdate(); }
    ~TUpdateGuard() { form_.EndUpdate(); }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    TWebBrowserToolbarForm& form_;
};

// The milliseconds since start, for the start-up times.
inline double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
