// The engine action manager: the generic action manager with the library's built-in providers,
// and the runs of ACTION definitions with their CONDITIONs and evaluated PARAMs. It turns a
// definition into a name and a property list; finding the provider of a name and running it
// (in the caller's thread or on a worker) is the generic TActionManager's (actionmanager.h).
#pragma once

#include "toolbar/engine/actionroad/actionmanager.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace toolbarengine {

class TKVOActionManager final : public rt::TInterfacedObject<IKVOActionManager> {
public:
    TKVOActionManager();
    ~TKVOActionManager() override;

    HRESULT ExecuteActionDefinition(IKVOActionDefinition* action, rt::Variant& result) override;
    HRESULT ExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                          rt::Variant& result) override;
    HRESULT RegisterActions(IActions* provider) override;
    HRESULT UnregisterActions(IActions* provider) override;
    bool IsActionRegistered(const std::wstring& name) override;
    HRESULT Initialize(IParameterEvaluator* evaluator) override;
    HRESULT Finalize() override;
    HRESULT RegisterDefaultActions(ILiveContentEngine* liveContentEngine,
                                   IComponentEngine* componentEngine) override;

    // The generic manager (nil before Initialize).
    IActionManager* Actions() const { return actions_.Get(); }

private:
    // The PARAMs evaluated into a new list; false when one could not be evaluated.
    bool EvaluateParams(IKVOParamsDefinitions* params,
                        rt::ComPtr<toolbarlib::ITypedPropertyList>& list);
    // S_OK when the condition holds, S_FALSE when not, E_FAIL after tracing.
    HRESULT CheckCondition(IKVOConditionDefinition* condition, int position);

    rt::ComPtr<IActionManager> actions_;
    rt::ComPtr<IParameterEvaluator> evaluator_;
    std::vector<rt::ComPtr<IKVOEngineLinkedActions>> linked_;
};

// The built-in providers, registered in this order (a later one keeps a name two report).
// Rows whose providers come with later work create a provider without actions until they do.
using TDefaultActionsFactory =
    std::function<rt::ComPtr<IActions>(ILiveContentEngine*, IComponentEngine*)>;
struct TDefaultActionsRow {
    const wchar_t* Name;
    TDefaultActionsFactory Create;
};
inline constexpr size_t kDefaultActionsCount = 18;
const std::vector<TDefaultActionsRow>& DefaultActionsTable();

// Test seam: the factory of one row (0-based) in place of the table's; an empty function
// restores the table's. Answers the previous override.
TDefaultActionsFactory SetDefaultActionsFactoryOverride(size_t row, TDefaultActionsFactory factory);

} // namespace toolbarengine
