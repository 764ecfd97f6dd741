#pragma once
// A component engine that only runs actions: no controls, no registrations, nothing to start.
// Tests and benchmarks derive from it and answer ExecuteAction themselves.
#include "config/toolbarcominterfaces.h"
#include "runtime/com/com.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/properties/propertylist.h"

class TActionOnlyComponentEngine : public rt::TInterfacedObject<IComponentEngine> {
public:
    HRESULT STDMETHODCALLTYPE GetControls(IUnknown** controls) override
    {
        *controls = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetPreferencesControls(IUnknown** controls) override
    {
        *controls = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE RegisterActions(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnregisterActions(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialize(BSTR, BSTR, ILiveContentEngine*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Finalize() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreatePropertyList(toolbarcom::IPropertyList** list) override
    {
        *list = toolbarengine::ToComPropertyList(toolbarlib::NewPropertyList().Get()).Detach();
        return S_OK;
    }
};
