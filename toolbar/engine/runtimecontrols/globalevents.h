// Global events: the GLOBALEVENT elements of a toolbar definition, each TYPE an action of its
// own. Running the action "OnLoad" runs the actions of every GLOBALEVENT of TYPE "OnLoad" in
// definition order; an "OnValueChange" event runs only for the change of the value its
// "ValueName" PARAM names.
#pragma once

#include "toolbar/engine/actionbase/engineinterfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace toolbarengine {

struct IGlobalEventManager : public IUnknown {
    virtual HRESULT Initialize(IComponentEngine* engine, IKVOGlobalEventsDefinitions* events) = 0;
    // Drops the engine and the events' references; E_FAIL at the first event that fails.
    virtual HRESULT Finalize() = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IGlobalEventManager, "17ADE1A6-4786-43EB-BA2E-A91064D601ED")

namespace toolbarengine {

class TGlobalEvent {
public:
    TGlobalEvent(IComponentEngine* engine, IKVOGlobalEventDefinition* definition);
    virtual ~TGlobalEvent();
    TGlobalEvent(const TGlobalEvent&) = delete;
    TGlobalEvent& operator=(const TGlobalEvent&) = delete;

    std::wstring Type() const;
    // Whether the event runs for these parameters of its action.
    virtual bool Accepts(toolbarlib::IPropertyList* parameters);
    // The event's ACTIONs in order through the engine's runner; E_FAIL (traced) at the first
    // that fails.
    HRESULT Run();
    virtual HRESULT ReleaseReferences();

protected:
    rt::ComPtr<IComponentEngine> engine_;
    rt::ComPtr<IKVOGlobalEventDefinition> definition_;
    rt::ComPtr<IParameterEvaluator> evaluator_;
};

// "OnValueChange": runs when the action's "ValueName" equals (ignoring case) the evaluated text
// of its own "ValueName" PARAM. Without that PARAM it runs for nothing.
class TOnChangeGlobalEvent final : public TGlobalEvent {
public:
    TOnChangeGlobalEvent(IComponentEngine* engine, IKVOGlobalEventDefinition* definition);

    bool Accepts(toolbarlib::IPropertyList* parameters) override;
    HRESULT ReleaseReferences() override;

private:
    rt::ComPtr<IKVOParamDefinition> valueName_;
};

class TGlobalEventManager final : public rt::TInterfacedObject<IActions, IGlobalEventManager> {
public:
    TGlobalEventManager();
    ~TGlobalEventManager() override;

    HRESULT Initialize(IComponentEngine* engine, IKVOGlobalEventsDefinitions* events) override;
    HRESULT Finalize() override;

    HRESULT STDMETHODCALLTYPE GetActionNames(BSTR* names) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarlib::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE SupportsAsynchronous(BSTR name) override;

    bool Initialized() const { return initialized_; }

private:
    bool initialized_ = false;
    rt::ComPtr<IComponentEngine> engine_;
    std::vector<std::unique_ptr<TGlobalEvent>> events_;
};

} // namespace toolbarengine
