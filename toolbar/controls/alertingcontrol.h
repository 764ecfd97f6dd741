// "AlertingButtonControl": a drop-down button telling the user how many unread mails and text
// messages wait in the web-mail and text-message services, with a menu of the latest ones. Its
// data is the alerts document the control's stream "Alerts.XML" serves; the named value
// "UserIdentity_Status" says whether the user is unknown, identified or authenticated.
#pragma once

#include "forms/drawing/imagelist.h"
#include "forms/framework/menus.h"
#include "toolbar/engine/controls/standardcontrols.h"
#include "toolbar/lib/alertdefinitions.h"

#include <memory>
#include <string>

namespace toolbarcontrols {

// An entry of the alert menu with the address it opens (empty: clicking does nothing).
class TInternalAlertingMenuItem : public forms::TMenuItem {
public:
    using forms::TMenuItem::TMenuItem;
    const std::wstring& Address() const { return address_; }
    void SetAddress(const std::wstring& value) { address_ = value; }
    const std::wstring& Target() const { return target_; }
    void SetTarget(const std::wstring& value) { target_ = value; }

private:
    std::wstring address_;
    std::wstring target_;
};

class TTBAlertingControl : public toolbarengine::TTBDropdown {
public:
    TTBAlertingControl(ILiveContentEngine* liveContentEngine, toolbarengine::IKVOControl* control);
    const char* ClassName() const override { return "TTBAlertingControl"; }

    // The drop-down's, then "Refresh".
    HRESULT InitializeControl() override;
    // The drop-down's (which rebuilds the menu from the configuration it had), then the alerts
    // document again from "Alerts.XML", the refresh interval it asks for, the button's caption
    // and picture PARAMs and the caption with the unread count.
    void ApplyParams() override;

    // "UserIdentity_Status" when it is a non-empty text, else "Unknown".
    std::wstring IdentityStatus();
    // Nil when the last refresh loaded no document.
    toolbarlib::IAlertConfigDefinition* Config() const { return config_.Get(); }
    // The syndication address the last refresh chose by the identity status.
    const std::wstring& SyndicationURL() const { return syndicationURL_; }
    // The alert menu's pictures (16 x 16); refilled at every build of the menu.
    forms::TCustomImageList* AlertImages() const { return images_.get(); }

protected:
    // The drop-down's build, then the alert menu replaces its items.
    void BuildMenu() override;

private:
    void LoadConfig();
    void UpdateCaption();
    void AddServiceEntry(forms::TMenuItem* parent, const std::wstring& status, bool sms);
    TInternalAlertingMenuItem* AddEntry(forms::TMenuItem* parent, const std::string& caption,
                                        const std::wstring& imageName,
                                        const std::wstring& address = L"");
    void EntryClick(rt::TPersistent* sender);

    std::unique_ptr<forms::TCustomImageList> images_;
    rt::ComPtr<toolbarlib::IAlertConfigDefinition> config_;
    std::wstring syndicationURL_;
};

// The control type table's factory for "AlertingButtonControl".
rt::ComPtr<IUnknown> NewAlertingControl(ILiveContentEngine* liveContentEngine,
                                        toolbarengine::IKVOControlInternal* control);

} // namespace toolbarcontrols
