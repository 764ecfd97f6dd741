#include "toolbar/controls/options/toolbardialogsimpl.h"

#include "toolbar/controls/options/aboutbox.h"
#include "toolbar/controls/options/optionsdialog.h"

#include <memory>

namespace toolbarcontrols {

bool TToolbarDialogs::ShowOptionsDialog(toolbarengine::IKVOControls* preferencesControls,
                                        toolbarlib::IQPXSkin* skin,
                                        const std::wstring& activeSection)
{
    const auto dialog = std::make_unique<TIEToolbarOptionsTabFrm>(nullptr);
    dialog->SetPreferencesControls(preferencesControls);
    dialog->SetSkin(skin);
    dialog->SetActiveSection(activeSection);
    if (dialog->ShowModal() != forms::mrOk)
        return false;
    dialog->SavePages();
    return true;
}

void TToolbarDialogs::ShowAboutBox(
    forms::TComponent* owner, const std::string& applicationName, const std::string& headerCaption,
    forms::TNotifyEvent onInformationLinkClick, const std::string& informationLinkText,
    const std::string& informationUrl, const std::string& title, forms::TNotifyEvent onWebLinkClick,
    forms::TIcon* icon, bool showInTaskbar, const std::string& warningText,
    const std::string& webLinkText, const std::string& legalNoticeText, int helpContext,
    const std::string& webUrl, const std::string& additionalText, const std::string& versionHint,
    const std::string& versionText)
{
    toolbarcontrols::ShowAboutBox(owner, applicationName, headerCaption,
                                  std::move(onInformationLinkClick), informationLinkText,
                                  informationUrl, title, std::move(onWebLinkClick), icon,
                                  showInTaskbar, warningText, webLinkText, legalNoticeText,
                                  helpContext, webUrl, additionalText, versionHint, versionText);
}

} // namespace toolbarcontrols
