// The alerting button.
#include "toolbar/controls/alertingcontrol.h"

#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "toolbar/controls/countformat.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/imageloader.h"
#include "toolbar/lib/branding/tracesink.h"

namespace toolbarcontrols {

using namespace toolbarengine;
using toolbarlib::IAlertElementDefinition;

namespace {

constexpr int kAlertImageSize = 16;
const wchar_t kUnknown[] = L"Unknown";

// The service's unread text as a number; 0 for anything else.
int UnreadCount(IAlertElementDefinition* service)
{
    if (service == nullptr)
        return 0;
    int32_t value = 0;
    return rt::TryStrToInt(rt::WideToAnsi(service->GetUnread()), value) ? value : 0;
}

struct TServiceRow {
    const wchar_t* Name;
    const wchar_t* CaptionParam;
    const wchar_t* Image;
    const wchar_t* InboxCaptionParam;
    const wchar_t* InboxUrlParam;
    const wchar_t* InboxImage;
};

const TServiceRow kSms = {L"SMS",           L"UserIdentifiedXMSCaption",
                          L"AlertXMSImage", L"UserIdentifiedXMSMenuCaption",
                          L"XMSInboxURL",   L"AlertXMSInboxImage"};
const TServiceRow kWebmail = {L"WEBMAIL",         L"UserIdentifiedEmailsCaption",
                              L"AlertEmailImage", L"UserIdentifiedEmailMenuCaption",
                              L"EmailsInboxURL",  L"AlertEmailInboxImage"};

} // namespace

TTBAlertingControl::TTBAlertingControl(ILiveContentEngine* liveContentEngine, IKVOControl* control)
    : TTBDropdown(liveContentEngine, control),
      images_(std::make_unique<forms::TCustomImageList>(kAlertImageSize, kAlertImageSize))
{
}

HRESULT TTBAlertingControl::InitializeControl()
{
    TTBDropdown::InitializeControl();
    rt::Variant result;
    return ExecuteControlAction(L"Refresh", nullptr, result);
}

std::wstring TTBAlertingControl::IdentityStatus()
{
    rt::Variant value;
    if (Control()->GetValue(L"UserIdentity_Status", value) != S_OK || rt::VarIsEmpty(value) ||
        rt::VarIsNull(value))
        return kUnknown;
    std::wstring status;
    try {
        status = rt::AnsiToWide(rt::VarToStr(value));
    } catch (const rt::Exception&) {
    }
    return status.empty() ? kUnknown : status;
}

void TTBAlertingControl::ApplyParams()
{
    TTBDropdown::ApplyParams();
    config_.Reset();
    const std::wstring status = IdentityStatus();
    syndicationURL_ = Control()->GetParamStringDef(
        status == L"Authentified" ? L"DetailedSyndicationURL" : L"BasicSyndicationURL", L"");
    LoadConfig();
    if (config_ && config_->HasStopDownload() && config_->GetStopDownloadDelay() > 0)
        Control()->SetValue(L"AlertsRefreshInterval", rt::Variant(config_->GetStopDownloadDelay()),
                            true, 0);
    if (Button() != nullptr)
        ApplyButtonImageParams(*this, *Button());
    UpdateCaption();
}

void TTBAlertingControl::LoadConfig()
{
    rt::ComPtr<IUnknown> content;
    rt::ComPtr<IStream> stream;
    if (Control()->GetStream(L"Alerts.XML", content) != S_OK ||
        !rt::Supports(content.Get(), stream))
        return;
    std::string document;
    try {
        rt::TOleStream source(stream.Get());
        source.SetPosition(0);
        char buffer[4096];
        for (int32_t read; (read = source.Read(buffer, sizeof buffer)) > 0;)
            document.append(buffer, static_cast<size_t>(read));
    } catch (const rt::Exception&) {
        document.clear();
    }
    if (document.empty())
        return;
    if (toolbarlib::LoadAlertConfig(document, config_) != S_OK || !config_) {
        config_.Reset();
        toolbarlib::SendTraceMessage(1, "Failed to load alerts syndication XML.");
    }
}

void TTBAlertingControl::UpdateCaption()
{
    std::string caption;
    if (!config_ || IdentityStatus() == kUnknown) {
        caption = rt::WideToAnsi(Control()->GetParamStringDef(L"UserUnknownCaption", L""));
    } else {
        int total = 0;
        const auto services = config_->GetServices();
        for (int i = 0; services && i < services->GetCount(); ++i)
            total += UnreadCount(services->GetItem(i).Get());
        caption = FormatCount(Control()->GetParamStringDef(L"UserIdentifiedCaption", L""), total);
    }
    if (Button() == nullptr)
        return;
    Button()->SetCaption(caption);
    Button()->SetHint(caption);
}

void TTBAlertingControl::BuildMenu()
{
    TTBDropdown::BuildMenu();
    forms::TPopupMenu* menu = PopupMenu();
    if (menu == nullptr)
        return;
    menu->Items()->Clear();
    // The previous menu's pictures went with its items.
    images_->Clear();
    menu->SetImages(images_.get());
    const std::wstring status = IdentityStatus();
    if (status == kUnknown) {
        AddEntry(menu->Items(),
                 rt::WideToAnsi(Control()->GetParamStringDef(L"UserUnknownMenuCaption", L"")), L"",
                 Control()->GetParamStringDef(L"AuthenticationPageURL", L""))
            ->SetTarget(L"_blank");
    } else if (!config_) {
        AddEntry(menu->Items(),
                 rt::WideToAnsi(Control()->GetParamStringDef(L"DownloadFailedCaption", L"")), L"");
    } else {
        AddServiceEntry(menu->Items(), status, true);
        AddServiceEntry(menu->Items(), status, false);
    }
    if (Button() != nullptr)
        Button()->SetDropDownMenu(menu);
}

void TTBAlertingControl::AddServiceEntry(forms::TMenuItem* parent, const std::wstring& status,
                                         bool sms)
{
    const TServiceRow& row = sms ? kSms : kWebmail;
    const auto services = config_->GetServices();
    const rt::ComPtr<IAlertElementDefinition> service =
        services ? services->FindByServiceName(row.Name) : nullptr;
    TInternalAlertingMenuItem* entry =
        AddEntry(parent,
                 FormatCount(Control()->GetParamStringDef(row.CaptionParam, L""),
                             UnreadCount(service.Get())),
                 row.Image);
    const auto addInbox = [&] {
        AddEntry(entry, rt::WideToAnsi(Control()->GetParamStringDef(row.InboxCaptionParam, L"")),
                 row.InboxImage, Control()->GetParamStringDef(row.InboxUrlParam, L""));
    };
    if (status == L"Identified" || !service) {
        addInbox();
        return;
    }
    if (sms) {
        const auto list = service->GetXMSs();
        if (!list || list->GetCount() == 0) {
            addInbox();
            return;
        }
        for (int i = 0; i < list->GetCount(); ++i) {
            const auto item = list->GetItem(i);
            const std::wstring type = item ? item->GetMessageType() : L"";
            const bool isSms = rt::WideSameText(type, L"SMS");
            if (!isSms && !rt::WideSameText(type, L"MMS"))
                continue;
            AddEntry(entry,
                     rt::WideToAnsi(item->GetDate() + L" " + item->GetTime() + L" - " +
                                    item->GetNumber()),
                     isSms ? L"AlertSMSImage" : L"AlertMMSImage");
        }
        return;
    }
    const auto list = service->GetEmails();
    if (!list || list->GetCount() == 0) {
        addInbox();
        return;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        if (const auto mail = list->GetItem(i))
            AddEntry(entry, rt::WideToAnsi(mail->GetFrom() + L" - " + mail->GetSubject()),
                     L"AlertEmailImage", mail->GetAccessUrl());
    }
}

TInternalAlertingMenuItem* TTBAlertingControl::AddEntry(forms::TMenuItem* parent,
                                                        const std::string& caption,
                                                        const std::wstring& imageName,
                                                        const std::wstring& address)
{
    auto item = std::make_unique<TInternalAlertingMenuItem>(nullptr);
    item->SetCaption(DoubleAmpersands(caption));
    item->SetAddress(address);
    if (!address.empty())
        item->OnClick = [this](rt::TPersistent* sender) { EntryClick(sender); };
    if (!imageName.empty()) {
        try {
            if (const auto graphic = toolbarlib::LoadGraphicByName(imageName, Resources());
                graphic && !graphic->Empty())
                item->SetImageIndex(AddMenuPicture(*images_, *graphic));
        } catch (const rt::Exception&) {
            // An unreadable picture leaves the entry without one.
        }
    }
    TInternalAlertingMenuItem* added = item.release();
    parent->Add(added);
    return added;
}

void TTBAlertingControl::EntryClick(rt::TPersistent* sender)
{
    auto* item = dynamic_cast<TInternalAlertingMenuItem*>(sender);
    if (item == nullptr)
        return;
    auto parameters = toolbarlib::NewPropertyList();
    AddProperty(parameters.Get(), L"Uri", rt::Variant(item->Address()));
    if (!item->Target().empty())
        AddProperty(parameters.Get(), L"Target", rt::Variant(item->Target()));
    rt::Variant result;
    RunEngineAction(L"Navigate", parameters.Get(), result);
}

rt::ComPtr<IUnknown> NewAlertingControl(ILiveContentEngine* liveContentEngine,
                                        IKVOControlInternal* control)
{
    return NewControlObject<TTBAlertingControl>(liveContentEngine, control);
}

} // namespace toolbarcontrols
