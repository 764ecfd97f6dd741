#include "toolbar/controls/options/aboutbox.h"

#include "forms/framework/application.h"
#include "forms/drawing/icon.h"
#include "forms/framework/panels.h"
#include "forms/drawing/screen.h"
#include "forms/standardcontrols/stdctrls.h"
#include "foundation/streams/componentvars.h"
#include "foundation/system/browser.h"
#include "runtime/core/scopeexit.h"
#include "runtime/core/seam.h"
#include "runtime/text/sysutils.h"
#include "runtime/variants/variant.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/hyperlinks.h"
#include "ui/controls/qpxlabels.h"

using namespace forms;

namespace toolbarcontrols {

const char* const kAboutLegalNoticeFallback = "All rights reserved.";
const char* const kAboutWarningFallback =
    "Warning: this program is protected by copyright law and international treaties. Copying "
    "or distributing it, in whole or in part, without permission may lead to civil and "
    "criminal penalties.";

namespace {

rt::TSeam<TAboutUrlOpener>& UrlOpener()
{
    static rt::TSeam<TAboutUrlOpener> seam;
    return seam;
}

TAboutFrm3*& TheAboutBox()
{
    static TAboutFrm3* box = nullptr;
    return box;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

TAboutUrlOpener SetAboutUrlOpenerHook(TAboutUrlOpener hook)
{
    return UrlOpener().Set(std::move(hook));
}

TAboutFrm3* OpenAboutBox()
{
    return TheAboutBox();
}

TAboutFrm3::TAboutFrm3(TComponent* owner) : TForm(owner)
{
    SetCaption("About %APPNAME%");
    SetBorderStyle(bsDialog);
    SetBorderIcons(BorderIcon(biSystemMenu));
    SetPosition(poOwnerFormCenter);
    Font().SetName("Tahoma");
    Font().SetHeight(-11);
    SetClientWidth(389);
    SetClientHeight(200);

    bottomPanel_ = new TPanel(this);
    bottomPanel_->SetParent(this);
    bottomPanel_->SetBevelOuter(bvNone);
    bottomPanel_->SetHeight(40);
    bottomPanel_->SetAlign(alBottom);
    webLink_ = new ui::THyperLink(bottomPanel_);
    webLink_->SetParent(bottomPanel_);
    webLink_->SetLinkColor(clBlue);
    webLink_->SetEllipsis(ui::elEnd);
    webLink_->SetAutoSize(true);
    webLink_->SetBounds(10, 12, 285, 16);
    webLink_->Constraints().SetMaxWidth(285);
    webLink_->OnClick = [this](rt::TPersistent*) { LinkClicked(webLink_, OnWebLinkClick, WebUrl); };
    okBtn_ = new TButton(bottomPanel_);
    okBtn_->SetParent(bottomPanel_);
    okBtn_->SetCaption("OK");
    okBtn_->SetDefault(true);
    okBtn_->SetCancel(true);
    okBtn_->SetModalResult(mrOk);
    okBtn_->SetBounds(389 - 85, 8, 75, 25);
    okBtn_->SetAnchors(Anchor(akRight) | Anchor(akTop));

    aboutPanel_ = new ui::TQPXPanel2004(this);
    aboutPanel_->SetParent(this);
    aboutPanel_->SetAlign(alClient);
    aboutPanel_->Font().SetStyle(forms::FontStyle(fsBold));
    aboutPanel_->Font().SetHeight(-13);
    aboutPanel_->SetDrawBottomFrame(true);
    aboutPanel_->SetShowHint(true);
    if (HICON icon = Application().Icon()) {
        TIcon appIcon;
        appIcon.SetHandle(CopyIcon(icon));
        aboutPanel_->SetIcon(&appIcon);
    }

    versionLbl_ = new TLabel(aboutPanel_);
    versionLbl_->SetParent(aboutPanel_);
    versionLbl_->SetParentFont(false);
    versionLbl_->Font().Assign(Font());
    versionLbl_->Font().SetStyle(forms::FontStyle(fsBold));
    versionLbl_->SetTransparent(true);
    versionLbl_->SetAutoSize(false);
    versionLbl_->SetBounds(42, 41, 327, 14);

    aboutInfoLbl_ = new ui::TQPXLabel(aboutPanel_);
    aboutInfoLbl_->SetParent(aboutPanel_);
    aboutInfoLbl_->SetParentFont(false);
    aboutInfoLbl_->Font().Assign(Font());
    aboutInfoLbl_->SetTransparent(true);
    aboutInfoLbl_->SetWordWrap(true);
    aboutInfoLbl_->SetBounds(42, 65, 327, 14);
    aboutInfoLbl_->SetAutoSize(true);

    informationWebLink_ = new ui::THyperLink(aboutPanel_);
    informationWebLink_->SetParent(aboutPanel_);
    informationWebLink_->SetParentFont(false);
    informationWebLink_->Font().Assign(Font());
    informationWebLink_->SetLinkColor(clBlue);
    informationWebLink_->SetBounds(40, 81, 327, 14);
    informationWebLink_->Constraints().SetMaxWidth(327);
    informationWebLink_->SetAutoSize(true);
    informationWebLink_->OnClick = [this](rt::TPersistent*) {
        LinkClicked(informationWebLink_, OnInformationLinkClick, InformationUrl);
    };

    aboutWarningLbl_ = new ui::TQPXLabel(aboutPanel_);
    aboutWarningLbl_->SetParent(aboutPanel_);
    aboutWarningLbl_->SetParentFont(false);
    aboutWarningLbl_->Font().Assign(Font());
    aboutWarningLbl_->SetTransparent(true);
    aboutWarningLbl_->SetWordWrap(true);
    aboutWarningLbl_->Constraints().SetMaxWidth(327);
    aboutWarningLbl_->Constraints().SetMaxHeight(327);
    aboutWarningLbl_->SetBounds(42, 100, 327, 14);
    aboutWarningLbl_->SetAutoSize(true);
}

void TAboutFrm3::LinkClicked(ui::THyperLink* link, const TNotifyEvent& handler,
                             const std::string& url)
{
    if (handler) {
        handler(link);
        return;
    }
    const TCursor previous = Screen().Cursor();
    Screen().SetCursor(crHourGlass);
    const auto restoreCursor = rt::ScopeExit([previous] { Screen().SetCursor(previous); });
    if (const TAboutUrlOpener hook = UrlOpener().Get())
        hook(url);
    else
        OpenUrl(rt::Variant(url), false, false);
}

RT_PUBLISH(TAboutFrm3, TForm)

void ShowAboutBox(TComponent* owner, const std::string& applicationName,
                  const std::string& headerCaption, TNotifyEvent onInformationLinkClick,
                  const std::string& informationLinkText, const std::string& informationUrl,
                  const std::string& title, TNotifyEvent onWebLinkClick, TIcon* icon,
                  bool showInTaskbar, const std::string& warningText,
                  const std::string& webLinkText, const std::string& legalNoticeText,
                  int helpContext, const std::string& webUrl, const std::string& additionalText,
                  const std::string& versionHint, const std::string& versionText)
{
    if (TAboutFrm3* open = TheAboutBox()) {
        if (open->CanFocus())
            open->SetFocus();
        return;
    }
    const auto box = std::make_unique<TAboutFrm3>(owner);
    TheAboutBox() = box.get();
    const auto forget = rt::ScopeExit([] { TheAboutBox() = nullptr; });
    box->AboutPanel()->SetCaption(headerCaption);
    box->VersionLbl()->SetCaption(versionText);
    box->VersionLbl()->SetHint(versionHint);
    box->VersionLbl()->SetShowHint(!versionHint.empty());

    box->WebLink()->SetCaption(!webLinkText.empty() ? webLinkText : webUrl);
    box->WebLink()->SetVisible(!webUrl.empty());
    box->SetHelpContext(helpContext);

    std::string info = !legalNoticeText.empty() ? legalNoticeText : kAboutLegalNoticeFallback;
    if (!additionalText.empty())
        info += "\r\n\r\n" + additionalText;
    box->AboutInfoLbl()->SetCaption(info);
    box->AboutWarningLbl()->SetCaption(!warningText.empty() ? warningText : kAboutWarningFallback);

    box->InformationWebLink()->SetCaption(!informationLinkText.empty() ? informationLinkText
                                                                       : informationUrl);
    box->InformationWebLink()->SetVisible(!informationUrl.empty());

    ui::TQPXLabel* infoLbl = box->AboutInfoLbl();
    ui::TQPXLabel* warningLbl = box->AboutWarningLbl();
    const int infoBottom = infoLbl->Top() + infoLbl->ClientHeight();
    if (box->InformationWebLink()->Visible()) {
        box->InformationWebLink()->SetTop(infoBottom);
        warningLbl->SetTop(box->InformationWebLink()->Top() + box->InformationWebLink()->Height() +
                           10);
    } else {
        warningLbl->SetTop(infoBottom + 10);
    }
    box->SetClientHeight(warningLbl->Top() + warningLbl->ClientHeight() +
                         box->BottomPanel()->ClientHeight() + 10);

    if (icon != nullptr && !icon->Empty())
        box->AboutPanel()->SetIcon(icon);

    std::string caption = box->Caption();
    if (!title.empty())
        caption = title + " %APPNAME%";
    // Only a form variable of that very name, percent signs included, keeps the placeholder.
    std::string formVariable;
    if (!GetComponentVars().GetValue("%APPNAME%", formVariable))
        caption = ReplaceAll(caption, "%APPNAME%", applicationName);
    box->SetCaption(caption);

    box->InformationUrl = informationUrl;
    box->WebUrl = webUrl;
    box->OnInformationLinkClick = std::move(onInformationLinkClick);
    box->OnWebLinkClick = std::move(onWebLinkClick);
    box->WebLink()->Constraints().SetMaxWidth(285);

    LONG_PTR previousStyle = 0;
    if (showInTaskbar) {
        previousStyle = GetWindowLongPtrA(box->Handle(), GWL_EXSTYLE);
        SetWindowLongPtrA(box->Handle(), GWL_EXSTYLE, previousStyle | WS_EX_APPWINDOW);
    }
    const auto restoreStyle = rt::ScopeExit([&] {
        if (showInTaskbar)
            SetWindowLongPtrA(box->Handle(), GWL_EXSTYLE, previousStyle);
    });
    box->ShowModal();
}

} // namespace toolbarcontrols
