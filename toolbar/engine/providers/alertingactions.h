// The actions that let toolbar definitions ask about an alerts document held in a named value:
// counts of mails and text messages, unread numbers, menu lines, the stop-download interval, and
// the alerting picture that matches the user's identity status.
#pragma once

#include "toolbar/engine/actionbase/baseactions.h"
#include "toolbar/lib/alertdefinitions.h"

#include <string>

namespace toolbarengine {

// "GetAlertingImage", "GetAlertsEmailMenuItems", "GetAlertsXMSMenuItems", "HasXMSItems",
// "HasEmailItems", "GetMessageUnreadCount", "GetXMSUnreadCount", "GetEmailUnreadCount",
// "GetXMSItemsCount", "GetEmailItemsCount", "GetStopDownloadAlertsInterval". Stateless: every
// action parses the document again; without one, texts are empty, numbers 0, Booleans False.
class TAlertingActions final : public TKVOBaseActions {
public:
    TAlertingActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    // The document of the named value that "AlertConfigValue" names; nil when there is none.
    rt::ComPtr<toolbarlib::IAlertConfigDefinition>
    LoadDocument(toolbarlib::IPropertyList* parameters);
    HRESULT GetAlertingImage(toolbarlib::IPropertyList* parameters, rt::Variant& result);
};

} // namespace toolbarengine
