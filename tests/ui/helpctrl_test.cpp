// Help for a context id: where it comes from (mapping, web address, HTML Help), the request
// throttle and the reuse of the help window. HTML Help itself is replaced by a recording
// stand-in; only the binding to the system's control runs for real.
#include "ui/controls/helpctrl.h"

#include "foundation/system/pages.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace helpctrl_test {

using namespace ui;

namespace {

struct THtmlHelpCall {
    std::string File;
    UINT Command;
    DWORD_PTR Data;
};

class HelpCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsSeam_.emplace(SetHelpSettingsSource, [this] { return settings; });
        openerSeam_.emplace(SetHelpUrlOpener,
                            [this](const std::string& url) { opened.push_back(url); });
        ticksSeam_.emplace(SetHelpTickSource, [this] { return tick; });
        htmlHelpSeam_.emplace(SetHtmlHelpOverride,
                              [this](HWND, const char* file, UINT command, DWORD_PTR data) {
                                  calls.push_back({file, command, data});
                                  HWND answer = answers.empty() ? nullptr : answers.front();
                                  if (!answers.empty())
                                      answers.erase(answers.begin());
                                  return answer;
                              });
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        folder = path;
        folder.erase(folder.find_last_of('\\') + 1);
    }
    void TearDown() override
    {
        settingsSeam_.reset();
        openerSeam_.reset();
        ticksSeam_.reset();
        htmlHelpSeam_.reset();
        for (const auto& file : made)
            DeleteFileA((folder + file).c_str());
        if (window != nullptr)
            DestroyWindow(window);
    }
    // A file beside the test program, removed after the test.
    std::string MakeFile(const std::string& name)
    {
        std::ofstream(folder + name) << "<html></html>";
        made.push_back(name);
        return name;
    }
    // Asks for help after a pause long enough for the throttle.
    void Ask(int contextId)
    {
        tick += 1000;
        help.ShowContext(contextId);
    }

    THelpSettings settings;
    uint32_t tick = 100000;
    THelpCtrl help;
    std::vector<std::string> opened;
    std::vector<THtmlHelpCall> calls;
    std::vector<HWND> answers;
    std::string folder;
    std::vector<std::string> made;
    HWND window = nullptr;
    std::optional<rt::TScopedSeam<THelpUrlOpener>> openerSeam_;

private:
    std::optional<rt::TScopedSeam<THelpSettingsSource>> settingsSeam_;
    std::optional<rt::TScopedSeam<THelpTickSource>> ticksSeam_;
    std::optional<rt::TScopedSeam<THtmlHelpOverride>> htmlHelpSeam_;
};

} // namespace

TEST_F(HelpCtrlTest, RequestsWithinHalfASecondAreDropped)
{
    settings.WebHelpUrl = "http://127.0.0.1/help";
    tick = 5000;
    EXPECT_TRUE(help.ShowContext(1));
    tick = 5200;
    help.ShowContext(1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(help.LastRequestTick(), 5000u);
    tick = 5501; // more than 500 ms after the last accepted one
    help.ShowContext(1);
    EXPECT_EQ(opened.size(), 2u);

    // A wrapped counter is below the last tick: a new request.
    tick = 0xFFFFFF00u;
    help.ShowContext(1);
    tick = 20;
    help.ShowContext(1);
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_EQ(help.LastRequestTick(), 20u);

    // Other kinds and switched-off help do nothing, and never count as a request.
    bool handled = true;
    tick = 100000;
    EXPECT_TRUE(help.ShowHelp(2, 1, handled));
    EXPECT_FALSE(handled);
    settings.DisableHelpContents = true;
    help.ShowHelp(1, 1, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_EQ(help.LastRequestTick(), 20u);
    EXPECT_EQ(GetHelpCtrl(), GetHelpCtrl());
}

TEST_F(HelpCtrlTest, AMappingInTheBrandingIsTheOnlySource)
{
    const std::string page = MakeFile("nexora_help_42.htm");
    const std::string fallback = MakeFile("nexora_help_start.htm");
    settings.HasHelpFileMapping = true;
    settings.HelpFileMapping =
        "[HelpFileMapping]\r\n42=" + page + "\r\n7=nexora_missing.htm\r\n0=" + fallback + "\r\n";
    settings.WebHelpUrl = "http://127.0.0.1/help?id=@CONTEXTID@";
    settings.HelpFileName = MakeFile("nexora_help.chm");

    Ask(42);
    Ask(7);  // mapped file missing: the fallback
    Ask(13); // not mapped: the fallback
    EXPECT_EQ(opened,
              (std::vector<std::string>{folder + page, folder + fallback, folder + fallback}));

    // Without a usable fallback nothing opens, and neither the web nor HTML Help is asked.
    opened.clear();
    settings.HelpFileMapping = "[HelpFileMapping]\r\n0=nexora_missing.htm\r\n";
    Ask(13);
    settings.HelpFileMapping.clear(); // an empty mapping file still is the mapping
    Ask(13);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(calls.empty());
}

// The setup wizard's help link, like every page, goes through the page door, which opens an
// elevated run's pages as the desktop's user.
TEST_F(HelpCtrlTest, TheHelpAddressGoesThroughThePageDoor)
{
    openerSeam_.reset();
    std::vector<std::string> atDoor;
    const auto door = rt::ScopedSeam(SetPageOpenHook, TPageOpenHook([&](const TPageRequest& page) {
                                         atDoor.push_back(page.Url);
                                     }));
    settings.WebHelpUrl = "http://127.0.0.1/help?topic=@contextid@";
    Ask(7);
    EXPECT_EQ(atDoor, std::vector<std::string>{"http://127.0.0.1/help?topic=7"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(HelpCtrlTest, TheWebAddressOrTheLocalHelpFileByBrandingAndPolicy)
{
    const std::string chm = "nexora_help_local.chm";
    struct {
        const char* Name;
        const char* WebHelpUrl;
        bool ByPolicy;
        const char* ApplicationHelpUrl;
        bool LocalFile;
        const char* Opened; // empty: HTML Help is asked
    } const cases[] = {
        {"user address, local file", "http://127.0.0.1/user", false, "", true, ""},
        {"policy address, local file", "http://127.0.0.1/policy", true, "", true,
         "http://127.0.0.1/policy"},
        {"user address, no local file", "http://127.0.0.1/user", false, "", false,
         "http://127.0.0.1/user"},
        {"branding address, lower-case placeholder", "", false,
         "http://127.0.0.1/help?topic=@contextid@", false, "http://127.0.0.1/help?topic=42"},
        {"two placeholders", "http://127.0.0.1/@CONTEXTID@/x?c=@ContextId@", false, "", false,
         "http://127.0.0.1/42/x?c=42"},
        {"no address", "", false, "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        opened.clear();
        calls.clear();
        settings.WebHelpUrl = c.WebHelpUrl;
        settings.WebHelpUrlByPolicy = c.ByPolicy;
        settings.ApplicationHelpUrl = c.ApplicationHelpUrl;
        settings.HelpFileName = chm;
        if (c.LocalFile)
            MakeFile(chm);
        else
            DeleteFileA((folder + chm).c_str());
        answers = {HWND(1)}; // any window: the help is shown
        help = THelpCtrl();
        Ask(42);
        if (*c.Opened != '\0') {
            EXPECT_EQ(opened, std::vector<std::string>{c.Opened});
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].File, folder + chm);
            EXPECT_EQ(calls[0].Command, HH_HELP_CONTEXT_CMD);
            EXPECT_EQ(calls[0].Data, 42u);
        }
    }
}

TEST_F(HelpCtrlTest, HtmlHelpWindowIsReusedAndFailuresAreReported)
{
    settings.HelpFileName = MakeFile("nexora_help_window.chm");
    window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "help", WS_POPUP, 0, 0, 50, 50, nullptr,
                             nullptr, nullptr, nullptr);
    answers = {window};
    Ask(0); // context 0 asks for topic 10
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Data, 10u);
    EXPECT_EQ(help.HelpWindow(), window);

    ShowWindow(window, SW_MINIMIZE);
    Ask(5);
    EXPECT_EQ(calls.size(), 1u); // the open window comes back instead
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));

    // Once the window is gone, the context is tried, then the default topic, then a warning.
    DestroyWindow(window);
    window = nullptr;
    calls.clear();
    {
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrOk);
        Ask(5);
        ASSERT_EQ(dialogs.Asked.size(), 1u);
        EXPECT_EQ(dialogs.Asked[0].Text, "Unable to open the help file.");
        EXPECT_EQ(dialogs.Asked[0].Caption, "Warning");
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Command, HH_HELP_CONTEXT_CMD);
    EXPECT_EQ(calls[1].Command, HH_DISPLAY_TOPIC_CMD);
    EXPECT_EQ(calls[1].Data, 0u);
}

// The system's HTML Help control is bound by name; it is never called here (it opens windows).
TEST(HtmlHelpBinding, FindsTheSystemControl)
{
    const auto system = rt::ScopedSeam(SetHtmlHelpOverride, THtmlHelpOverride{});
    EXPECT_TRUE(IsHtmlHelpAvailable());
    EXPECT_NE(GetModuleHandleA("hhctrl.ocx"), nullptr);
}

} // namespace helpctrl_test
