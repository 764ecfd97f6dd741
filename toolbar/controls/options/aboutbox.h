// The toolbar's About box: the product's name and icon, the version line (with the detailed
// version as its hint), a legal notice or information text with an optional information link, a
// warning text and a web link. What it shows comes from the caller; the box only fills in a
// built-in legal-notice line and warning paragraph for texts not given. One box per process.
#pragma once

#include "forms/framework/forms.h"
#include "forms/drawing/graphics.h"

#include <functional>
#include <string>

namespace forms {
class TButton;
class TIcon;
class TLabel;
class TPanel;
} // namespace forms

namespace ui {
class THyperLink;
class TQPXLabel;
class TQPXPanel2004;
} // namespace ui

namespace toolbarcontrols {

// The texts the box shows when the caller gives none.
extern const char* const kAboutLegalNoticeFallback;
extern const char* const kAboutWarningFallback;

class TAboutFrm3 : public forms::TForm {
    RT_PUBLISHED
public:
    explicit TAboutFrm3(forms::TComponent* owner);

    ui::TQPXPanel2004* AboutPanel() const { return aboutPanel_; }
    forms::TLabel* VersionLbl() const { return versionLbl_; }
    ui::TQPXLabel* AboutInfoLbl() const { return aboutInfoLbl_; }
    ui::THyperLink* InformationWebLink() const { return informationWebLink_; }
    ui::TQPXLabel* AboutWarningLbl() const { return aboutWarningLbl_; }
    forms::TPanel* BottomPanel() const { return bottomPanel_; }
    ui::THyperLink* WebLink() const { return webLink_; }
    forms::TButton* OkBtn() const { return okBtn_; }

    std::string WebUrl;
    std::string InformationUrl;
    forms::TNotifyEvent OnWebLinkClick;
    forms::TNotifyEvent OnInformationLinkClick;

private:
    // The handler when one was given, else the URL in the browser under the hourglass.
    void LinkClicked(ui::THyperLink* link, const forms::TNotifyEvent& handler,
                     const std::string& url);

    ui::TQPXPanel2004* aboutPanel_;
    forms::TLabel* versionLbl_;
    ui::TQPXLabel* aboutInfoLbl_;
    ui::THyperLink* informationWebLink_;
    ui::TQPXLabel* aboutWarningLbl_;
    forms::TPanel* bottomPanel_;
    ui::THyperLink* webLink_;
    forms::TButton* okBtn_;
};

// Shows the box modally with the given texts (empty: not given); while a box is open, a second
// call only gives that box the focus.
void ShowAboutBox(forms::TComponent* owner, const std::string& applicationName,
                  const std::string& headerCaption, forms::TNotifyEvent onInformationLinkClick,
                  const std::string& informationLinkText, const std::string& informationUrl,
                  const std::string& title, forms::TNotifyEvent onWebLinkClick, forms::TIcon* icon,
                  bool showInTaskbar, const std::string& warningText,
                  const std::string& webLinkText, const std::string& legalNoticeText,
                  int helpContext, const std::string& webUrl, const std::string& additionalText,
                  const std::string& versionHint, const std::string& versionText);

// The open box, or nil.
TAboutFrm3* OpenAboutBox();

// Seam: opening a link's URL (default: the foundation's OpenUrl). Answers the previous hook.
using TAboutUrlOpener = std::function<void(const std::string& url)>;
TAboutUrlOpener SetAboutUrlOpenerHook(TAboutUrlOpener hook);

} // namespace toolbarcontrols
