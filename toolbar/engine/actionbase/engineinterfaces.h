// What the engine's parts ask of the component engine and of each other: the runner of ACTION
// definitions, the parameter evaluator, the engine action manager, and the providers whose
// engine references the action manager drops at shutdown. IComponentEngine itself crosses the
// module border and is declared with the installer's side (config/toolbarcominterfaces.h).
//
// Used inside the library only: plain C++ interfaces that keep their identifiers and operation
// order. No method lets an exception out.
#pragma once

#include "config/toolbarcominterfaces.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/com/com.h"
#include "runtime/variants/variant.h"
#include "toolbar/engine/actionbase/actions.h"
#include "toolbar/engine/definitions/definitions.h"
#include "toolbar/lib/properties/propertylist.h"

#include <string>

namespace toolbarengine {

// Runs one ACTION definition: its conditions, its parameters, the action (the engine action
// manager's ExecuteActionDefinition).
struct IKVOActionRunner : public IUnknown {
    virtual HRESULT RunActionDefinition(IKVOActionDefinition* action, rt::Variant& result) = 0;
};

// S_OK with the PARAM's value; S_FALSE with an Empty value when the value does not convert to
// the PARAM's DATATYPE; a negative result when the evaluation failed (traced).
struct IParameterEvaluator : public IUnknown {
    virtual HRESULT EvaluateParam(IKVOParamDefinition* param, rt::Variant& value) = 0;
};

// Offered by providers that hold the engines; the engine action manager calls ReleaseEngines in
// its Finalize to break the cycle engine - action manager - provider - engine.
struct IKVOEngineLinkedActions : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReleaseEngines() = 0;
};

struct IKVOActionManager : public IUnknown {
    // S_FALSE when a condition did not hold (the action is not run); E_FAIL when a condition or
    // a parameter could not be evaluated; else the action's own answer.
    virtual HRESULT ExecuteActionDefinition(IKVOActionDefinition* action, rt::Variant& result) = 0;
    // Synchronous, without result value; parameters may be nil.
    virtual HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                                  rt::Variant& result) = 0;
    virtual HRESULT RegisterActions(IActions* provider) = 0;
    virtual HRESULT UnregisterActions(IActions* provider) = 0;
    virtual bool IsActionRegistered(const std::wstring& name) = 0;
    virtual HRESULT Initialize(IParameterEvaluator* evaluator) = 0;
    virtual HRESULT Finalize() = 0;
    virtual HRESULT RegisterDefaultActions(ILiveContentEngine* liveContentEngine,
                                           IComponentEngine* componentEngine) = 0;
};

} // namespace toolbarengine

RT_DECLARE_UUID(toolbarengine::IKVOActionRunner, "A98DBF95-8273-4372-80E0-72E4030BF0CF")
RT_DECLARE_UUID(toolbarengine::IParameterEvaluator, "815E45DB-902F-4E0D-B268-B5F467F86788")
RT_DECLARE_UUID(toolbarengine::IKVOEngineLinkedActions, "FF434E4C-83C5-469A-8728-1FD1A591EC1D")
RT_DECLARE_UUID(toolbarengine::IKVOActionManager, "BF9F2BD2-F9D7-414A-8575-B0860078AA77")

namespace toolbarengine {

// The installer's view and the library's view of one property list are the same interface (one
// identifier, one slot table); these give a list to the other side by asking it for that view.
// Nil for nil.
rt::ComPtr<toolbarcom::IPropertyList> ToComPropertyList(toolbarlib::IPropertyList* list);
rt::ComPtr<toolbarlib::IPropertyList> FromComPropertyList(toolbarcom::IPropertyList* list);

// The engine's ExecuteAction with the library's property list; E_FAIL for a nil engine.
HRESULT ExecuteEngineAction(IComponentEngine* engine, const std::wstring& name,
                            toolbarlib::IPropertyList* parameters, rt::Variant& result);

// Integer types of every width (not Boolean), and the two text types.
bool IsIntegerVarType(rt::TVarType type);
bool IsTextVarType(rt::TVarType type);

// Adds the value under the name; the list's answer (a refused Empty value, a repeated name).
HRESULT AddProperty(toolbarlib::IPropertyList* list, const std::wstring& name,
                    const rt::Variant& value);

} // namespace toolbarengine
