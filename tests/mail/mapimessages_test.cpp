// Messages, contact messages and address entries opened through the session.
#include "tests/mail/mapifixtures.h"

#include "mail/mapierrors.h"
#include "mail/mapimessages.h"
#include "mail/mapisession.h"

namespace mapimessages_test {

namespace {

// 2000-01-01 00:00:00 as a file time, and the same moment as a date-time.
constexpr const char* fileTime2000 = "125911584000000000";
constexpr double dateTime2000 = 36526.0;

const std::string messageProfile = std::string(R"(
object message 00000000C001
  prop 0FFF0102 00000000C001
  prop 3001001E Budget note
  prop 0037001E RE: Budget
  prop 0E1D001E Budget
  prop 001A001E ipm.note.SMIME
  prop 10F4000B 1
  prop 59090003 2
  prop 0E1B000B 0
  prop 00170003 5
  prop 30080040 )") + fileTime2000 +
                                   R"(
  prop 00390040 )" + fileTime2000 + R"(
object message 00000000C002
  prop 0FFF000A 0x8004010F
  prop 001A001E IPM.Post
  prop 00170003 2
  prop 59090003 7
  prop 30080040 -5
object message 00000000C003
  prop 001A001E IPM.Contact
  prop 3001001E Jane Doe
  prop 3A09001E 555-1000
  prop 3A1C001E 555-2000
  prop 3A08001E 555-3000
  prop 3A16001E Example Ltd
  prop 3A19001E Room 4
  prop 3A5D001E 1 Home Street
  prop 3A59001E Hometown
  prop 80A7001E SMTP
  prop 8095001E jane@example.com
  named 8084 Jane (work)
  named 8094 Jane (home)
  named 802B http://jane.example.com
object message 00000000C004
  prop 001A001E IPM.Contact
  prop 80A7001E jd@example.com
  prop 8095001E EX
  fail GetIDsFromNames 80004005
object message 00000000C005
  fail GetProps 8004010E
object mailuser 00000000D001
  prop 3001001E Jane Doe
  prop 3002001E EX
  prop 3003001E /o=Example/cn=jane
  prop 800F101E X400:c=US;a= ;p=Example|smtp:lower@example.com|SMTP:jane@example.com
  prop 3A17001E Engineer
object mailuser 00000000D002
  prop 3002001E SMTP
  prop 3003001E john@example.com
  prop 800F101E SMTP:other@example.com
object distlist 00000000D003
  prop 3001001E Team
  prop 3002001E MAPIPDL
object abcont 00000000D004
  prop 0FFF0102 00000000D004
  prop 3001001E Global Address List
)";

class TMapiMessagesTest : public TMapiTest {
protected:
    void SetUp() override
    {
        TMapiTest::SetUp();
        standin_.Load(messageProfile);
        ASSERT_TRUE(session_.Logon());
    }
    void TearDown() override
    {
        session_.Logoff();
        standin_.ExpectAllReleased();
    }
    template <typename T> std::unique_ptr<T> Open(const std::string& hex, int32_t kind)
    {
        std::vector<BYTE> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        const TQPXEntryID id(static_cast<int32_t>(bytes.size()), bytes.data());
        std::unique_ptr<TQPXExtendedMapiBase> opened = session_.OpenEntry(&id, kind, 0);
        T* typed = dynamic_cast<T*>(opened.get());
        EXPECT_NE(typed, nullptr) << hex;
        if (typed)
            opened.release();
        return std::unique_ptr<T>(typed);
    }

    TQPXMapiSession session_;
};

TEST_F(TMapiMessagesTest, MailMessageFields)
{
    auto mail = Open<TQPXMapiMessageMail>("00000000C001", mokMessageMail);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->EntryID.ToHex(), "00000000C001");
    EXPECT_EQ(mail->DisplayName, "Budget note");
    EXPECT_EQ(mail->Subject, "RE: Budget");
    EXPECT_EQ(mail->NormalizedSubject, "Budget");
    EXPECT_EQ(mail->MessageClass, "ipm.note.SMIME");
    EXPECT_TRUE(mail->Hidden);
    EXPECT_DOUBLE_EQ(mail->LastModificationTime, dateTime2000);
    EXPECT_DOUBLE_EQ(mail->ClientSubmitTime, dateTime2000);
    EXPECT_EQ(mail->DeliveryTime, 0);
    EXPECT_EQ(mail->Importance, 1); // 5 is no importance
    EXPECT_EQ(mail->EditorFormat, 2);
    EXPECT_FALSE(mail->HasAttachments);
    ASSERT_TRUE(mail->Attachments);
    EXPECT_TRUE(mail->Attachments->KnownEmpty());
    EXPECT_TRUE(mail->Recipients);
    EXPECT_TRUE(standin_.Logged("GetProps 00000000C001 0FFF0102,3001001E,0037001E,0E1D001E,"
                                "30080040,10F4000B,001A001E,00390040,0E060040,00170003,59090003,"
                                "0E1B000B flags=0"));

    auto post = Open<TQPXMapiMessageMail>("00000000C002", mokMessageMail);
    ASSERT_TRUE(post);
    EXPECT_TRUE(post->EntryID.IsEmpty());
    EXPECT_EQ(post->Importance, 2);
    EXPECT_EQ(post->EditorFormat, 0);
    EXPECT_TRUE(post->HasAttachments);
    EXPECT_FALSE(post->Attachments);
    EXPECT_EQ(post->LastModificationTime, 0); // not convertible
    EXPECT_TRUE(post->GetMessageIntf());
}

TEST_F(TMapiMessagesTest, MessageClassesAccepted)
{
    auto mail = Open<TQPXMapiMessageMail>("00000000C002", mokMessageMail);
    auto contact = Open<TQPXMapiMessageContact>("00000000C003", mokMessageContact);
    auto plain = Open<TQPXMapiMessage>("00000000C002", mokMessage);
    ASSERT_TRUE(mail && contact && plain);
    struct {
        const char* messageClass;
        bool mail, contact;
    } cases[] = {
        {"IPM.Note", true, false},
        {"ipm.NOTE.Receipt", true, false},
        {"IPM.Post", true, false},
        {"IPM.Contact", false, true},
        {"ipm.contact.Custom", false, true},
        {"IPM.Appointment", false, false},
        {"IPM", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mail->AcceptsMessageClass(c.messageClass), c.mail) << c.messageClass;
        EXPECT_EQ(contact->AcceptsMessageClass(c.messageClass), c.contact) << c.messageClass;
        EXPECT_TRUE(plain->AcceptsMessageClass(c.messageClass)) << c.messageClass;
    }
    auto any = session_.OpenEntry(nullptr, mokAny, 0);
    EXPECT_EQ(any, nullptr);
}

TEST_F(TMapiMessagesTest, ContactMessageFieldsAndNamedProperties)
{
    auto contact = Open<TQPXMapiMessageContact>("00000000C003", mokMessageContact);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->DisplayName, "Jane Doe");
    EXPECT_EQ(contact->HomePhone, "555-1000");
    EXPECT_EQ(contact->MobilePhone, "555-2000");
    EXPECT_EQ(contact->BusinessPhone, "555-3000");
    EXPECT_EQ(contact->CompanyName, "Example Ltd");
    EXPECT_EQ(contact->OfficeLocation, "Room 4");
    EXPECT_EQ(contact->HomeStreet, "1 Home Street");
    EXPECT_EQ(contact->HomeCity, "Hometown");
    EXPECT_EQ(contact->Title, "");
    EXPECT_EQ(contact->EmailAddress1, ""); // an address type, not an address
    EXPECT_EQ(contact->EmailAddress2, "jane@example.com");
    EXPECT_EQ(contact->Email1DisplayName, "Jane (work)");
    EXPECT_EQ(contact->Email2DisplayName, "Jane (home)");
    EXPECT_EQ(contact->Email3DisplayName, "");
    EXPECT_EQ(contact->WebPage, "http://jane.example.com");
    EXPECT_TRUE(standin_.Logged("GetIDsFromNames count=4 flags=2"));
    EXPECT_TRUE(standin_.Logged("GetProps 00000000C003 9084001E,9094001E,90A4001E,902B001E "
                                "flags=0"));

    auto quiet = Open<TQPXMapiMessageContact>("00000000C004", mokMessageContact);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->EmailAddress1, "jd@example.com");
    EXPECT_EQ(quiet->EmailAddress2, "");
    EXPECT_EQ(quiet->Email1DisplayName, "");
    EXPECT_EQ(quiet->WebPage, "");
}

TEST_F(TMapiMessagesTest, UnreadableMessageRaisesOutOfOpenEntry)
{
    const BYTE bytes[] = {0, 0, 0, 0, 0xC0, 0x05};
    const TQPXEntryID id(6, bytes);
    for (int32_t kind : {mokMessage, mokMessageMail, mokMessageContact, mokAny}) {
        try {
            session_.OpenEntry(&id, kind, 0);
            FAIL() << kind;
        } catch (const EQPXMapiErrorWithCode& e) {
            EXPECT_EQ(e.ErrorCode(), 0x8004010Eu);
        }
    }
}

TEST_F(TMapiMessagesTest, MailUsersFindTheirSmtpAddress)
{
    auto exchange = Open<TQPXMapiContact>("00000000D001", mokMailUser);
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->DisplayName, "Jane Doe");
    EXPECT_EQ(exchange->AddressType, "EX");
    EXPECT_EQ(exchange->EmailAddress, "/o=Example/cn=jane");
    EXPECT_EQ(exchange->SmtpAddress, "jane@example.com");
    EXPECT_EQ(exchange->Title, "Engineer");

    auto smtp = Open<TQPXMapiContact>("00000000D002", mokMailUser);
    ASSERT_TRUE(smtp);
    EXPECT_EQ(smtp->SmtpAddress, "john@example.com");

    auto list = Open<TQPXMapiContact>("00000000D003", mokDistList);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->DisplayName, "Team");
    EXPECT_EQ(list->SmtpAddress, "");
    EXPECT_EQ(Open<TQPXMapiContact>("00000000D003", mokAny)->AddressType, "MAPIPDL");

    // Values of another read supply the address and the name of an entry that has none.
    char proxy[] = "SMTP:team@example.com";
    char name[] = "Team (list)";
    LPSTR proxies[] = {proxy};
    SPropValue extraValues[2] = {};
    extraValues[0].ulPropTag = PR_EMS_AB_PROXY_ADDRESSES;
    extraValues[0].Value.MVszA = {1, proxies};
    extraValues[1].ulPropTag = PR_DISPLAY_NAME;
    extraValues[1].Value.lpszA = name;
    const SRow row{0, 2, extraValues};
    const TQPXPropValues extra(row);
    list->ReadProperties(&extra);
    EXPECT_EQ(list->SmtpAddress, "team@example.com");
    EXPECT_EQ(list->DisplayName, "Team (list)");
}

TEST_F(TMapiMessagesTest, AddressBookContainer)
{
    auto container = Open<TQPXMapiContainer>("00000000D004", mokABContainer);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->DisplayName, "Global Address List");
    EXPECT_EQ(container->EntryID.ToHex(), "00000000D004");
    EXPECT_TRUE(container->Contacts);
    EXPECT_EQ(session_.OpenEntry(&container->EntryID, mokMailUser, 0), nullptr);
}

TEST(TMapiSmtpProxy, FirstExactPrefixWins)
{
    struct {
        std::vector<const char*> addresses;
        const char* expected;
    } cases[] = {
        {{"X400:c=US", "smtp:lower@example.com", "SMTP:upper@example.com"}, "upper@example.com"},
        {{"SMTP:first@example.com", "SMTP:second@example.com"}, "first@example.com"},
        {{"smtp:only@example.com"}, ""},
        {{"SMTP:"}, ""},
        {{}, ""},
    };
    for (auto& c : cases) {
        std::vector<LPSTR> items;
        for (const char* address : c.addresses)
            items.push_back(const_cast<LPSTR>(address));
        const SLPSTRArray array{static_cast<ULONG>(items.size()), items.data()};
        EXPECT_EQ(ExtractSmtpProxyAddress(array), c.expected);
    }
}

} // namespace

}  // namespace mapimessages_test
