// The Options dialog and the About box as the engine's application actions reach them
// (toolbar/engine/providers/toolbardialogs.h); the library's start-up hands an instance to
// SetToolbarDialogs.
#pragma once

#include "toolbar/engine/providers/toolbardialogs.h"

namespace toolbarcontrols {

class TToolbarDialogs : public toolbarengine::IToolbarDialogs {
public:
    // A dialog without owner over the controls, with the skin and the section to open; on OK
    // the loaded pages are saved before the dialog goes.
    bool ShowOptionsDialog(toolbarengine::IKVOControls* preferencesControls,
                           toolbarlib::IQPXSkin* skin, const std::wstring& activeSection) override;
    void ShowAboutBox(forms::TComponent* owner, const std::string& applicationName,
                      const std::string& headerCaption, forms::TNotifyEvent onInformationLinkClick,
                      const std::string& informationLinkText, const std::string& informationUrl,
                      const std::string& title, forms::TNotifyEvent onWebLinkClick,
                      forms::TIcon* icon, bool showInTaskbar, const std::string& warningText,
                      const std::string& webLinkText, const std::string& legalNoticeText,
                      int helpContext, const std::string& webUrl, const std::string& additionalText,
                      const std::string& versionHint, const std::string& versionText) override;
};

} // namespace toolbarcontrols
