// The base of the engine's action providers, and the string validation actions that
// definitions use mostly as CONDITIONs.
#pragma once

#include "toolbar/engine/actionbase/engineinterfaces.h"

#include <string>

namespace toolbarengine {

// A provider that keeps the live-content engine and the component engine for its descendants
// until the engine action manager calls ReleaseEngines (or the provider goes). Descendants list
// and run their actions through the three virtual operations; the IActions methods forward to
// them and let no exception out.
class TKVOBaseActions : public rt::TInterfacedObject<IActions, IKVOEngineLinkedActions> {
public:
    // IActions
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) final;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) final;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) final;
    // IKVOEngineLinkedActions
    HRESULT STDMETHODCALLTYPE ReleaseEngines() final;

protected:
    TKVOBaseActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine);
    ~TKVOBaseActions() override;

    // names: the text so far (in and out), each name to be added after a ",".
    virtual HRESULT DoGetActionNames(std::wstring& names) = 0;
    virtual HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                    rt::Variant& result) = 0;
    virtual HRESULT DoSupportsAsynchronous(const std::wstring& name);
    virtual HRESULT DoReleaseEngines();

    // The named value as the engine's "GetValue" answers it.
    rt::Variant GetNamedValue(const std::wstring& name);
    // The named value as text through the engine's "GetValue"; empty when it is not a text.
    std::wstring GetValueText(const std::wstring& name);
    // Sets the named value to the text through the engine's "SetValue"; the answer is not looked
    // at.
    void SetValueText(const std::wstring& name, const std::wstring& value, bool persist,
                      int broadcastLevel);

    ILiveContentEngine* LiveContentEngine() const { return liveContentEngine_.Get(); }
    IComponentEngine* ComponentEngine() const { return componentEngine_.Get(); }

private:
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<IComponentEngine> componentEngine_;
};

// "IsStringEmpty", "CompareString", "EvaluateBool", "CompareDateRange".
class TStringValidationActions final : public rt::TInterfacedObject<IActions> {
public:
    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

private:
    HRESULT Run(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                rt::Variant& result);
};

// The stream that an interface value offers (a named value holding a document); nil for any
// other value.
rt::ComPtr<IStream> VariantStream(const rt::Variant& value);

// The property list for "SetValue": {name = value}, "Persist" = "True" when persist, and
// "BroadcastLevel" = "Current" for level 1 or "All" for level 2.
rt::ComPtr<toolbarlib::ITypedPropertyList> SetValueParameters(const std::wstring& name,
                                                              const rt::Variant& value,
                                                              bool persist, int broadcastLevel);

} // namespace toolbarengine
