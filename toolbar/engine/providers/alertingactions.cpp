#include "toolbar/engine/providers/alertingactions.h"

#include "runtime/text/sysutils.h"
#include "toolbar/engine/actionbase/actiontable.h"
#include "toolbar/lib/properties/propertyconvert.h"
#include "toolbar/lib/branding/tracesink.h"
#include "toolbar/lib/xmltools.h"

#include <functional>

using rt::ComPtr;
using toolbarlib::IAlertConfigDefinition;
using toolbarlib::IAlertElementDefinition;
using toolbarlib::IPropertyList;
using toolbarlib::SendTraceMessage;

namespace toolbarengine {

namespace {

// The service's unread number; 0 when it is missing or not a number.
int UnreadCount(IAlertConfigDefinition* config, const wchar_t* service)
{
    if (config == nullptr)
        return 0;
    const ComPtr<toolbarlib::IAlertElementsDefinitions> services = config->GetServices();
    const ComPtr<IAlertElementDefinition> found =
        services ? services->FindByServiceName(service) : nullptr;
    int value = 0;
    if (!found || !rt::TryStrToInt(rt::WideToAnsi(found->GetUnread()), value))
        return 0;
    return value;
}

void ForEachService(IAlertConfigDefinition* config,
                    const std::function<void(IAlertElementDefinition*)>& visit)
{
    const ComPtr<toolbarlib::IAlertElementsDefinitions> services =
        config ? config->GetServices() : nullptr;
    const int count = services ? services->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (const ComPtr<IAlertElementDefinition> service = services->GetItem(i))
            visit(service.Get());
}

// The items of one kind in all services together.
template <auto List> int ItemCount(IAlertConfigDefinition* config)
{
    int count = 0;
    ForEachService(config, [&](IAlertElementDefinition* service) {
        if (const auto items = (service->*List)())
            count += items->GetCount();
    });
    return count;
}

int EmailCount(IAlertConfigDefinition* config)
{
    return ItemCount<&IAlertElementDefinition::GetEmails>(config);
}

int XMSCount(IAlertConfigDefinition* config)
{
    return ItemCount<&IAlertElementDefinition::GetXMSs>(config);
}

// Three lines per mail: the picture, sender and subject, the address.
std::wstring EmailMenuItems(IAlertConfigDefinition* config)
{
    std::wstring text;
    ForEachService(config, [&](IAlertElementDefinition* service) {
        const auto mails = service->GetEmails();
        for (int i = 0; mails && i < mails->GetCount(); ++i) {
            const auto mail = mails->GetItem(i);
            text += L"AlertEmailImage\r\n" + mail->GetFrom() + L" - " + mail->GetSubject() +
                    L"\r\n" + mail->GetAccessUrl() + L"\r\n";
        }
    });
    return text;
}

// Three lines per text or picture message: the picture, date, time and number, no address. A
// message of another type has no picture and is left out, as the alerting control leaves it out,
// so the lines of the following messages keep their places.
std::wstring XMSMenuItems(IAlertConfigDefinition* config)
{
    std::wstring text;
    ForEachService(config, [&](IAlertElementDefinition* service) {
        const auto messages = service->GetXMSs();
        for (int i = 0; messages && i < messages->GetCount(); ++i) {
            const auto message = messages->GetItem(i);
            const std::wstring type = message->GetMessageType();
            const wchar_t* image = rt::WideSameText(type, L"SMS")   ? L"AlertSMSImage"
                                   : rt::WideSameText(type, L"MMS") ? L"AlertMMSImage"
                                                                    : nullptr;
            if (image == nullptr)
                continue;
            text += std::wstring(image) + L"\r\n" + message->GetDate() + L" " + message->GetTime() +
                    L" - " + message->GetNumber() + L"\r\n\r\n";
        }
    });
    return text;
}

enum class TAlertingAction {
    GetAlertingImage,
    GetAlertsEmailMenuItems,
    GetAlertsXMSMenuItems,
    HasXMSItems,
    HasEmailItems,
    GetMessageUnreadCount,
    GetXMSUnreadCount,
    GetEmailUnreadCount,
    GetXMSItemsCount,
    GetEmailItemsCount,
    GetStopDownloadAlertsInterval,
    Unknown
};

const TActionTable<TAlertingAction> kAlertingActions = {
    {L"GetAlertingImage", TAlertingAction::GetAlertingImage},
    {L"GetAlertsEmailMenuItems", TAlertingAction::GetAlertsEmailMenuItems},
    {L"GetAlertsXMSMenuItems", TAlertingAction::GetAlertsXMSMenuItems},
    {L"HasXMSItems", TAlertingAction::HasXMSItems},
    {L"HasEmailItems", TAlertingAction::HasEmailItems},
    {L"GetMessageUnreadCount", TAlertingAction::GetMessageUnreadCount},
    {L"GetXMSUnreadCount", TAlertingAction::GetXMSUnreadCount},
    {L"GetEmailUnreadCount", TAlertingAction::GetEmailUnreadCount},
    {L"GetXMSItemsCount", TAlertingAction::GetXMSItemsCount},
    {L"GetEmailItemsCount", TAlertingAction::GetEmailItemsCount},
    {L"GetStopDownloadAlertsInterval", TAlertingAction::GetStopDownloadAlertsInterval},
};

} // namespace

HRESULT TAlertingActions::DoGetActionNames(std::wstring& names)
{
    kAlertingActions.AppendNames(names);
    return S_OK;
}

ComPtr<IAlertConfigDefinition> TAlertingActions::LoadDocument(IPropertyList* parameters)
{
    if (parameters == nullptr)
        return nullptr;
    rt::TBStr name;
    if (parameters->GetString(rt::TBStr(std::wstring_view(L"AlertConfigValue")).Get(),
                              name.Out()) != S_OK)
        return nullptr;
    const rt::Variant value = GetNamedValue(name.ToWString());
    ComPtr<IAlertConfigDefinition> config;
    if (const ComPtr<IStream> stream = VariantStream(value)) {
        try {
            toolbarlib::SeekIStream(stream.Get(), 0, 0);
        } catch (...) {
            return nullptr; // a stream that cannot be rewound holds no readable document
        }
        toolbarlib::LoadAlertConfigFromStream(stream.Get(), config);
    } else if (value.RawVType() == VT_BSTR) {
        const std::wstring text = rt::VarToWideStr(value);
        if (!text.empty())
            toolbarlib::LoadAlertConfigFromText(text, config);
    }
    return config;
}

HRESULT TAlertingActions::DoExecuteAction(const std::wstring& name, IPropertyList* parameters,
                                          rt::Variant& result)
{
    result.Clear();
    const TAlertingAction which = kAlertingActions.Find(name, TAlertingAction::Unknown);
    if (which == TAlertingAction::GetAlertingImage)
        return GetAlertingImage(parameters, result);

    using TAnswer = std::function<rt::Variant(IAlertConfigDefinition*)>;
    static const std::pair<TAlertingAction, TAnswer> kActions[] = {
        {TAlertingAction::GetAlertsEmailMenuItems,
         [](IAlertConfigDefinition* c) { return rt::Variant(EmailMenuItems(c)); }},
        {TAlertingAction::GetAlertsXMSMenuItems,
         [](IAlertConfigDefinition* c) { return rt::Variant(XMSMenuItems(c)); }},
        {TAlertingAction::HasXMSItems,
         [](IAlertConfigDefinition* c) { return rt::Variant(XMSCount(c) > 0); }},
        {TAlertingAction::HasEmailItems,
         [](IAlertConfigDefinition* c) { return rt::Variant(EmailCount(c) > 0); }},
        {TAlertingAction::GetMessageUnreadCount,
         [](IAlertConfigDefinition* c) {
             return rt::Variant(UnreadCount(c, L"WEBMAIL") + UnreadCount(c, L"SMS"));
         }},
        {TAlertingAction::GetXMSUnreadCount,
         [](IAlertConfigDefinition* c) { return rt::Variant(UnreadCount(c, L"SMS")); }},
        {TAlertingAction::GetEmailUnreadCount,
         [](IAlertConfigDefinition* c) { return rt::Variant(UnreadCount(c, L"WEBMAIL")); }},
        {TAlertingAction::GetXMSItemsCount,
         [](IAlertConfigDefinition* c) { return rt::Variant(XMSCount(c)); }},
        {TAlertingAction::GetEmailItemsCount,
         [](IAlertConfigDefinition* c) { return rt::Variant(EmailCount(c)); }},
        {TAlertingAction::GetStopDownloadAlertsInterval,
         [](IAlertConfigDefinition* c) {
             return rt::Variant(c != nullptr && c->HasStopDownload() ? c->GetStopDownloadDelay()
                                                                     : 0);
         }},
    };
    for (const auto& [action, answer] : kActions) {
        if (which == action) {
            result = answer(LoadDocument(parameters).Get());
            return S_OK;
        }
    }
    SendTraceMessage(0, L"Unknown Alerting action name: " + name);
    return E_FAIL;
}

HRESULT TAlertingActions::GetAlertingImage(IPropertyList* parameters, rt::Variant& result)
{
    std::wstring unknownImage, identifiedImage;
    rt::ComPtr<toolbarlib::ITypedPropertyList> typed;
    if (parameters != nullptr && rt::Supports(parameters, typed)) {
        const auto read = [&](const wchar_t* name) {
            rt::TBStr value;
            value.Attach(typed->GetStringDef(rt::TBStr(std::wstring_view(name)).Get(),
                                             rt::TBStr(std::wstring_view(L"")).Get()));
            return value.ToWString();
        };
        unknownImage = read(L"UserUnknownImage");
        identifiedImage = read(L"UserIdentifiedImage");
    }
    const std::wstring status = GetValueText(L"UserIdentity_Status");
    const bool identified =
        rt::WideSameText(status, L"Identified") || rt::WideSameText(status, L"Authentified");
    if (LiveContentEngine() == nullptr)
        return E_FAIL;
    ComPtr<IStream> stream;
    const HRESULT answer = LiveContentEngine()->OpenFile(
        (identified ? identifiedImage : unknownImage).c_str(), stream.GetAddressOf());
    result = rt::Variant(static_cast<IUnknown*>(stream.Get()));
    return answer;
}

} // namespace toolbarengine
