// Usage reporting for toolbar definitions: "UsageReportLog" and "UsageReportUpload".
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"

namespace toolbarengine {

// Made with the engines, it imports the protected-mode usage data, validates the activation
// state once per user and loads the reporting settings from the repository. A branding without
// BaseToolbarKeyLocation reports nothing (the store would lie at the root of the hive).
class TUsageReportingActions final : public TKVOBaseActions {
public:
    TUsageReportingActions(ILiveContentEngine* liveContentEngine,
                           IComponentEngine* componentEngine);

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    HRESULT UsageReportLog(toolbarlib::IPropertyList* parameters);
    HRESULT UsageReportUpload(toolbarlib::IPropertyList* parameters);

    bool enabled_ = false;
};

} // namespace toolbarengine
