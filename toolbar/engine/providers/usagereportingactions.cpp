#include "toolbar/engine/providers/usagereportingactions.h"

#include "runtime/text/datetime.h"
#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/engine/providers/toolbarconfig.h"
#include "toolbar/engine/providers/usagereporting.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "toolbar/lib/branding/tracesink.h"

using toolbarlib::SendTraceMessage;

namespace toolbarengine {

TUsageReportingActions::TUsageReportingActions(ILiveContentEngine* liveContentEngine,
                                               IComponentEngine* componentEngine)
    : TKVOBaseActions(liveContentEngine, componentEngine)
{
    const std::shared_ptr<toolbarlib::TBrandingManager> branding = toolbarlib::GetBrandingManager();
    enabled_ =
        branding && branding->Section() && !branding->Section()->BaseToolbarKeyLocation().empty();
    if (!enabled_)
        return;
    ImportProtectedModeUsageData();
    const std::shared_ptr<TToolbarConfig> config = GetToolbarConfig();
    TUserUsageReportConfigSection& user = config->UserUsageReportConfig();
    if (!user.UserActivatedStateValid()) {
        // An upgrade that found no install id reports the activation again, once.
        if (config->GlobalUsageReportConfig().InstallIDMissingAtUpgrade() && user.UserActivated())
            user.SetUserActivated(false);
        user.SetUserActivatedStateValid(true);
    }
    LoadUsageReportingSettings(liveContentEngine);
}

namespace {

enum class TUsageReportingAction { UsageReportLog, UsageReportUpload, Unknown };

const TActionTable<TUsageReportingAction> kUsageReportingActions = {
    {L"UsageReportLog", TUsageReportingAction::UsageReportLog},
    {L"UsageReportUpload", TUsageReportingAction::UsageReportUpload},
};

} // namespace

HRESULT TUsageReportingActions::DoGetActionNames(std::wstring& names)
{
    kUsageReportingActions.AppendNames(names);
    return S_OK;
}

HRESULT TUsageReportingActions::DoExecuteAction(const std::wstring& name,
                                                toolbarlib::IPropertyList* parameters,
                                                rt::Variant& result)
{
    result.Clear();
    using Action = TUsageReportingAction;
    switch (kUsageReportingActions.Find(name, Action::Unknown)) {
    case Action::UsageReportLog:
        return UsageReportLog(parameters);
    case Action::UsageReportUpload:
        return UsageReportUpload(parameters);
    case Action::Unknown:
        break;
    }
    SendTraceMessage(0, L"Unknown UsageReporting action name: " + name);
    return E_FAIL;
}

HRESULT TUsageReportingActions::UsageReportLog(toolbarlib::IPropertyList* parameters)
{
    rt::ComPtr<toolbarlib::ITypedPropertyList> list;
    if (!enabled_ || parameters == nullptr || !rt::Supports(parameters, list))
        return S_OK;
    rt::TBStr id;
    const HRESULT answer = list->GetString(rt::TBStr(std::wstring_view(L"Id")).Get(), id.Out());
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE) {
        SendTraceMessage(0, "Parameter ID must be a string for action usage report");
        return E_FAIL;
    }
    if (answer != S_OK) {
        SendTraceMessage(0, "Parameter Id is mandatory for action usage report");
        return E_FAIL;
    }
    if (id.ToWString().empty()) {
        SendTraceMessage(0, "Parameter ID cannot be empty");
        return E_FAIL;
    }
    rt::TBStr value;
    value.Attach(list->GetStringDef(rt::TBStr(std::wstring_view(L"Value")).Get(), nullptr));
    const bool trigger =
        list->GetBooleanDef(rt::TBStr(std::wstring_view(L"TriggerActivation")).Get(), TRUE) !=
        FALSE;
    GetIEToolbarReportingManager()->LogUsageEvent("SEARCH", id.ToString(), trigger,
                                                  value.ToString());
    return S_OK;
}

HRESULT TUsageReportingActions::UsageReportUpload(toolbarlib::IPropertyList* parameters)
{
    LONG delay = 0;
    const HRESULT answer =
        parameters != nullptr
            ? parameters->GetInteger(rt::TBStr(std::wstring_view(L"HourDelay")).Get(), &delay)
            : S_FALSE;
    if (answer == toolbarlib::PROPERTY_E_WRONGTYPE) {
        SendTraceMessage(0, "Parameter Delay must be an Integer");
        return E_FAIL;
    }
    if (answer != S_OK) {
        SendTraceMessage(0, "Parameter Delay is mandatory for action usage report upload");
        return E_FAIL;
    }
    if (delay < 1)
        delay = 24;
    if (!enabled_)
        return S_FALSE;
    TUserUsageReportConfigSection& user = GetToolbarConfig()->UserUsageReportConfig();
    const rt::TDateTime last = user.LastUsageReportUpload();
    const rt::TDateTime now = rt::Now();
    if (last == 0) {
        user.SetLastUsageReportUpload(now);
        return S_FALSE;
    }
    if (last < 0 || now < last + delay / 24.0)
        return S_FALSE;
    return GetIEToolbarReportingManager()->UploadUsageReport(false, true) ? S_OK : E_FAIL;
}

} // namespace toolbarengine
