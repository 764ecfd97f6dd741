// The component engine: one per toolbar instance (a browser window, or an engine the installer
// drives). Initialize builds everything from the toolbar and preferences definitions - the
// engine action manager with the built-in providers, the value manager, the global events, the
// values, the system controls and the runtime controls - and Finalize takes it down again in a
// fixed order. The engine, its action manager and the providers refer to each other until
// Finalize: every owner calls Finalize before releasing an engine.
//
// An engine belongs to the thread that made it, which must dispatch messages: the action
// manager's and the value manager's windows live there.
#pragma once

#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/engine/runtimecontrols/globalevents.h"
#include "toolbar/engine/actionroad/kvoactionmanager.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/engine/actionroad/parameterevaluator.h"
#include "toolbar/engine/system/systemcontrols.h"
#include "toolbar/engine/namedvalues/valuemanager.h"

#include <functional>
#include <string>
#include <vector>

namespace toolbarengine {

class TComponentEngine final
    : public rt::TInterfacedObject<IComponentEngine, IKVOActionRunner, IParameterEvaluator,
                                   IValueChangeListener> {
public:
    // instanceName: empty for an engine whose values use the value manager's own defaults.
    explicit TComponentEngine(std::wstring instanceName);
    ~TComponentEngine() override;

    // IComponentEngine
    HRESULT STDMETHODCALLTYPE GetControls(IUnknown** controls) override;
    HRESULT STDMETHODCALLTYPE GetPreferencesControls(IUnknown** controls) override;
    HRESULT STDMETHODCALLTYPE RegisterActions(IUnknown* provider) override;
    HRESULT STDMETHODCALLTYPE UnregisterActions(IUnknown* provider) override;
    HRESULT STDMETHODCALLTYPE ExecuteAction(BSTR name, toolbarcom::IPropertyList* parameters,
                                            VARIANT* result) override;
    HRESULT STDMETHODCALLTYPE Initialize(BSTR toolbarDefinitionPath, BSTR preferencesDefinitionPath,
                                         ILiveContentEngine* liveContentEngine) override;
    HRESULT STDMETHODCALLTYPE Finalize() override;
    HRESULT STDMETHODCALLTYPE CreatePropertyList(toolbarcom::IPropertyList** list) override;

    // IKVOActionRunner, IParameterEvaluator, IValueChangeListener
    HRESULT RunActionDefinition(IKVOActionDefinition* action, rt::Variant& result) override;
    HRESULT EvaluateParam(IKVOParamDefinition* param, rt::Variant& value) override;
    void ValueChanged(const std::wstring& name, const rt::Variant& oldValue,
                      const rt::Variant& newValue) override;

    // What start-up made (nil before its step).
    TKVOActionManager* ActionManager() const { return actionManager_.Get(); }
    TValueManager* ValueManager() const { return valueManager_.Get(); }
    TGlobalEventManager* GlobalEvents() const { return globalEvents_.Get(); }
    TSystemControlManager* SystemControls() const { return systemControls_.Get(); }
    IKVOConfigDefinition* ToolbarDefinition() const { return toolbarDefinition_.Get(); }
    IKVOConfigDefinition* PreferencesDefinition() const { return preferencesDefinition_.Get(); }

    // Engines made and not yet freed in this process.
    static long LiveCount();

private:
    HRESULT Start(const std::wstring& toolbarPath, const std::wstring& preferencesPath);
    // The definition in the file, every message of its loading traced; nil when it did not load.
    rt::ComPtr<IKVOConfigDefinition> LoadDefinition(const std::wstring& path);
    HRESULT LoadValues(IKVOConfigDefinition* definition);
    rt::ComPtr<TKVOControls> CreateControls(IKVOConfigDefinition* definition);

    std::wstring instanceName_;
    rt::ComPtr<ILiveContentEngine> liveContentEngine_;
    rt::ComPtr<TKVOActionManager> actionManager_;
    rt::ComPtr<TValueManager> valueManager_;
    rt::ComPtr<TGlobalEventManager> globalEvents_;
    rt::ComPtr<TSystemControlManager> systemControls_;
    rt::ComPtr<IKVOConfigDefinition> toolbarDefinition_;
    rt::ComPtr<IKVOConfigDefinition> preferencesDefinition_;
    rt::ComPtr<TKVOControls> toolbarControls_;
    rt::ComPtr<TKVOControls> preferencesControls_;
    rt::ComPtr<TParameterEvaluator> evaluator_;
};

// The control type table: a CONTROL's TYPE (first row equal ignoring case) names the class of
// its control object, which the toolbar's form creates for each runtime control with the
// live-content engine. Rows whose classes come with later work create nothing until then. A
// factory raises when its kind cannot be made from the control's PARAMs.
using TControlObjectFactory = std::function<rt::ComPtr<IUnknown>(
    ILiveContentEngine* liveContentEngine, IKVOControlInternal* control)>;
struct TControlPluginInfo {
    const wchar_t* Type;
    const wchar_t* ClassName;
    TControlObjectFactory Create;
};
using TControlPluginInfoArray = std::vector<TControlPluginInfo>;
const TControlPluginInfoArray& ControlPluginTable();
// Fills the row of the class with its factory (the toolbar's form fills the rows whose classes
// live above the engine, once, before it creates controls); false for a class not in the table.
bool SetControlPluginFactory(const std::wstring& className, TControlObjectFactory create);
// The row of the TYPE, or nil: a TYPE outside the table gets no control object.
const TControlPluginInfo* FindControlPlugin(const std::wstring& type);

// The engine's toolbar or preferences controls as the library's list; false before they exist.
bool GetEngineControls(IComponentEngine* engine, bool preferences, rt::ComPtr<IKVOControls>& list);

// "<base>\<instance>\config\values" ("<base>\config\values" for an empty instance), a "\"
// added after a part that lacks one.
std::string InstanceValuesKey(const std::string& base, const std::string& instanceName);

} // namespace toolbarengine
