// The alerting button: the identity status and the syndication address it picks, the caption
// with the unread sum, the alert menu for each status and document, the entries' pictures and
// clicks, the refresh interval, and a document loaded by a refresh shown at the next drop-down.
#include "toolbar/controls/alertingcontrol.h"

#include "forms/drawing/graphics.h"
#include "tests/screenshot.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

namespace alertingcontrol_test {

namespace {

using namespace toolbarcontrols;

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="AlertingButtonControl" ID="Alert">
    <PARAM NAME="BasicSyndicationURL" VALUE="http://feed/basic"/>
    <PARAM NAME="DetailedSyndicationURL" VALUE="http://feed/detailed"/>
    <PARAM NAME="UserUnknownCaption" VALUE="Sign in"/>
    <PARAM NAME="UserIdentifiedCaption" VALUE="%d new"/>
    <PARAM NAME="UserIdentifiedXMSCaption" VALUE="%d texts"/>
    <PARAM NAME="UserIdentifiedEmailsCaption" VALUE="%d mails"/>
    <PARAM NAME="UserIdentifiedXMSMenuCaption" VALUE="Text inbox"/>
    <PARAM NAME="UserIdentifiedEmailMenuCaption" VALUE="Mail inbox"/>
    <PARAM NAME="XMSInboxURL" VALUE="http://texts/inbox"/>
    <PARAM NAME="EmailsInboxURL" VALUE="http://mail/inbox"/>
    <PARAM NAME="DownloadFailedCaption" VALUE="No alerts"/>
    <PARAM NAME="UserUnknownMenuCaption" VALUE="Log in"/>
    <PARAM NAME="AuthenticationPageURL" VALUE="http://login/"/>
    <STREAM NAME="Alerts.XML"><RESOURCEFILE>alerts.xml</RESOURCEFILE></STREAM>
    <STREAM NAME="AlertXMSImage.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM>
    <STREAM NAME="AlertEmailImage.bmp"><RESOURCEFILE>blue.bmp</RESOURCEFILE></STREAM>
  </CONTROL>
  <CONTROL TYPE="AlertingButtonControl" ID="NoStream">
    <PARAM NAME="UserUnknownCaption" VALUE="Sign in"/>
    <PARAM NAME="DownloadFailedCaption" VALUE="No alerts"/>
  </CONTROL>
  <CONTROL TYPE="AlertingButtonControl" ID="BadFormat">
    <PARAM NAME="UserIdentifiedCaption" VALUE="%s unread"/>
    <STREAM NAME="Alerts.XML"><RESOURCEFILE>alerts.xml</RESOURCEFILE></STREAM>
  </CONTROL>
</CONFIG>)";

const char kTwoServices[] = R"(<CONTENT stopdownload="15">
  <ALERTS service="WEBMAIL"><STATUS>OK</STATUS><UNREAD>4</UNREAD><LIST>
    <MAIL><MAIL_FROM>Ann</MAIL_FROM><MAIL_DATE>d</MAIL_DATE><MAIL_SUBJECT>Tea &amp; cake</MAIL_SUBJECT>
      <MAIL_URL_ACCESS>http://mail/1</MAIL_URL_ACCESS></MAIL>
    <MAIL><MAIL_FROM>Bob</MAIL_FROM><MAIL_DATE>d</MAIL_DATE><MAIL_SUBJECT>Hi</MAIL_SUBJECT>
      <MAIL_URL_ACCESS>http://mail/2</MAIL_URL_ACCESS></MAIL>
  </LIST></ALERTS>
  <ALERTS service="sms"><STATUS>OK</STATUS><UNREAD>3</UNREAD><LIST>
    <XMS><DATE>01/02</DATE><TIME>10:00</TIME><MSISDN>555</MSISDN><TYPEMSG>SMS</TYPEMSG></XMS>
    <XMS><DATE>01/02</DATE><TIME>11:00</TIME><MSISDN>556</MSISDN><TYPEMSG>mms</TYPEMSG></XMS>
    <XMS><DATE>01/02</DATE><TIME>12:00</TIME><MSISDN>557</MSISDN><TYPEMSG>FAX</TYPEMSG></XMS>
    <XMS><DATE>01/03</DATE><TIME>09:30</TIME><MSISDN>558</MSISDN><TYPEMSG>sms</TYPEMSG></XMS>
  </LIST></ALERTS>
</CONTENT>)";

class AlertingControl : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        WriteSolidBitmap("red.bmp", forms::clRed);
        WriteSolidBitmap("blue.bmp", forms::clBlue);
        script_->Answer(L"Navigate", rt::Variant(true));
    }
    void WriteDocument(const std::string& text) { WriteFileBytes(folder_ + "\\alerts.xml", text); }
    // The control made from the definition and initialised (which refreshes it).
    TTBAlertingControl* Make(size_t index = 0)
    {
        if (controls_.empty())
            LoadControls(kControls);
        const auto object = Create(index, NewAlertingControl);
        InitializeAll();
        rt::ComPtr<toolbarengine::IBaseVisualControlObject> visual;
        rt::Supports(object.Get(), visual);
        return dynamic_cast<TTBAlertingControl*>(visual.Get());
    }
    void Refresh(TTBAlertingControl* control)
    {
        rt::ComPtr<toolbarengine::IActions> actions;
        ASSERT_TRUE(rt::Supports(control->GetUnknown(), actions));
        rt::TBStr name(L"Refresh");
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(actions->ExecuteAction(name.Get(), nullptr, &result), S_OK);
        VariantClear(&result);
    }
    // The menu as lines: indentation by depth, the caption, "[image]" when it has one and
    // "-> address" when it opens one.
    static std::string Menu(TTBAlertingControl* control)
    {
        std::string text;
        const std::function<void(forms::TMenuItem*, int)> walk = [&](forms::TMenuItem* parent,
                                                                     int depth) {
            for (int i = 0; i < parent->Count(); ++i) {
                auto* item = dynamic_cast<TInternalAlertingMenuItem*>(parent->Items(i));
                text += std::string(depth * 2, ' ') + (item ? item->Caption() : "?") +
                        (item && item->ImageIndex() >= 0 ? " [image]" : "") +
                        (item && !item->Address().empty() ? " -> " + rt::WideToAnsi(item->Address())
                                                          : "") +
                        "\n";
                walk(parent->Items(i), depth + 1);
            }
        };
        if (control->PopupMenu() != nullptr)
            walk(control->PopupMenu()->Items(), 0);
        return text;
    }
};

TEST_F(AlertingControl, StatusPicksTheSyndicationAddressExactly)
{
    struct Case {
        const wchar_t* status;
        const char* expectedStatus;
        const char* address;
    } cases[] = {
        {nullptr, "Unknown", "http://feed/basic"},
        {L"", "Unknown", "http://feed/basic"},
        {L"Identified", "Identified", "http://feed/basic"},
        {L"Authentified", "Authentified", "http://feed/detailed"},
        {L"authentified", "authentified", "http://feed/basic"},
    };
    WriteDocument(kTwoServices);
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    for (const Case& c : cases) {
        SetValue(L"UserIdentity_Status", c.status ? rt::Variant(c.status) : rt::Variant());
        Refresh(control);
        EXPECT_EQ(rt::WideToAnsi(control->IdentityStatus()), c.expectedStatus);
        EXPECT_EQ(rt::WideToAnsi(control->SyndicationURL()), c.address) << c.expectedStatus;
    }
}

TEST_F(AlertingControl, IdentifiedShowsCountsWithInboxEntriesOnly)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument(kTwoServices);
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->Config());
    EXPECT_EQ(control->Button()->Caption(), "7 new");
    EXPECT_EQ(control->Button()->Hint(), "7 new");
    // The refresh built the menu before it read the document.
    EXPECT_EQ(Menu(control), "No alerts\n");
    control->DropDown(nullptr);
    EXPECT_EQ(Menu(control), "3 texts [image]\n"
                             "  Text inbox -> http://texts/inbox\n"
                             "4 mails [image]\n"
                             "  Mail inbox -> http://mail/inbox\n");
    EXPECT_EQ(control->PopupMenu()->Images(), control->AlertImages());
    EXPECT_EQ(control->Button()->DropDownMenu(), control->PopupMenu());
    EXPECT_EQ(Value(L"AlertsRefreshInterval"), "900");
}

TEST_F(AlertingControl, AuthentifiedListsMessagesAndMails)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Authentified"));
    WriteDocument(kTwoServices);
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    // The menu built by the initial refresh still showed the status before it: drop it down.
    control->DropDown(nullptr);
    EXPECT_EQ(Menu(control), "3 texts [image]\n"
                             "  01/02 10:00 - 555\n"
                             "  01/02 11:00 - 556\n"
                             "  01/03 09:30 - 558\n"
                             "4 mails [image]\n"
                             "  Ann - Tea && cake [image] -> http://mail/1\n"
                             "  Bob - Hi [image] -> http://mail/2\n");
    // Two entry pictures and the two mails'; the text-message pictures are not resources here.
    EXPECT_EQ(control->AlertImages()->Count(), 4);

    script_->calls.clear();
    control->PopupMenu()->Items()->Items(1)->Items(1)->Click();
    control->PopupMenu()->Items()->Items(0)->Items(0)->Click();
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Navigate(Uri=http://mail/2:OleStr)"}));
}

TEST_F(AlertingControl, CaptionSumsOnlyNumbersAndIntervalNeedsADelay)
{
    struct Case {
        const char* document;
        const char* caption;
        const char* interval;
    } cases[] = {
        {R"(<CONTENT stopdownload="0"><ALERTS service="WEBMAIL"><STATUS>OK</STATUS><UNREAD>x</UNREAD></ALERTS>
            <ALERTS service="SMS"><STATUS>OK</STATUS><UNREAD>2</UNREAD></ALERTS></CONTENT>)",
         "2 new", "<none>"},
        {R"(<CONTENT><ALERTS service="WEBMAIL"><STATUS>OK</STATUS><UNREAD>5</UNREAD></ALERTS>
            <ALERTS service="OTHER"><STATUS>OK</STATUS><UNREAD>1</UNREAD></ALERTS></CONTENT>)",
         "6 new", "<none>"},
        {R"(<CONTENT stopdownload="1"><ALERTS service="SMS"><STATUS>OK</STATUS><UNREAD>1</UNREAD></ALERTS></CONTENT>)",
         "1 new", "60"},
    };
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument(
        R"(<CONTENT><ALERTS service="SMS"><STATUS>OK</STATUS><UNREAD>0</UNREAD></ALERTS></CONTENT>)");
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    for (const Case& c : cases) {
        WriteDocument(c.document);
        Refresh(control);
        EXPECT_EQ(control->Button()->Caption(), c.caption) << c.document;
        EXPECT_EQ(Value(L"AlertsRefreshInterval"), c.interval) << c.document;
    }
}

TEST_F(AlertingControl, CaptionThatIsNoIntegerFormatStandsAsItIs)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument(kTwoServices);
    LoadControls(kControls);
    auto* control = Make(2);
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->Config());
    EXPECT_EQ(control->Button()->Caption(), "%s unread");
}

TEST_F(AlertingControl, MissingServicesGetTheirInbox)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Authentified"));
    WriteDocument(
        R"(<CONTENT><ALERTS service="WEBMAIL"><STATUS>OK</STATUS><UNREAD>2</UNREAD></ALERTS></CONTENT>)");
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    control->DropDown(nullptr);
    EXPECT_EQ(Menu(control), "0 texts [image]\n"
                             "  Text inbox -> http://texts/inbox\n"
                             "2 mails [image]\n"
                             "  Mail inbox -> http://mail/inbox\n");
}

TEST_F(AlertingControl, UnknownUserGetsTheLoginEntry)
{
    WriteDocument(kTwoServices);
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Button()->Caption(), "Sign in");
    EXPECT_EQ(Menu(control), "Log in -> http://login/\n");
    script_->calls.clear();
    control->PopupMenu()->Items()->Items(0)->Click();
    EXPECT_EQ(script_->calls, (std::vector<std::string>{
                                  "Navigate(Target=_blank:OleStr,Uri=http://login/:OleStr)"}));
}

TEST_F(AlertingControl, UnreadableDocumentIsTracedAndMissingStreamIsNot)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument("<CONTENT><BOGUS/></CONTENT>");
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->Config());
    EXPECT_EQ(control->Button()->Caption(), "Sign in");
    control->DropDown(nullptr);
    EXPECT_EQ(Menu(control), "No alerts\n");
    EXPECT_NE(Traces().find("trace 1 Failed to load alerts syndication XML."), std::string::npos)
        << Traces();

    auto* bare = Make(1);
    ASSERT_NE(bare, nullptr);
    const std::string before = Traces();
    Refresh(bare);
    EXPECT_FALSE(bare->Config());
    EXPECT_EQ(bare->Button()->Caption(), "Sign in");
    EXPECT_EQ(Traces(), before);
}

TEST_F(AlertingControl, DropDownShowsTheDocumentOfTheLastRefresh)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument(
        R"(<CONTENT><ALERTS service="SMS"><STATUS>OK</STATUS><UNREAD>1</UNREAD></ALERTS></CONTENT>)");
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    control->DropDown(nullptr);
    WriteDocument(
        R"(<CONTENT><ALERTS service="SMS"><STATUS>OK</STATUS><UNREAD>8</UNREAD></ALERTS></CONTENT>)");
    Refresh(control);
    // The refresh built its menu before it read the new document.
    EXPECT_EQ(Menu(control).substr(0, 8), "1 texts ");
    EXPECT_EQ(control->Button()->Caption(), "8 new");
    control->DropDown(nullptr);
    EXPECT_EQ(Menu(control).substr(0, 8), "8 texts ");
}

TEST_F(AlertingControl, Screenshot)
{
    SetValue(L"UserIdentity_Status", rt::Variant(L"Identified"));
    WriteDocument(kTwoServices);
    auto* control = Make();
    ASSERT_NE(control, nullptr);
    control->GetVisualControl()->SetTop(8);
    form_->Repaint();
    PumpForms(300);
    const auto shot = CaptureWithChildren(form_->Handle(), "toolbar_alerting_button");
    ASSERT_TRUE(shot);
}

} // namespace

}  // namespace alertingcontrol_test
