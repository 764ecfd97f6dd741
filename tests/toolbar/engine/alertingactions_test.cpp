#include "toolbar/engine/providers/alertingactions.h"

#include "tests/toolbar/engine/kvotestsupport.h"

#include <gtest/gtest.h>

#include <shlwapi.h>

#include <fstream>

namespace alertingactions_test {

namespace {

using namespace toolbarengine;

std::string Mail(const std::string& from, const std::string& subject, const std::string& url)
{
    return "<MAIL><MAIL_FROM>" + from + "</MAIL_FROM><MAIL_DATE>12/05</MAIL_DATE><MAIL_SUBJECT>" +
           subject + "</MAIL_SUBJECT><MAIL_URL_ACCESS>" + url + "</MAIL_URL_ACCESS></MAIL>";
}

std::string Xms(const std::string& type, const std::string& number)
{
    return "<XMS><DATE>12/08</DATE><TIME>10:30</TIME><MSISDN>" + number + "</MSISDN><TYPEMSG>" +
           type + "</TYPEMSG></XMS>";
}

std::string Service(const std::string& name, const std::string& unread, const std::string& list)
{
    return "<ALERTS service=\"" + name + "\"><STATUS>Authentified</STATUS><UNREAD>" + unread +
           "</UNREAD><LIST>" + list + "</LIST></ALERTS>";
}

// WEBMAIL with two mails and unread "3", SMS with unread "x" and three messages, one of another
// type between the others, and a third service with one mail.
const std::string kDocument =
    "<CONTENT stopdownload=\"2\">" +
    Service("WEBMAIL", "3", Mail("ann", "Hello", "http://m/1") + Mail("bob", "Re", "http://m/2")) +
    Service("SMS", "x", Xms("sms", "+331") + Xms("FAX", "+332") + Xms("Mms", "+333")) +
    Service("OTHER", "7", Mail("cy", "Hi", "http://o/1")) + "</CONTENT>";

class AlertingActions : public KVOTest {
protected:
    void SetUp() override
    {
        KVOTest::SetUp();
        live_ = rt::MakeComObject<TFolderLiveContentEngine>(folder_);
        actions_ = rt::MakeComObject<TAlertingActions>(live_.Get(), engine_.Get());
        SetValue(L"alerts", rt::Variant(rt::AnsiToWide(kDocument)));
    }
    void TearDown() override
    {
        actions_.Reset();
        KVOTest::TearDown();
    }
    // The result as TScriptedActions::Text with "|" for each CR LF; "failed" for another answer
    // than S_OK.
    std::string Run(const wchar_t* name, const wchar_t* valueName = L"alerts",
                    const std::vector<std::pair<std::wstring, rt::Variant>>& more = {})
    {
        const auto list = toolbarlib::NewPropertyList();
        if (valueName != nullptr)
            AddProperty(list.Get(), L"AlertConfigValue", rt::Variant(valueName));
        for (const auto& [n, value] : more)
            AddProperty(list.Get(), n, value);
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer =
            actions_->ExecuteAction(rt::TBStr(std::wstring_view(name)).Get(), list.Get(), &raw);
        std::string text = TScriptedActions::Text(rt::Variant::Attach(raw));
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.replace(at, 2, "|");
        return answer == S_OK ? text : "failed";
    }

    rt::ComPtr<TFolderLiveContentEngine> live_;
    rt::ComPtr<TAlertingActions> actions_;
};

TEST_F(AlertingActions, QuestionsAboutTheDocument)
{
    const struct {
        const wchar_t* action;
        std::string document; // what the "alerts" document answers
        std::string unset;    // and a value that is not set
    } cases[] = {
        {L"GetAlertsEmailMenuItems",
         "AlertEmailImage|ann - Hello|http://m/1|AlertEmailImage|bob - Re|http://m/2|"
         "AlertEmailImage|cy - Hi|http://o/1|:OleStr",
         ":OleStr"},
        // The message of another type is left out rather than shifting the lines after it.
        {L"GetAlertsXMSMenuItems",
         "AlertSMSImage|12/08 10:30 - +331||AlertMMSImage|12/08 10:30 - +333||:OleStr", ":OleStr"},
        {L"HasXMSItems", "True:Boolean", "False:Boolean"},
        {L"HasEmailItems", "True:Boolean", "False:Boolean"},
        {L"GetMessageUnreadCount", "3:Integer", "0:Integer"},
        {L"GetXMSUnreadCount", "0:Integer", "0:Integer"},
        {L"GetEmailUnreadCount", "3:Integer", "0:Integer"},
        {L"GetXMSItemsCount", "3:Integer", "0:Integer"},
        {L"GetEmailItemsCount", "3:Integer", "0:Integer"},
        {L"GetStopDownloadAlertsInterval", "120:Integer", "0:Integer"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.action), c.document) << rt::WideToAnsi(c.action);
        EXPECT_EQ(Run(c.action, L"unset"), c.unset) << rt::WideToAnsi(c.action);
        EXPECT_EQ(Run(c.action, nullptr), c.unset) << rt::WideToAnsi(c.action);
    }
    EXPECT_EQ(Traces(), "");
}

TEST_F(AlertingActions, DocumentValues)
{
    // A stream is read from its start.
    rt::ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(kDocument.data()),
                                    static_cast<UINT>(kDocument.size())));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_END, nullptr);
    SetValue(L"streamed", rt::Variant(static_cast<IUnknown*>(stream.Get())));
    EXPECT_EQ(Run(L"GetEmailItemsCount", L"streamed"), "3:Integer");
    EXPECT_EQ(Run(L"GetEmailItemsCount", L"streamed"), "3:Integer");
    // A document without a stop-download delay, an empty text, a number.
    SetValue(L"plain",
             rt::Variant(rt::AnsiToWide("<CONTENT>" + Service("SMS", "4", "") + "</CONTENT>")));
    EXPECT_EQ(Run(L"GetStopDownloadAlertsInterval", L"plain"), "0:Integer");
    EXPECT_EQ(Run(L"GetMessageUnreadCount", L"plain"), "4:Integer");
    SetValue(L"empty", rt::Variant(L""));
    EXPECT_EQ(Run(L"HasEmailItems", L"empty"), "False:Boolean");
    SetValue(L"number", rt::Variant(5));
    EXPECT_EQ(Run(L"GetEmailItemsCount", L"number"), "0:Integer");
    EXPECT_EQ(Traces(), "");
    // A document that does not parse answers as none, its messages traced at level 1.
    SetValue(L"broken", rt::Variant(L"<CONTENT><ALERTS"));
    EXPECT_EQ(Run(L"GetEmailUnreadCount", L"broken"), "0:Integer");
    EXPECT_EQ(Traces().rfind("trace 1 ", 0), 0u) << Traces();
}

TEST_F(AlertingActions, ImageByIdentityStatus)
{
    std::ofstream(folder_ + "\\unknown.png", std::ios::binary) << "U";
    std::ofstream(folder_ + "\\known.png", std::ios::binary) << "K";
    const std::vector<std::pair<std::wstring, rt::Variant>> images = {
        {L"UserUnknownImage", rt::Variant(L"unknown.png")},
        {L"UserIdentifiedImage", rt::Variant(L"known.png")}};
    const auto picked = [&]() -> std::string {
        const auto list = toolbarlib::NewPropertyList();
        for (const auto& [n, value] : images)
            AddProperty(list.Get(), n, value);
        VARIANT raw;
        VariantInit(&raw);
        const HRESULT answer = actions_->ExecuteAction(
            rt::TBStr(std::wstring_view(L"GetAlertingImage")).Get(), list.Get(), &raw);
        const rt::Variant result = rt::Variant::Attach(raw);
        rt::ComPtr<IStream> stream;
        if (answer != S_OK || !rt::Supports(result.AsUnknown(), stream))
            return "failed";
        char byte = 0;
        ULONG read = 0;
        stream->Read(&byte, 1, &read);
        return std::string(1, byte);
    };
    EXPECT_EQ(picked(), "U");
    for (const wchar_t* status : {L"identified", L"AUTHENTIFIED", L"Identified"}) {
        SetValue(L"UserIdentity_Status", rt::Variant(status));
        EXPECT_EQ(picked(), "K") << rt::WideToAnsi(status);
    }
    SetValue(L"UserIdentity_Status", rt::Variant(L"Unknown"));
    EXPECT_EQ(picked(), "U");
    DeleteFileA((folder_ + "\\unknown.png").c_str());
    EXPECT_EQ(picked(), "failed");
}

TEST_F(AlertingActions, NamesAndUnknownActions)
{
    BSTR names = SysAllocString(L"");
    ASSERT_EQ(actions_->GetActionNames(&names), S_OK);
    EXPECT_STREQ(names, L"GetAlertingImage,GetAlertsEmailMenuItems,GetAlertsXMSMenuItems,"
                        L"HasXMSItems,HasEmailItems,GetMessageUnreadCount,GetXMSUnreadCount,"
                        L"GetEmailUnreadCount,GetXMSItemsCount,GetEmailItemsCount,"
                        L"GetStopDownloadAlertsInterval");
    SysFreeString(names);
    EXPECT_EQ(actions_->SupportsAsynchronous(rt::TBStr(std::wstring_view(L"HasXMSItems")).Get()),
              S_FALSE);
    EXPECT_EQ(Run(L"gethelp"), "failed");
    EXPECT_EQ(Traces(), "trace 0 Unknown Alerting action name: gethelp\n");
    // The engine action manager's table makes the provider.
    ASSERT_EQ(engine_->Actions()->RegisterDefaultActions(live_.Get(), engine_.Get()), S_OK);
    EXPECT_TRUE(engine_->Actions()->IsActionRegistered(L"GetStopDownloadAlertsInterval"));
}

} // namespace

}  // namespace alertingactions_test
