// The toolbar-wide commands: removing the toolbar, the options dialog, the about box, refreshing
// every control and writing a line to the trace sink.
#pragma once

#include "runtime/persistence/typinfo.h"
#include "toolbar/engine/actionbase/baseactions.h"

#include <string>

namespace toolbarengine {

// "UninstallToolbar", "LoadPreferences", "DisplayAbout", "RefreshToolbar", "LogMessage". The two
// dialogs come through GetToolbarDialogs; without them "LoadPreferences" fails and
// "DisplayAbout" shows nothing (both traced).
class TApplicationActions final : public TKVOBaseActions {
public:
    TApplicationActions(ILiveContentEngine* liveContentEngine, IComponentEngine* componentEngine)
        : TKVOBaseActions(liveContentEngine, componentEngine)
    {
    }

    // The about box's link handlers: Firefox when the last "DisplayAbout" named it as container
    // and it is installed, else a new Internet Explorer window.
    void OpenHomeURL(rt::TPersistent* sender);
    void OpenInformationURL(rt::TPersistent* sender);

protected:
    HRESULT DoGetActionNames(std::wstring& names) override;
    HRESULT DoExecuteAction(const std::wstring& name, toolbarlib::IPropertyList* parameters,
                            rt::Variant& result) override;

private:
    HRESULT UninstallToolbar();
    HRESULT LoadPreferences(toolbarlib::IPropertyList* parameters);
    HRESULT DisplayAbout(toolbarlib::IPropertyList* parameters);
    HRESULT RefreshToolbar();
    HRESULT LogMessage(toolbarlib::IPropertyList* parameters);
    void OpenLink(const std::wstring& url);

    std::wstring homeUrl_;
    std::wstring informationUrl_;
    std::wstring containerType_;
};

} // namespace toolbarengine
