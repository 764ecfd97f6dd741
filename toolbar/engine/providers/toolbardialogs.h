// The toolbar's two dialogs as the application actions see them. The dialogs are built above the
// engine (toolbar/controls), so the library's start-up hands them in with SetToolbarDialogs; tests
// set their own.
#pragma once

#include "forms/drawing/graphics.h"
#include "toolbar/engine/runtimecontrols/kvocontrols.h"
#include "toolbar/lib/skinning/toolbarskins.h"

#include <memory>
#include <string>

namespace forms {
class TComponent;
class TIcon;
} // namespace forms

namespace toolbarengine {

class IToolbarDialogs {
public:
    virtual ~IToolbarDialogs() = default;

    // Shows the options dialog modally over the preferences controls (may be nil: an empty
    // dialog), skinned with `skin`, on the tab whose caption is `activeSection` (empty: the
    // first). On OK the dialog's pages are saved before it goes; answers whether OK was pressed.
    virtual bool ShowOptionsDialog(IKVOControls* preferencesControls, toolbarlib::IQPXSkin* skin,
                                   const std::wstring& activeSection) = 0;

    // The about box, its arguments in the box's own order. Texts are 8-bit; empty means not
    // given. A click handler that is empty leaves the link opening its URL.
    virtual void
    ShowAboutBox(forms::TComponent* owner, const std::string& applicationName,
                 const std::string& headerCaption, forms::TNotifyEvent onInformationLinkClick,
                 const std::string& informationLinkText, const std::string& informationUrl,
                 const std::string& title, forms::TNotifyEvent onWebLinkClick, forms::TIcon* icon,
                 bool showInTaskbar, const std::string& warningText, const std::string& webLinkText,
                 const std::string& legalNoticeText, int helpContext, const std::string& webUrl,
                 const std::string& additionalText, const std::string& versionHint,
                 const std::string& versionText) = 0;
};

// Sets the dialogs for the whole process (nil: none); answers the previous ones.
std::shared_ptr<IToolbarDialogs> SetToolbarDialogs(std::shared_ptr<IToolbarDialogs> dialogs);
std::shared_ptr<IToolbarDialogs> GetToolbarDialogs();

} // namespace toolbarengine
