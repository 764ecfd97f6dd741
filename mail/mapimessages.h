// Messages, contact messages, address-book containers and address entries, each reading its
// properties once, when it is created.
#pragma once

#include "mail/mapiprops.h"

#include "runtime/text/datetime.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TQPXMapiSession;
class TQPXMapiFolder;

class TQPXMapiMessage : public TQPXExtendedMapiBase {
public:
    TQPXMapiMessage(TQPXMapiSession* session, IMessage* message);

    // Reads the class's properties; a failing read raises EQPXMapiErrorWithCode. Create runs it.
    void Load();
    template <class T> static std::unique_ptr<T> Create(TQPXMapiSession* session, IMessage* message)
    {
        auto result = std::make_unique<T>(session, message);
        result->Load();
        return result;
    }

    // The interface held, else the message opened through its folder (not kept).
    rt::ComPtr<IMessage> GetMessageIntf();

    virtual void ReadProperties(const TQPXPropValues& values);
    // Fills the tags and returns the last index.
    virtual int32_t GetRequiredProperties(TMessageClassRequiredProperties& tags);
    virtual bool AcceptsMessageClass(const std::string& messageClass);

    TQPXMapiSession* Session = nullptr;
    TQPXMapiFolder* Folder = nullptr;
    TQPXEntryID EntryID;
    std::string DisplayName, Subject, NormalizedSubject;
    rt::TDateTime LastModificationTime = 0;
    bool Hidden = false;
    std::string MessageClass;

protected:
    rt::ComPtr<IMessage> message_;
    std::recursive_mutex lock_;
};

// Holders of a mail message's recipients and attachments; nothing here reads them.
class TQPXRecipients : public TQPXExtendedMapiBase {
public:
    explicit TQPXRecipients(TQPXMapiMessage& message) : message_(message) {}

private:
    std::recursive_mutex lock_;
    TQPXMapiMessage& message_;
};
class TQPXAttachments : public TQPXExtendedMapiBase {
public:
    // knownEmpty: the message says it has no attachments.
    TQPXAttachments(TQPXMapiMessage& message, bool knownEmpty)
        : message_(message), knownEmpty_(knownEmpty)
    {
    }
    bool KnownEmpty() const { return knownEmpty_; }

private:
    std::recursive_mutex lock_;
    TQPXMapiMessage& message_;
    bool knownEmpty_;
};

class TQPXMapiMessageMail : public TQPXMapiMessage {
public:
    using TQPXMapiMessage::TQPXMapiMessage;

    void ReadProperties(const TQPXPropValues& values) override;
    int32_t GetRequiredProperties(TMessageClassRequiredProperties& tags) override;
    // "IPM.Note..." and "IPM.Post...", any letter case.
    bool AcceptsMessageClass(const std::string& messageClass) override;

    rt::TDateTime ClientSubmitTime = 0, DeliveryTime = 0;
    int32_t Importance = 1;
    bool HasAttachments = true;
    std::unique_ptr<TQPXAttachments> Attachments;
    std::unique_ptr<TQPXRecipients> Recipients;
    int32_t EditorFormat = 0;
};

class TQPXMapiMessageContact : public TQPXMapiMessage {
public:
    using TQPXMapiMessage::TQPXMapiMessage;

    void ReadProperties(const TQPXPropValues& values) override;
    int32_t GetRequiredProperties(TMessageClassRequiredProperties& tags) override;
    // "IPM.Contact...", any letter case.
    bool AcceptsMessageClass(const std::string& messageClass) override;

    std::string HomePhone, MobilePhone, EmailAddress1, BusinessPhone, BusinessFax, BusinessHomePage,
        CompanyName, Country, Locality, OfficeLocation, PostalCode, StateOrProvince, StreetAddress,
        Title, EmailAddress2, HomeFax, HomeCountry, HomeStateOrProvince, HomePostalCode, HomeCity,
        HomeStreet, WebPage, Email1DisplayName, Email2DisplayName, Email3DisplayName;

private:
    // The display names and the web page are named properties; any failure leaves them empty.
    void ReadNamedProperties();
};

class TQPXMapiContainer;
// A holder for a container's entries; nothing here reads them.
class TQPXMapiContainerContacts : public TQPXExtendedMapiBase {
public:
    explicit TQPXMapiContainerContacts(TQPXMapiContainer& container) : container_(container) {}

private:
    std::recursive_mutex lock_;
    TQPXMapiContainer& container_;
};

class TQPXMapiContainer : public TQPXExtendedMapiBase {
public:
    // Reads the properties at once; a failing read raises EQPXMapiErrorWithCode.
    explicit TQPXMapiContainer(IABContainer* container);

    IABContainer* ContainerIntf() const { return container_.Get(); }
    TQPXEntryID EntryID;
    std::unique_ptr<TQPXMapiContainerContacts> Contacts;
    std::string DisplayName;

private:
    rt::ComPtr<IABContainer> container_;
    std::recursive_mutex lock_;
};

// A mail user or a distribution list.
class TQPXMapiContact : public TQPXExtendedMapiBase {
public:
    // Reads the properties at once; a failing read raises EQPXMapiErrorWithCode.
    explicit TQPXMapiContact(IMAPIProp* mailUser);

    // Extra, when given, supplies the proxy addresses and the display name of an entry whose own
    // properties name no SMTP address.
    void ReadProperties(const TQPXPropValues* extra);

    std::string DisplayName, NormalizedSubject, EmailAddress, AddressType, BusinessPhone,
        MobilePhone, HomePhone, SmtpAddress;
    IMAPIProp* Intf() const { return intf_.Get(); }
    TQPXEntryID EntryID;
    std::string Body, BusinessFax, BusinessHomePage, CompanyName, Country, Locality, OfficeLocation,
        PostalCode, StateOrProvince, StreetAddress, Title;

private:
    rt::ComPtr<IMAPIProp> intf_;
};

// The first proxy address with the prefix "SMTP:" (exact case), without it; empty when none.
std::string ExtractSmtpProxyAddress(const SLPSTRArray& addresses);
