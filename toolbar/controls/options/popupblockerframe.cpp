#include "toolbar/controls/options/popupblockerframe.h"

#include "forms/standardcontrols/dialogs.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/options/framesupport.h"
#include "toolbar/lib/branding/brandingmanager.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/hyperlinks.h"

#include <algorithm>

using namespace forms;
using toolbarlib::TPopupException;

namespace toolbarcontrols {

namespace {

enum : int {
    kGeneralText = 2,
    kEnableText = 3,
    kShowCountText = 4,
    kResetCountText = 5,
    kAnimateText = 6,
    kPlaySoundText = 7,
    kChangePointerText = 8,
    kAllowedSitesText = 9,
    kAddSiteText = 10,
    kDeleteSiteText = 11,
    kCouldNotAddText = 12,
    kCountResetText = 13,
    kDuplicateText = 14,
};

std::unique_ptr<toolbarlib::TPopupBlocker> NewBlocker()
{
    std::string keyLocation;
    std::string brandingId;
    if (const auto branding = toolbarlib::GetBrandingManager(); branding && branding->Section()) {
        keyLocation = branding->Section()->UserValuePersistenceKeyLocation();
        brandingId = branding->Section()->BrandingID();
    }
    return std::make_unique<toolbarlib::TPopupBlocker>(keyLocation + "\\PopupBlocker", brandingId);
}

void SetNamedValue(toolbarengine::IKVOControlInternal* link, const wchar_t* name,
                   const rt::Variant& value)
{
    link->SetValue(name, value, true, 0);
}

void Inform(const std::string& text)
{
    MessageDlg(text, mtInformation, MsgDlgBtn(mbOK));
}

} // namespace

RT_PUBLISH(TPopupBlockerPreferencesFrm, TBasePreferencesControlFrm)

TPopupBlockerPreferencesFrm::TPopupBlockerPreferencesFrm(TComponent* owner, HWND parentWindow)
    : TBasePreferencesControlFrm(owner, parentWindow), blocker_(NewBlocker())
{
    SetBounds(0, 0, 286, 324);
    generalLabel_ = NewHeading(this, 0, 0);
    enableBtn_ = NewCheckBox(24);
    enableBtn_->OnClick = [this](rt::TPersistent*) { UpdateEnableStates(); };
    showCountBtn_ = NewCheckBox(46);
    animateBtn_ = NewCheckBox(68);
    playSoundBtn_ = NewCheckBox(90);
    changeCursorBtn_ = NewCheckBox(112);
    resetLink_ = new ui::THyperLink(this);
    resetLink_->SetParent(this);
    resetLink_->SetLinkColor(clBlue);
    resetLink_->SetAutoSize(true);
    resetLink_->SetBounds(16, 138, 200, 16);
    resetLink_->OnClick = [this](rt::TPersistent*) { ResetCount(); };

    allowedSitesLabel_ = NewHeading(this, 0, 168);
    blockedCombo_ = new TComboBox(this);
    blockedCombo_->SetParent(this);
    blockedCombo_->SetBounds(16, 192, 180, 21);
    blockedCombo_->SetMaxLength(512);
    blockedCombo_->SetTabStop(true);
    blockedCombo_->OnChange = [this](rt::TPersistent*) { UpdateEnableStates(); };
    addBtn_ = new TButton(this);
    addBtn_->SetParent(this);
    addBtn_->SetBounds(204, 191, 75, 23);
    addBtn_->SetTabStop(true);
    addBtn_->OnClick = [this](rt::TPersistent*) { AddAllowedSite(); };
    exceptionsView_ = new TListBox(this);
    exceptionsView_->SetParent(this);
    exceptionsView_->SetBounds(16, 222, 180, 96);
    exceptionsView_->SetTabStop(true);
    exceptionsView_->OnClick = [this](rt::TPersistent*) { UpdateEnableStates(); };
    exceptionsView_->OnKeyDown = [this](rt::TPersistent*, WORD& key, TShiftState) {
        const int index = exceptionsView_->ItemIndex();
        if (key != VK_DELETE || index < 0 || rows_.at(static_cast<size_t>(index)) == nullptr)
            return;
        key = 0;
        DeleteAllowedSite();
    };
    deleteBtn_ = new TButton(this);
    deleteBtn_->SetParent(this);
    deleteBtn_->SetBounds(204, 222, 75, 23);
    deleteBtn_->SetTabStop(true);
    deleteBtn_->OnClick = [this](rt::TPersistent*) { DeleteAllowedSite(); };
}

// The blocker stores its blocked sites as it goes.
TPopupBlockerPreferencesFrm::~TPopupBlockerPreferencesFrm() = default;

ui::TCheckBox95* TPopupBlockerPreferencesFrm::NewCheckBox(int top)
{
    auto* box = new ui::TCheckBox95(this);
    box->SetParent(this);
    box->SetTransparent(true);
    box->SetBounds(16, top, 260, 17);
    box->SetTabStop(true);
    return box;
}

void TPopupBlockerPreferencesFrm::Load(toolbarengine::IKVOControlInternal* link)
{
    link_ = rt::ComPtr<toolbarengine::IKVOControlInternal>(link);
    const std::pair<const wchar_t*, ui::TCheckBox95*> switches[] = {
        {L"PopupBlockerEnabled", enableBtn_},
        {L"ShowBlockedPopupCount", showCountBtn_},
        {L"AnimateWhenPopupIsBlocked", animateBtn_},
        {L"SoundWhenPopupIsBlocked", playSoundBtn_},
        {L"PointerWhenPopupIsBlocked", changeCursorBtn_},
    };
    for (const auto& [name, box] : switches) {
        rt::Variant value;
        link->GetValue(name, value);
        box->SetChecked(rt::VarType(value) == rt::varBoolean ? value.AsBoolean() : true);
    }
    rt::Variant blocked;
    link->GetValue(L"BlockedURLs", blocked);
    if (rt::VarIsStr(blocked))
        blocker_->BlockedSites().SetText(rt::WideToAnsi(rt::Trim(rt::VarToWideStr(blocked))));
    rt::Variant allowed;
    link->GetValue(L"AllowedURLs", allowed);
    if (rt::VarIsStr(allowed))
        blocker_->Config().SetExceptions(rt::WideToAnsi(rt::Trim(rt::VarToWideStr(allowed))));
    // The list written is the one shown, and the one the next change stores.
    blocker_->LoadExceptions();

    generalLabel_->SetCaption(FrameText(kGeneralText));
    enableBtn_->SetCaption(FrameText(kEnableText));
    showCountBtn_->SetCaption(FrameText(kShowCountText));
    resetLink_->SetCaption(FrameText(kResetCountText));
    animateBtn_->SetCaption(FrameText(kAnimateText));
    playSoundBtn_->SetCaption(FrameText(kPlaySoundText));
    changeCursorBtn_->SetCaption(FrameText(kChangePointerText));
    allowedSitesLabel_->SetCaption(FrameText(kAllowedSitesText));
    addBtn_->SetCaption(FrameText(kAddSiteText));
    deleteBtn_->SetCaption(FrameText(kDeleteSiteText));

    blockedCombo_->Items().Clear();
    const rt::TStringList& sites = blocker_->BlockedSites();
    for (int i = 0; i < sites.Count(); ++i) {
        const std::string site = rt::Trim(sites.Get(i));
        if (!site.empty())
            blockedCombo_->Items().Add(site);
    }
    ListExceptions();
    UpdateEnableStates();
}

void TPopupBlockerPreferencesFrm::ListExceptions()
{
    const int selected = exceptionsView_->ItemIndex();
    exceptionsView_->Items().Clear();
    rows_.clear();
    for (const auto& exception : blocker_->Exceptions()) {
        exceptionsView_->Items().Add(exception->Address);
        rows_.push_back(exception.get());
    }
    if (selected >= 0 && selected < exceptionsView_->Count())
        exceptionsView_->SetItemIndex(selected);
}

void TPopupBlockerPreferencesFrm::UpdateEnableStates()
{
    const bool enabled = enableBtn_->Checked();
    for (TControl* control :
         {static_cast<TControl*>(resetLink_), static_cast<TControl*>(showCountBtn_),
          static_cast<TControl*>(animateBtn_), static_cast<TControl*>(playSoundBtn_),
          static_cast<TControl*>(changeCursorBtn_)})
        control->SetEnabled(enabled);
    deleteBtn_->SetEnabled(exceptionsView_->ItemIndex() >= 0);
    addBtn_->SetEnabled(!rt::Trim(blockedCombo_->Text()).empty());
}

void TPopupBlockerPreferencesFrm::AddAllowedSite()
{
    const std::string text = rt::Trim(blockedCombo_->Text());
    if (exceptionsView_->Items().IndexOf(text) >= 0) {
        Inform(FrameText(kDuplicateText));
        return;
    }
    std::string host;
    try {
        host = toolbarlib::TDomainExtractor::Extract(text);
    } catch (const toolbarlib::EInvalidAddress&) { // not an address: it is its own host
        host = text;
    }
    TPopupException* exception = nullptr;
    try {
        exception = blocker_->AddException(
            text == host ? toolbarlib::kSiteException : toolbarlib::kPageException, text);
    } catch (const toolbarlib::EInvalidAddress&) { // empty, or a blank inside: not storable
        Inform(FrameText(kCouldNotAddText));
        return;
    }
    exceptionsView_->Items().Add(exception->Address);
    rows_.push_back(exception);
}

void TPopupBlockerPreferencesFrm::DeleteAllowedSite()
{
    int removed = -1;
    for (int i = exceptionsView_->Count() - 1; i >= 0; --i) {
        if (!exceptionsView_->Selected(i))
            continue;
        exceptionsView_->Items().Delete(i);
        rows_.erase(rows_.begin() + i);
        removed = i;
    }
    if (removed >= 0 && exceptionsView_->Count() > 0)
        exceptionsView_->SetItemIndex(std::max(0, removed - 1));
    UpdateEnableStates();
}

void TPopupBlockerPreferencesFrm::ResetCount()
{
    if (!link_)
        return;
    SetNamedValue(link_.Get(), L"BlockedCount", rt::Variant(0));
    Inform(FrameText(kCountResetText));
}

void TPopupBlockerPreferencesFrm::Save(toolbarengine::IKVOControlInternal* link)
{
    const auto& exceptions = blocker_->Exceptions();
    for (int i = static_cast<int>(exceptions.size()) - 1; i >= 0; --i) {
        TPopupException* exception = exceptions[static_cast<size_t>(i)].get();
        if (std::find(rows_.begin(), rows_.end(), exception) == rows_.end())
            blocker_->RemoveException(exception);
    }
    SetNamedValue(link, L"PopupBlockerEnabled", rt::Variant(enableBtn_->Checked()));
    SetNamedValue(link, L"ShowBlockedPopupCount", rt::Variant(showCountBtn_->Checked()));
    SetNamedValue(link, L"AnimateWhenPopupIsBlocked", rt::Variant(animateBtn_->Checked()));
    SetNamedValue(link, L"SoundWhenPopupIsBlocked", rt::Variant(playSoundBtn_->Checked()));
    SetNamedValue(link, L"PointerWhenPopupIsBlocked", rt::Variant(changeCursorBtn_->Checked()));
    SetNamedValue(link, L"AllowedURLs",
                  rt::Variant(rt::AnsiToWide(blocker_->Config().Exceptions())));
    SetNamedValue(link, L"BlockedURLs",
                  rt::Variant(rt::AnsiToWide(blocker_->BlockedSites().Text())));
}

} // namespace toolbarcontrols
