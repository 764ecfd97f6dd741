#include "mail/mapimessages.h"

#include "mail/mapiapi.h"
#include "mail/mapierrors.h"
#include "mail/mapistores.h"

#include "foundation/core/stringtools.h"
#include "foundation/system/timetools.h"

#include <cstring>

namespace {

rt::TDateTime ReadTime(const TQPXPropValues& values, ULONG tag)
{
    return values.HasProp(tag) ? FileTimeToDateTimeDef(values.GetValue(tag).ft, 0) : 0;
}

void ReadString(const TQPXPropValues& values, ULONG tag, std::string& field)
{
    if (values.HasProp(tag))
        field = values.GetString(tag);
}

// Address types that the contact form stores where an address was expected.
std::string KeepAddress(const TQPXPropValues& values, ULONG tag)
{
    const std::string value = values.GetString(tag);
    return value == "EX" || value == "FAX" || value == "SMTP" ? std::string() : value;
}

} // namespace

std::string ExtractSmtpProxyAddress(const SLPSTRArray& addresses)
{
    for (ULONG i = 0; i < addresses.cValues; ++i) {
        const char* address = addresses.lppszA ? addresses.lppszA[i] : nullptr;
        if (address && std::strncmp(address, "SMTP:", 5) == 0)
            return address + 5;
    }
    return {};
}

// ---- TQPXMapiMessage ---------------------------------------------------------------------------

TQPXMapiMessage::TQPXMapiMessage(TQPXMapiSession* session, IMessage* message)
    : Session(session), message_(message)
{
}

void TQPXMapiMessage::Load()
{
    TMessageClassRequiredProperties tags;
    GetRequiredProperties(tags);
    const TQPXPropValues values(message_.Get(), tags);
    ReadProperties(values);
}

rt::ComPtr<IMessage> TQPXMapiMessage::GetMessageIntf()
{
    std::lock_guard guard(lock_);
    if (message_)
        return message_;
    if (Folder == nullptr)
        throw EQPXMapiErrorWithCode(MAPI_E_NOT_FOUND);
    IMAPIFolder* folder = Folder->GetFolderIntf();
    ULONG objectType = 0;
    rt::ComPtr<IUnknown> object;
    CheckMapiResult(folder->OpenEntry(static_cast<ULONG>(EntryID.Size()), EntryID.EntryId(),
                                      &__uuidof(IMessage), 0, &objectType, object.GetAddressOf()),
                    folder);
    rt::ComPtr<IMessage> message;
    if (!rt::Supports(object.Get(), message))
        throw EQPXMapiErrorWithCode(E_NOINTERFACE, folder);
    return message;
}

int32_t TQPXMapiMessage::GetRequiredProperties(TMessageClassRequiredProperties& tags)
{
    tags = {PR_ENTRYID,
            PR_DISPLAY_NAME,
            PR_SUBJECT,
            PR_NORMALIZED_SUBJECT,
            PR_LAST_MODIFICATION_TIME,
            PR_ATTR_HIDDEN,
            PR_MESSAGE_CLASS};
    return static_cast<int32_t>(tags.size()) - 1;
}

void TQPXMapiMessage::ReadProperties(const TQPXPropValues& values)
{
    if (values.HasProp(PR_ENTRYID)) {
        const UPropValue& id = values.GetValue(PR_ENTRYID);
        EntryID.SetData(static_cast<int32_t>(id.bin.cb), id.bin.lpb);
    } else {
        EntryID.Clear();
    }
    ReadString(values, PR_DISPLAY_NAME, DisplayName);
    ReadString(values, PR_SUBJECT, Subject);
    ReadString(values, PR_MESSAGE_CLASS, MessageClass);
    ReadString(values, PR_NORMALIZED_SUBJECT, NormalizedSubject);
    LastModificationTime = ReadTime(values, PR_LAST_MODIFICATION_TIME);
    if (values.HasProp(PR_ATTR_HIDDEN))
        Hidden = values.GetValue(PR_ATTR_HIDDEN).b != 0;
}

bool TQPXMapiMessage::AcceptsMessageClass(const std::string&)
{
    return true;
}

// ---- TQPXMapiMessageMail -----------------------------------------------------------------------

int32_t TQPXMapiMessageMail::GetRequiredProperties(TMessageClassRequiredProperties& tags)
{
    TQPXMapiMessage::GetRequiredProperties(tags);
    tags.insert(tags.end(), {PR_CLIENT_SUBMIT_TIME, PR_MESSAGE_DELIVERY_TIME, PR_IMPORTANCE,
                             PR_MSG_EDITOR_FORMAT, PR_HASATTACH});
    return static_cast<int32_t>(tags.size()) - 1;
}

void TQPXMapiMessageMail::ReadProperties(const TQPXPropValues& values)
{
    TQPXMapiMessage::ReadProperties(values);
    Recipients = std::make_unique<TQPXRecipients>(*this);
    ClientSubmitTime = ReadTime(values, PR_CLIENT_SUBMIT_TIME);
    DeliveryTime = ReadTime(values, PR_MESSAGE_DELIVERY_TIME);
    Importance = 1;
    if (values.HasProp(PR_IMPORTANCE)) {
        const LONG importance = values.GetValue(PR_IMPORTANCE).l;
        if (importance >= 0 && importance <= 2)
            Importance = importance;
    }
    EditorFormat = 0;
    if (values.HasProp(PR_MSG_EDITOR_FORMAT)) {
        const LONG format = values.GetValue(PR_MSG_EDITOR_FORMAT).l;
        if (format >= 1 && format <= 3)
            EditorFormat = format;
    }
    HasAttachments = !(values.HasProp(PR_HASATTACH) && values.GetValue(PR_HASATTACH).b == 0);
    if (!HasAttachments)
        Attachments = std::make_unique<TQPXAttachments>(*this, true);
}

bool TQPXMapiMessageMail::AcceptsMessageClass(const std::string& messageClass)
{
    return StringStartsWith(messageClass, "IPM.Note", true) ||
           StringStartsWith(messageClass, "IPM.Post", true);
}

// ---- TQPXMapiMessageContact --------------------------------------------------------------------

namespace {

struct TContactField {
    ULONG tag;
    std::string TQPXMapiMessageContact::*field;
};

const TContactField contactFields[] = {
    {PR_HOME_TELEPHONE_NUMBER, &TQPXMapiMessageContact::HomePhone},
    {PR_MOBILE_TELEPHONE_NUMBER, &TQPXMapiMessageContact::MobilePhone},
    {PR_BUSINESS_TELEPHONE_NUMBER, &TQPXMapiMessageContact::BusinessPhone},
    {PR_BUSINESS_FAX_NUMBER, &TQPXMapiMessageContact::BusinessFax},
    {PR_BUSINESS_HOME_PAGE, &TQPXMapiMessageContact::BusinessHomePage},
    {PR_COMPANY_NAME, &TQPXMapiMessageContact::CompanyName},
    {PR_COUNTRY, &TQPXMapiMessageContact::Country},
    {PR_LOCALITY, &TQPXMapiMessageContact::Locality},
    {PR_OFFICE_LOCATION, &TQPXMapiMessageContact::OfficeLocation},
    {PR_POSTAL_CODE, &TQPXMapiMessageContact::PostalCode},
    {PR_STATE_OR_PROVINCE, &TQPXMapiMessageContact::StateOrProvince},
    {PR_STREET_ADDRESS, &TQPXMapiMessageContact::StreetAddress},
    {PR_TITLE, &TQPXMapiMessageContact::Title},
    {PR_HOME_FAX_NUMBER, &TQPXMapiMessageContact::HomeFax},
    {PR_HOME_ADDRESS_COUNTRY, &TQPXMapiMessageContact::HomeCountry},
    {PR_HOME_ADDRESS_STATE_OR_PROVINCE, &TQPXMapiMessageContact::HomeStateOrProvince},
    {PR_HOME_ADDRESS_POSTAL_CODE, &TQPXMapiMessageContact::HomePostalCode},
    {PR_HOME_ADDRESS_CITY, &TQPXMapiMessageContact::HomeCity},
    {PR_HOME_ADDRESS_STREET, &TQPXMapiMessageContact::HomeStreet},
};

} // namespace

int32_t TQPXMapiMessageContact::GetRequiredProperties(TMessageClassRequiredProperties& tags)
{
    TQPXMapiMessage::GetRequiredProperties(tags);
    tags.insert(tags.end(), {PR_HOME_TELEPHONE_NUMBER,
                             PR_MOBILE_TELEPHONE_NUMBER,
                             PR_BUSINESS_TELEPHONE_NUMBER,
                             PR_BUSINESS_FAX_NUMBER,
                             PR_BUSINESS_HOME_PAGE,
                             PR_COMPANY_NAME,
                             PR_COUNTRY,
                             PR_LOCALITY,
                             PR_POSTAL_CODE,
                             PR_STATE_OR_PROVINCE,
                             PR_STREET_ADDRESS,
                             PR_TITLE,
                             PR_HOME_FAX_NUMBER,
                             PR_HOME_ADDRESS_COUNTRY,
                             PR_HOME_ADDRESS_STATE_OR_PROVINCE,
                             PR_HOME_ADDRESS_POSTAL_CODE,
                             PR_HOME_ADDRESS_CITY,
                             PR_HOME_ADDRESS_STREET,
                             PR_CONTACT_EMAIL2_ADDRTYPE,
                             PR_CONTACT_EMAIL1_ADDRTYPE,
                             PR_OFFICE_LOCATION});
    return static_cast<int32_t>(tags.size()) - 1;
}

void TQPXMapiMessageContact::ReadProperties(const TQPXPropValues& values)
{
    TQPXMapiMessage::ReadProperties(values);
    for (const TContactField& entry : contactFields)
        ReadString(values, entry.tag, this->*entry.field);
    EmailAddress1 = KeepAddress(values, PR_CONTACT_EMAIL1_ADDRTYPE);
    EmailAddress2 = KeepAddress(values, PR_CONTACT_EMAIL2_ADDRTYPE);
    ReadNamedProperties();
}

void TQPXMapiMessageContact::ReadNamedProperties()
{
    static constexpr LONG ids[] = {PidLidEmail1OriginalDisplayName, PidLidEmail2OriginalDisplayName,
                                   PidLidEmail3OriginalDisplayName, PidLidHtml};
    std::string* const fields[] = {&Email1DisplayName, &Email2DisplayName, &Email3DisplayName,
                                   &WebPage};
    GUID propertySet = PSETID_Address;
    MAPINAMEID names[4];
    MAPINAMEID* namePointers[4];
    for (int i = 0; i < 4; ++i) {
        names[i].lpguid = &propertySet;
        names[i].ulKind = MNID_ID;
        names[i].Kind.lID = ids[i];
        namePointers[i] = &names[i];
    }
    SPropTagArray* tags = nullptr;
    if (FAILED(message_->GetIDsFromNames(4, namePointers, MAPI_CREATE, &tags)) || tags == nullptr) {
        if (tags)
            MapiFreeBuffer(tags);
        return;
    }
    for (ULONG i = 0; i < tags->cValues; ++i)
        tags->aulPropTag[i] |= PT_STRING8;
    ULONG count = 0;
    SPropValue* values = nullptr;
    const HRESULT result = message_->GetProps(tags, 0, &count, &values);
    if (SUCCEEDED(result) && values) {
        for (ULONG i = 0; i < count && i < 4; ++i)
            if (PropType(values[i].ulPropTag) != PT_ERROR)
                *fields[i] = values[i].Value.lpszA ? values[i].Value.lpszA : "";
    }
    if (values)
        MapiFreeBuffer(values);
    MapiFreeBuffer(tags);
}

bool TQPXMapiMessageContact::AcceptsMessageClass(const std::string& messageClass)
{
    return StringStartsWith(messageClass, "IPM.Contact", true);
}

// ---- address book ------------------------------------------------------------------------------

TQPXMapiContainer::TQPXMapiContainer(IABContainer* container) : container_(container)
{
    const TQPXPropValues values(container, {PR_ENTRYID, PR_DISPLAY_NAME});
    if (values.HasProp(PR_ENTRYID)) {
        const UPropValue& id = values.GetValue(PR_ENTRYID);
        EntryID.SetData(static_cast<int32_t>(id.bin.cb), id.bin.lpb);
    }
    ReadString(values, PR_DISPLAY_NAME, DisplayName);
    Contacts = std::make_unique<TQPXMapiContainerContacts>(*this);
}

TQPXMapiContact::TQPXMapiContact(IMAPIProp* mailUser) : intf_(mailUser)
{
    ReadProperties(nullptr);
}

void TQPXMapiContact::ReadProperties(const TQPXPropValues* extra)
{
    const TQPXPropValues values(intf_.Get(), {PR_ENTRYID,
                                              PR_DISPLAY_NAME,
                                              PR_EMAIL_ADDRESS,
                                              PR_BUSINESS_TELEPHONE_NUMBER,
                                              PR_MOBILE_TELEPHONE_NUMBER,
                                              PR_HOME_TELEPHONE_NUMBER,
                                              PR_EMS_AB_PROXY_ADDRESSES,
                                              PR_NORMALIZED_SUBJECT,
                                              PR_BODY,
                                              PR_BUSINESS_FAX_NUMBER,
                                              PR_BUSINESS_HOME_PAGE,
                                              PR_COMPANY_NAME,
                                              PR_COUNTRY,
                                              PR_LOCALITY,
                                              PR_OFFICE_LOCATION,
                                              PR_POSTAL_CODE,
                                              PR_STATE_OR_PROVINCE,
                                              PR_STREET_ADDRESS,
                                              PR_TITLE,
                                              PR_ADDRTYPE});
    if (values.HasProp(PR_ENTRYID)) {
        const UPropValue& id = values.GetValue(PR_ENTRYID);
        EntryID.SetData(static_cast<int32_t>(id.bin.cb), id.bin.lpb);
    }
    const std::pair<ULONG, std::string*> fields[] = {
        {PR_DISPLAY_NAME, &DisplayName},
        {PR_EMAIL_ADDRESS, &EmailAddress},
        {PR_BUSINESS_TELEPHONE_NUMBER, &BusinessPhone},
        {PR_MOBILE_TELEPHONE_NUMBER, &MobilePhone},
        {PR_HOME_TELEPHONE_NUMBER, &HomePhone},
        {PR_NORMALIZED_SUBJECT, &NormalizedSubject},
        {PR_BODY, &Body},
        {PR_BUSINESS_FAX_NUMBER, &BusinessFax},
        {PR_BUSINESS_HOME_PAGE, &BusinessHomePage},
        {PR_COMPANY_NAME, &CompanyName},
        {PR_COUNTRY, &Country},
        {PR_LOCALITY, &Locality},
        {PR_OFFICE_LOCATION, &OfficeLocation},
        {PR_POSTAL_CODE, &PostalCode},
        {PR_STATE_OR_PROVINCE, &StateOrProvince},
        {PR_STREET_ADDRESS, &StreetAddress},
        {PR_TITLE, &Title},
        {PR_ADDRTYPE, &AddressType},
    };
    for (const auto& [tag, field] : fields)
        ReadString(values, tag, *field);
    if (AddressType == "SMTP")
        SmtpAddress = EmailAddress;
    else if (values.HasProp(PR_EMS_AB_PROXY_ADDRESSES))
        SmtpAddress = ExtractSmtpProxyAddress(values.GetValue(PR_EMS_AB_PROXY_ADDRESSES).MVszA);
    else if (SmtpAddress.empty() && extra && extra->HasProp(PR_EMS_AB_PROXY_ADDRESSES)) {
        SmtpAddress = ExtractSmtpProxyAddress(extra->GetValue(PR_EMS_AB_PROXY_ADDRESSES).MVszA);
        ReadString(*extra, PR_DISPLAY_NAME, DisplayName);
    }
}
