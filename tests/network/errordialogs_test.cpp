#include "network/errors/errordialogs.h"
#include "foundation/streams/componentvars.h"
#include "network/errors/errorreport.h"
#include "runtime/core/seam.h"
#include "tests/network/errortestsupport.h"
#include "tests/network/networktest.h"
#include "tests/screenshot.h"
#include "ui/controls/dialogcontrols.h"
#include "ui/controls/enhbuttons.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/hyperlinks.h"

#include <gtest/gtest.h>

#include <optional>

namespace errordialogs_test {

using namespace forms;

namespace {

class ErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialogs_.emplace(SetDialogHook, UnexpectedDialogHook());
        GetErrorReport().SetProductInformation(std::make_unique<TFixedProductInformation>());
        GetErrorReport().Settings->SetUserEmail("");
        SetReportUrl(server.Url("/report/default.asp") + "?submit=ok&build=%s&product=%s");
        openUrl_.emplace(SetErrorOpenUrlHook,
                         [this](const std::string& url) { opened.push_back(url); });
        form = std::make_unique<TBaseAppErrorFrm>(nullptr);
        form->ErrorText = "Cannot open file";
        form->ProductTitle = "Error Reporting";
        form->OnClosing = [this](TBaseAppErrorFrm&) { ++closings; };
    }
    void TearDown() override
    {
        form.reset();
        openUrl_.reset();
        SetReportUrl({});
        GetErrorReport().Settings->SetUserEmail("");
        GetErrorReport().SetProductInformation(nullptr);
        dialogs_.reset();
        Application().ProcessMessages();
    }

    std::optional<rt::TScopedSeam<TDialogHook>> dialogs_;
    std::optional<rt::TScopedSeam<TOpenUrlHook>> openUrl_;

    // Types a description, then clicks Send once the dialog is up.
    void DescribeAndSend(TDialogScript& script)
    {
        script.Then([this] { return form->Visible(); },
                    [this] {
                        form->DetailsMemo->Lines().SetTextStr("Clicked Install.");
                        TDialogScript::Click(form->SendBtn);
                    });
    }

    TComScope com;
    TTestHttpServer server;
    std::unique_ptr<TBaseAppErrorFrm> form;
    std::vector<std::string> opened;
    int closings = 0;
};

// "%APPNAME%" is the form variable (the short application name), not the application's title.
TEST_F(ErrorDialogTest, AppNameIsTheShortApplicationName)
{
    const std::string title = Application().Title();
    Application().SetTitle("Quillfen Search Setup");
    GetComponentVars().SetValue("APPNAME", "Quillfen Search");
    TBaseAppErrorFrm dialog(nullptr);
    const std::string caption = dialog.Caption();
    const std::string label = dialog.AutomaticErrorMsgLbl->Caption();
    GetComponentVars().RemoveValue("APPNAME");
    Application().SetTitle(title);
    EXPECT_EQ(caption, "Quillfen Search");
    EXPECT_EQ(label, "Quillfen Search has encountered a problem and needs to close. We are sorry "
                     "for the inconvenience. We have created an error report that you can send "
                     "to help us improve Quillfen Search.\r\n");
}

TEST_F(ErrorDialogTest, SendPostsTheReportAndAcceptsAReplyOfOne)
{
    server.Route("/report/default.asp",
                 [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, " 1\r\n"); });
    TDialogSeam seam;
    seam.Answer(mrOk);
    TDialogScript script;
    DescribeAndSend(script);

    EXPECT_EQ(form->ShowModal(), mrOk);
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Text, "Your report has been sent. Thank you.");
    EXPECT_EQ(closings, 1);
    const std::vector<TTestHttpRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target,
              "/report/default.asp?submit=ok&build=2510&product=nexorainstaller");
    const std::string& body = requests[0].body;
    EXPECT_EQ(body.rfind("Error occurred on ", 0), 0u) << body;
    EXPECT_NE(body.find("Error:\r\n  Cannot open file.\r\n\r\nError Report:"), std::string::npos)
        << body;
    EXPECT_NE(body.find("  Description of the problem:\r\n    Clicked Install.\r\n"),
              std::string::npos);
    EXPECT_NE(body.find("  Build: 2510\r\n"), std::string::npos);
    EXPECT_NE(body.find("System Information:"), std::string::npos);
    EXPECT_NE(body.find("Error Stack:"), std::string::npos);
}

TEST_F(ErrorDialogTest, RefusedOrFailedUploadOffersARetry)
{
    struct TCase {
        int status;
        const char* reply;
    };
    const TCase cases[] = {{200, "0"}, {200, ""}, {500, "1"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reply);
        server.Route("/report/default.asp",
                     [c](const TTestHttpRequest&, TTestHttpConnection& connection) {
                         connection.Respond(c.status, c.reply);
                     });
        TDialogSeam seam;
        seam.Answer(mrNo);
        TDialogScript script;
        DescribeAndSend(script);
        EXPECT_EQ(form->ShowModal(), mrCancel);
        ASSERT_EQ(seam.Asked.size(), 1u);
        EXPECT_EQ(seam.Asked[0].Type, mtWarning);
        EXPECT_EQ(seam.Asked[0].Text,
                  "An error occurred while sending the report. Do you want to try again?");
    }
    // Yes sends again; the second answer is accepted.
    int calls = 0;
    server.Route("/report/default.asp", [&calls](const TTestHttpRequest&, TTestHttpConnection& c) {
        c.Respond(200, ++calls == 1 ? "0" : "1");
    });
    TDialogSeam seam;
    seam.Answer(mrYes);
    seam.Answer(mrOk);
    TDialogScript script;
    DescribeAndSend(script);
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(calls, 2);
}

TEST_F(ErrorDialogTest, CancellingTheUploadClosesBothDialogsWithoutAMessage)
{
    server.Route("/report/default.asp", [](const TTestHttpRequest&, TTestHttpConnection& c) {
        if (c.Pause(20000))
            c.Respond(200, "1");
    });
    TDialogScript script;
    DescribeAndSend(script);
    script.Then(
        [] { return TDialogScript::FindForm<TBaseAppErrorSendFrm>() != nullptr; },
        [] { TDialogScript::Click(TDialogScript::FindForm<TBaseAppErrorSendFrm>()->CancelBtn); });
    const DWORD start = GetTickCount();
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_LT(GetTickCount() - start, 12000u);
    EXPECT_EQ(closings, 1);
}

TEST_F(ErrorDialogTest, InvalidEmailIsRefusedBeforeAnythingIsSent)
{
    TDialogSeam seam;
    seam.Answer(mrOk);
    TDialogScript script;
    script.Then([this] { return form->Visible(); },
                [this] {
                    form->ContactMeCheckBox->SetChecked(true);
                    form->EmailEdit->SetText("jo@localhost");
                    TDialogScript::Click(form->SendBtn);
                });
    script.Then([&seam] { return !seam.Asked.empty(); },
                [this] { TDialogScript::Click(form->DontSendBtn); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Text, "Please enter a valid email address.");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ErrorDialogTest, SavedEmailIsShownAndAValidOneIsKept)
{
    GetErrorReport().Settings->SetUserEmail("old@example.org");
    server.Route("/report/default.asp",
                 [](const TTestHttpRequest&, TTestHttpConnection& c) { c.Respond(200, "1"); });
    TDialogSeam seam;
    seam.Answer(mrOk);
    TDialogScript script;
    bool shownChecked = false;
    script.Then([this] { return form->Visible(); },
                [this, &shownChecked] {
                    shownChecked = form->ContactMeCheckBox->Checked() &&
                                   form->EmailEdit->Enabled() &&
                                   form->EmailEdit->Text() == "old@example.org";
                    form->EmailEdit->SetText("new@example.org");
                    TDialogScript::Click(form->SendBtn);
                });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(shownChecked);
    EXPECT_EQ(GetErrorReport().Settings->UserEmail(), "new@example.org");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].body.find("  Email: new@example.org\r\n"), std::string::npos);
}

TEST_F(ErrorDialogTest, SaveModeWritesTheReportToAFileAndRetriesWithAChosenOne)
{
    const std::string folder = MakeScratchFolder("ErrorDialogSave");
    // A target that cannot be written (the folder itself): the retry question, then Yes asks
    // for a file, and the report goes there.
    form->SaveMode = true;
    form->SaveFileName = folder;
    const std::string chosen = folder + "report.txt";
    TDialogSeam seam;
    seam.Answer(mrYes);
    seam.Answer(mrOk, chosen);
    seam.Answer(mrOk);
    TDialogScript script;
    bool linksHidden = false;
    script.Then([this] { return form->Visible(); },
                [this, &linksHidden] {
                    linksHidden =
                        !form->ViewReportLink->Visible() && form->SendBtn->Caption() == "&Save";
                    TDialogScript::Click(form->SendBtn);
                });
    script.Then([&seam] { return seam.Asked.size() == 1; },
                [this] { TDialogScript::Click(form->SendBtn); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(linksHidden);
    ASSERT_EQ(seam.Asked.size(), 3u);
    EXPECT_EQ(seam.Asked[0].Text,
              "An error occurred while saving the report. Do you want to try again?");
    EXPECT_EQ(seam.Asked[1].Kind, dkSaveFile);
    EXPECT_EQ(seam.Asked[1].FileName, "MVRErrorReport.txt");
    EXPECT_EQ(seam.Asked[2].Text, "The report has been saved in: " + chosen);
    EXPECT_EQ(ReadAll(chosen).rfind("Error occurred on ", 0), 0u);
    EXPECT_TRUE(server.Requests().empty());
    RemoveTree(folder);
}

TEST_F(ErrorDialogTest, ReportDetailsAndPrivacyLinks)
{
    SetPrivacyUrl("https://example.org/privacy");
    std::string shownReport;
    TDialogScript script;
    script.Then([this] { return form->Visible(); },
                [this] {
                    form->DetailsMemo->Lines().SetTextStr("Steps.");
                    form->ViewPrivacyLinkClick();
                    form->ViewReportLinkClick();
                });
    script.Then([] { return TDialogScript::FindForm<TBaseAppErrorInfoFrm>() != nullptr; },
                [&shownReport] {
                    auto* info = TDialogScript::FindForm<TBaseAppErrorInfoFrm>();
                    shownReport = info->ReportContainMemo->Lines().Text();
                    TDialogScript::Click(info->OKBtn);
                });
    script.Then([] { return TDialogScript::FindForm<TBaseAppErrorInfoFrm>() == nullptr; },
                [this] { TDialogScript::Click(form->DontSendBtn); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    SetPrivacyUrl({});
    EXPECT_TRUE(script.Finished());
    EXPECT_NE(shownReport.find("    Steps."), std::string::npos) << shownReport;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/privacy");
}

// With the toolkit's controls, as the program hands them in at start-up: the toolkit's header
// panel with the error icon, the caption and its bottom frame; its check boxes, created checked;
// its links, laid out from their widths and answering a click.
TEST_F(ErrorDialogTest, ToolkitControlsMakeTheDialog)
{
    ui::TErrorDialogControls toolkit;
    const rt::TScopedSeam<IErrorDialogControls*> controls(SetErrorDialogControls, &toolkit);
    form = std::make_unique<TBaseAppErrorFrm>(nullptr);
    form->ProductTitle = "Error Reporting";
    auto* header = dynamic_cast<ui::TQPXPanel2004*>(form->MainPanel);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->DrawBottomFrame());
    for (TCheckBox* box :
         {form->SystemInfoCheckBox, form->StackRegistersCheckBox, form->ContactMeCheckBox}) {
        EXPECT_NE(dynamic_cast<ui::TCheckBox95*>(box), nullptr);
        EXPECT_TRUE(box->Checked());
    }
    auto* report = dynamic_cast<ui::THyperLink*>(form->ViewReportLink);
    auto* privacy = dynamic_cast<ui::THyperLink*>(form->ViewPrivacyLink);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(privacy, nullptr);

    TDialogScript script;
    bool emailEnabled = false;
    TTextInCapture description;
    script.Then([this] { return form->Visible(); },
                [this] { TDialogScript::Click(form->ContactMeCheckBox); });
    script.Then([this] { return form->ContactMeCheckBox->Checked(); },
                [this, &emailEnabled, privacy] {
                    emailEnabled = form->EmailEdit->Enabled();
                    PostMessageA(privacy->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                    PostMessageA(privacy->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
                });
    script.Then([this] { return !opened.empty(); },
                [this, &description] {
                    const auto shot = CaptureWithChildren(form->Handle(), "network_error_dialog");
                    description = TextInCapture(*shot, ClientOriginInCapture(form->Handle()),
                                                *form->DescriptionLbl, form->Color());
                    TDialogScript::Click(form->DontSendBtn);
                });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_TRUE(emailEnabled);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], kDefaultPrivacyUrl);
    EXPECT_EQ(header->Caption(), "Error Reporting has encountered a problem");
    EXPECT_FALSE(header->Icon().Empty());
    // The bold line under the header shows in the picture.
    EXPECT_EQ(form->DescriptionLbl->Caption(), "Please tell us about this problem.");
    EXPECT_GE(form->DescriptionLbl->Top(), header->Top() + header->Height());
    EXPECT_GT(description.painted, 100);
    EXPECT_EQ(description.missing, 0);
    // The links size themselves to their texts; the dialog places them from those widths.
    EXPECT_EQ(privacy->Left() + privacy->Width(), form->ClientWidth() - 12);
    EXPECT_EQ(report->Left() + report->Width(), privacy->Left() - 10);
    form.reset();
}

} // namespace

}  // namespace errordialogs_test
