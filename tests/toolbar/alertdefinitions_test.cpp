// Alerts documents: which documents load, what the model holds, the three loaders agreeing, the
// trace lines of what was refused, temporary files, and a randomized run over mutated documents.
#include "toolbar/lib/alertdefinitions.h"

#include "runtime/text/sysutils.h"
#include "tests/toolbar/tracefixture.h"
#include "toolbar/lib/branding/tracesink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace alertdefinitions_test {

using rt::ComPtr;
using namespace toolbarlib;

namespace {

// The alerts documents' temporary files now in the temporary folder.
int TemporaryFiles()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    WIN32_FIND_DATAA found;
    const HANDLE search =
        FindFirstFileA((std::string(temp) + "AlertConfigXML*.xml").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
        ++count;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

const char kMail[] = "<MAIL><MAIL_FROM>ann@example.com</MAIL_FROM><MAIL_DATE>12/05</MAIL_DATE>"
                     "<MAIL_SUBJECT>Hello</MAIL_SUBJECT>"
                     "<MAIL_URL_ACCESS>http://mail.example.com/1</MAIL_URL_ACCESS></MAIL>";

std::string Service(const std::string& name, const std::string& unread,
                    const std::string& list = "")
{
    return "<ALERTS service=\"" + name + "\"><STATUS>Authentified</STATUS><UNREAD>" + unread +
           "</UNREAD><LIST>" + list + "</LIST></ALERTS>";
}

class AlertDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(TraceServer::Register());
        FinalizeTraceSink();
        before_ = TemporaryFiles();
    }
    void TearDown() override
    {
        EXPECT_EQ(TemporaryFiles(), before_) << "a temporary file stayed";
        FinalizeTraceSink();
        CoUninitialize();
    }

    TraceServer server_;
    int before_ = 0;
};

TEST_F(AlertDocuments, WhichDocumentsLoad)
{
    const std::string webmail = Service("WEBMAIL", "3", kMail);
    struct Case {
        std::string document;
        HRESULT result;
        int services;
        bool stop;
        int delay;
        const char* traced; // part of a trace line, or nullptr
    } cases[] = {
        {"<CONTENT stopdownload=\"10\">" + webmail + "</CONTENT>", S_OK, 1, true, 600, nullptr},
        {"<CONTENT StopDownload=\"x\">" + webmail + "</CONTENT>", S_OK, 1, true, 300, nullptr},
        {"<CONTENT>" + webmail + "</CONTENT>", S_OK, 1, false, 0, nullptr},
        {"<?xml version=\"1.0\"?><!-- top --><content><!-- first -->" + webmail +
             Service("SMS", "0") + "</content>",
         S_OK, 2, false, 0, nullptr},
        {"<CONTENT></CONTENT>", E_FAIL, 0, false, 0, nullptr},
        {"<CONTENT><!-- only a comment --></CONTENT>", E_FAIL, 0, false, 0, nullptr},
        {"<CONTENT>" + Service("WEBMAIL", "") + "</CONTENT>", E_FAIL, 0, false, 0,
         "trace 1 Error: Invalid alert element definition \"ALERTS\" within xml structure "
         "\"CONTENT\". ServiceName or Status or UnreadItems are missing."},
        {"<CONTENT>" + webmail + Service("", "1") + "</CONTENT>", E_FAIL, 0, false, 0,
         "ServiceName or Status or UnreadItems are missing."},
        {"<CONTENT>" + webmail + "<NEWS/></CONTENT>", E_FAIL, 0, false, 0,
         "trace 1 Error: Unknown xml element \"NEWS\" within xml structure \"CONTENT\"."},
        // From the network: a document type is refused, with entities or without, whatever
        // element it names.
        {"<!DOCTYPE alerts [<!ENTITY n \"3\">]><CONTENT>" + Service("WEBMAIL", "&n;", kMail) +
             "</CONTENT>",
         E_FAIL, 0, false, 0,
         "trace 1 Error at line 0, char 0: A document type declaration is "
         "not allowed."},
        {"<!DOCTYPE CONTENT><CONTENT>" + webmail + "</CONTENT>", E_FAIL, 0, false, 0,
         "A document type declaration is not allowed."},
        {"<ALERTS/>", E_FAIL, 0, false, 0,
         "trace 1 Error at line 0, char 0: The XML top element \"ALERTS\" is invalid."},
        {"<CONTENT>" + webmail, E_FAIL, 0, false, 0, "trace 1 Error at line "},
        {"", E_FAIL, 0, false, 0, "trace 1 Error at line "},
    };
    for (const Case& c : cases) {
        FinalizeTraceSink();
        const TraceServer server;
        ComPtr<IAlertConfigDefinition> config;
        EXPECT_EQ(LoadAlertConfig(c.document, config), c.result) << c.document;
        if (c.result != S_OK) {
            EXPECT_FALSE(config) << c.document;
        } else if (config) {
            EXPECT_EQ(config->GetServices()->GetCount(), c.services) << c.document;
            EXPECT_EQ(config->HasStopDownload(), c.stop) << c.document;
            EXPECT_EQ(config->GetStopDownloadDelay(), c.delay) << c.document;
        } else {
            ADD_FAILURE() << "no configuration for " << c.document;
        }
        if (c.traced)
            EXPECT_NE(server.Log().find(c.traced), std::string::npos) << c.document << "\n"
                                                                      << server.Log();
        else
            EXPECT_EQ(server.Log().find("trace"), std::string::npos) << server.Log();
    }
}

TEST_F(AlertDocuments, ServicesAndTheirItems)
{
    const std::string mailWithoutSubject =
        "<MAIL><MAIL_FROM>bob</MAIL_FROM><MAIL_DATE>12/06</MAIL_DATE>"
        "<MAIL_URL_ACCESS>http://mail.example.com/2</MAIL_URL_ACCESS></MAIL>";
    const std::string mailWithoutAddress =
        "<MAIL><MAIL_FROM>eve</MAIL_FROM><MAIL_DATE>12/07</MAIL_DATE></MAIL>";
    const std::string sms = "<XMS><DATE>12/08</DATE><TIME>10:30</TIME><MSISDN>+3312345</MSISDN>"
                            "<TYPEMSG>MMS</TYPEMSG><EXTRA>ignored</EXTRA></XMS>";
    const std::string smsWithoutNumber = "<XMS><DATE>12/08</DATE><TYPEMSG>SMS</TYPEMSG></XMS>";
    const std::string document =
        "<CONTENT>" + Service("WEBMAIL", "12", kMail + mailWithoutSubject + mailWithoutAddress) +
        Service("SMS", "1", sms + smsWithoutNumber + "<OTHER/>") + "</CONTENT>";
    ComPtr<IAlertConfigDefinition> config;
    ASSERT_EQ(LoadAlertConfig(document, config), S_OK) << server_.Log();
    const ComPtr<IAlertElementsDefinitions> services = config->GetServices();
    ASSERT_EQ(services->GetCount(), 2);
    EXPECT_FALSE(services->GetItem(2));
    EXPECT_FALSE(services->GetItem(-1));
    EXPECT_FALSE(services->FindByServiceName(L"FAX"));

    const ComPtr<IAlertElementDefinition> mail = services->FindByServiceName(L"webmail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail.Get(), services->GetItem(0).Get());
    EXPECT_EQ(mail->GetStatus(), L"Authentified");
    EXPECT_EQ(mail->GetUnread(), L"12");
    const ComPtr<IAlertEmailElementsDefinitions> mails = mail->GetEmails();
    ASSERT_EQ(mails->GetCount(), 2); // the one without an access address is left out
    EXPECT_EQ(mails->GetItem(0)->GetFrom(), L"ann@example.com");
    EXPECT_EQ(mails->GetItem(0)->GetSubject(), L"Hello");
    EXPECT_EQ(mails->GetItem(0)->GetAccessUrl(), L"http://mail.example.com/1");
    EXPECT_EQ(mails->GetItem(1)->GetFrom(), L"bob");
    EXPECT_EQ(mails->GetItem(1)->GetSubject(), L"");
    EXPECT_EQ(mail->GetXMSs()->GetCount(), 0);

    const ComPtr<IAlertXMSElementsDefinitions> messages =
        services->FindByServiceName(L"Sms")->GetXMSs();
    ASSERT_EQ(messages->GetCount(), 1);
    EXPECT_EQ(messages->GetItem(0)->GetDate(), L"12/08");
    EXPECT_EQ(messages->GetItem(0)->GetTime(), L"10:30");
    EXPECT_EQ(messages->GetItem(0)->GetNumber(), L"+3312345");
    EXPECT_EQ(messages->GetItem(0)->GetMessageType(), L"MMS");

    // Each item left out says so, with where it stood.
    const std::string log = server_.Log();
    for (const char* item : {"MAIL", "XMS"})
        EXPECT_NE(log.find(std::string("trace 1 Error: Invalid alert element definition \"") +
                           item +
                           "\" within xml structure \"CONTENT~ALERTS~LIST\". ServiceName or "
                           "Status or UnreadItems are missing.\n"),
                  std::string::npos)
            << log;

    // The objects answer for their base interfaces too.
    ComPtr<IAlertDefinitionBaseObject> base;
    EXPECT_EQ(config->QueryInterface(__uuidof(IAlertDefinitionBaseObject),
                                     reinterpret_cast<void**>(base.GetAddressOf())),
              S_OK);
    ComPtr<IAlertDefinitionBaseObjects> list;
    EXPECT_EQ(mails->QueryInterface(__uuidof(IAlertDefinitionBaseObjects),
                                    reinterpret_cast<void**>(list.GetAddressOf())),
              S_OK);
    EXPECT_EQ(mails->Add(nullptr), E_POINTER);
}

TEST_F(AlertDocuments, TheThreeLoadersAgree)
{
    const std::string document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CONTENT>" +
                                 Service("WEBMAIL", "2", kMail) + Service("SMS", "x") +
                                 "</CONTENT>";
    ComPtr<IAlertConfigDefinition> fromBytes, fromText, fromStream;
    ASSERT_EQ(LoadAlertConfig(document, fromBytes), S_OK);
    // The text variant has no bytes to declare an encoding for.
    ASSERT_EQ(
        LoadAlertConfigFromText(rt::AnsiToWide(document.substr(document.find("?>") + 2)), fromText),
        S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    ULONG written = 0;
    stream->Write(document.data(), ULONG(document.size()), &written);
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(LoadAlertConfigFromStream(stream.Get(), fromStream), S_OK);
    for (IAlertConfigDefinition* config : {fromText.Get(), fromStream.Get()}) {
        ASSERT_EQ(config->GetServices()->GetCount(), 2);
        EXPECT_EQ(config->GetServices()->GetItem(1)->GetUnread(), L"x");
        EXPECT_EQ(config->GetServices()->GetItem(0)->GetEmails()->GetItem(0)->GetFrom(),
                  fromBytes->GetServices()->GetItem(0)->GetEmails()->GetItem(0)->GetFrom());
    }

    ComPtr<IAlertConfigDefinition> none;
    EXPECT_EQ(LoadAlertConfigFromText(L"<CONTENT>", none), E_FAIL);
    EXPECT_FALSE(none);
    EXPECT_EQ(LoadAlertConfigFromText(L"<!DOCTYPE alerts>" +
                                          rt::AnsiToWide(document.substr(document.find("?>") + 2)),
                                      none),
              E_FAIL);
    EXPECT_FALSE(none);
    EXPECT_EQ(LoadAlertConfigFromStream(nullptr, none), E_FAIL);
}

// Mutated documents: every load ends with a configuration and S_OK or with none and E_FAIL,
// nothing escapes and no temporary file stays (checked when the test ends).
TEST_F(AlertDocuments, MutatedDocumentsLoadOrFailCleanly)
{
    const std::string base = "<?xml version=\"1.0\"?><CONTENT stopdownload=\"3\">" +
                             Service("WEBMAIL", "3", std::string(kMail) + kMail) +
                             Service("SMS", "1",
                                     "<XMS><DATE>1</DATE><MSISDN>2</MSISDN><TYPEMSG>SMS</TYPEMSG>"
                                     "</XMS>") +
                             "</CONTENT>";
    const std::string alphabet = "<>/=\"'&;!?- abcXMLCONTENTALERTS\x01\xff";
    std::mt19937 random(20261214);
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = base;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random() % text.size();
            switch (random() % 3) {
            case 0:
                text.erase(at, 1 + random() % 12);
                break;
            case 1:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                text[at] = alphabet[random() % alphabet.size()];
                break;
            }
        }
        ComPtr<IAlertConfigDefinition> config;
        const HRESULT result = LoadAlertConfig(text, config);
        ASSERT_TRUE(result == S_OK || result == E_FAIL) << text;
        ASSERT_EQ(result == S_OK, bool(config)) << text;
        loaded += result == S_OK;
    }
    EXPECT_GT(loaded, 0);
}

} // namespace

}  // namespace alertdefinitions_test
