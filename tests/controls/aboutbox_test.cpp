// The About box, shown for real: which links show and with what text, the caption with and
// without a title (and with the form variable left for the forms), the layout growing with the
// information text, one box at a time, link clicks through a handler or the URL seam under the
// hourglass, the taskbar style while shown, and a screenshot with every text.
#include "toolbar/controls/options/aboutbox.h"

#include "forms/drawing/icon.h"
#include "forms/framework/panels.h"
#include "forms/standardcontrols/stdctrls.h"
#include "foundation/streams/componentvars.h"
#include "tests/controls/controlstestsupport.h"
#include "tests/forms/formscript.h"
#include "tests/layoutcheck.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/hyperlinks.h"
#include "ui/controls/qpxlabels.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace aboutbox_test {

using namespace toolbarcontrols;

namespace {

struct TAboutArgs {
    std::string appName = "Tessaro Bar";
    std::string header = "Tessaro Toolbar";
    forms::TNotifyEvent onInformationClick;
    std::string informationText;
    std::string informationUrl;
    std::string title;
    forms::TNotifyEvent onWebClick;
    forms::TIcon* icon = nullptr;
    bool taskbar = false;
    std::string warning;
    std::string webText;
    std::string legal;
    std::string webUrl;
    std::string additional;
    std::string hint;
    std::string version = "Version 5.1 Build 301";
};

// What the open box showed.
struct TSeen {
    std::string caption;
    bool webLinkVisible = false;
    std::string webLinkCaption;
    bool informationVisible = false;
    std::string informationCaption;
    std::string infoText;
    std::string warningText;
    int infoBottom = 0;
    int informationTop = 0;
    int warningTop = 0;
    int clientHeight = 0;
};

class AboutBox : public ControlsTest {
protected:
    static void Show(const TAboutArgs& a)
    {
        ShowAboutBox(nullptr, a.appName, a.header, a.onInformationClick, a.informationText,
                     a.informationUrl, a.title, a.onWebClick, a.icon, a.taskbar, a.warning,
                     a.webText, a.legal, 0, a.webUrl, a.additional, a.hint, a.version);
    }
    // Shows the box, runs the step on it while it is open, then closes it.
    static void WhileOpen(const TAboutArgs& args, const std::function<void(TAboutFrm3&)>& step)
    {
        TFormScript script;
        script.Then([] { return OpenAboutBox() != nullptr && OpenAboutBox()->Visible(); },
                    [step] {
                        TAboutFrm3& box = *OpenAboutBox();
                        PumpMessages(50);
                        step(box);
                        box.SetModalResult(forms::mrOk);
                    });
        Show(args);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(OpenAboutBox(), nullptr);
    }
    static TSeen Observe(const TAboutArgs& args)
    {
        TSeen seen;
        WhileOpen(args, [&](TAboutFrm3& box) {
            seen.caption = box.Caption();
            seen.webLinkVisible = box.WebLink()->Visible();
            seen.webLinkCaption = box.WebLink()->Caption();
            seen.informationVisible = box.InformationWebLink()->Visible();
            seen.informationCaption = box.InformationWebLink()->Caption();
            seen.infoText = box.AboutInfoLbl()->Caption();
            seen.warningText = box.AboutWarningLbl()->Caption();
            seen.infoBottom = box.AboutInfoLbl()->Top() + box.AboutInfoLbl()->Height();
            seen.informationTop = box.InformationWebLink()->Top();
            seen.warningTop = box.AboutWarningLbl()->Top();
            seen.clientHeight = box.ClientHeight();
        });
        return seen;
    }
};

TEST_F(AboutBox, TextsLinksAndCaptionTable)
{
    TAboutArgs noWebUrl;
    noWebUrl.webText = "Our home page";
    noWebUrl.informationUrl = "http://info.example/";
    TAboutArgs titled;
    titled.title = "Tessaro Help";
    titled.webUrl = "http://home.example/";
    titled.legal = "Copyright notice.";
    titled.additional = "More text.";
    titled.warning = "Be careful.";
    TAboutArgs longInfo = noWebUrl;
    for (int i = 0; i < 40; ++i)
        longInfo.legal += " longer text that wraps";

    const TSeen a = Observe(noWebUrl);
    EXPECT_EQ(a.caption, "About Tessaro Bar");
    EXPECT_FALSE(a.webLinkVisible);
    EXPECT_TRUE(a.informationVisible);
    EXPECT_EQ(a.informationCaption, "http://info.example/");
    EXPECT_EQ(a.infoText, kAboutLegalNoticeFallback);
    EXPECT_EQ(a.warningText, kAboutWarningFallback);
    EXPECT_EQ(a.informationTop, a.infoBottom);
    EXPECT_GT(a.warningTop, a.informationTop + 10);

    const TSeen b = Observe(titled);
    EXPECT_EQ(b.caption, "Tessaro Help Tessaro Bar");
    EXPECT_TRUE(b.webLinkVisible);
    EXPECT_EQ(b.webLinkCaption, "http://home.example/");
    EXPECT_FALSE(b.informationVisible);
    EXPECT_EQ(b.infoText, "Copyright notice.\r\n\r\nMore text.");
    EXPECT_EQ(b.warningText, "Be careful.");
    EXPECT_EQ(b.warningTop, b.infoBottom + 10);

    // A long information text pushes the link and the warning down; the box grows.
    const TSeen c = Observe(longInfo);
    EXPECT_GT(c.informationTop, a.informationTop + 20);
    EXPECT_EQ(c.informationTop, c.infoBottom);
    EXPECT_GT(c.warningTop, a.warningTop + 20);
    EXPECT_EQ(c.clientHeight - c.warningTop, a.clientHeight - a.warningTop);

    // The form variable the forms expand (APPNAME) does not keep the placeholder; only one named
    // "%APPNAME%" does.
    const struct {
        const char* variable;
        const char* caption;
    } variables[] = {
        {"APPNAME", "Tessaro Help Tessaro Bar"},
        {"%APPNAME%", "Tessaro Help %APPNAME%"},
    };
    for (const auto& v : variables) {
        GetComponentVars().SetValue(v.variable, "Expanded elsewhere");
        const TSeen d = Observe(titled);
        GetComponentVars().RemoveValue(v.variable);
        EXPECT_EQ(d.caption, v.caption) << v.variable;
    }
}

TEST_F(AboutBox, LinksTaskbarAndASecondCall)
{
    TAboutArgs args;
    args.webUrl = "http://home.example/";
    args.webText = "Home page";
    args.informationUrl = "http://info.example/";
    args.informationText = "Privacy";
    args.taskbar = true;
    args.hint = "Version 5.1 (TB en) Build 301";
    std::vector<std::string> handled;
    args.onWebClick = [&](rt::TPersistent* sender) {
        handled.push_back(dynamic_cast<ui::THyperLink*>(sender) != nullptr ? "web link" : "?");
    };
    std::vector<std::pair<std::string, forms::TCursor>> opened;
    const auto opener = rt::ScopedSeam(SetAboutUrlOpenerHook, [&](const std::string& url) {
        opened.emplace_back(url, forms::Screen().Cursor());
    });
    std::vector<LONG_PTR> styles;
    bool appWindowWhileShown = false;
    int boxesAfterSecondCall = 0;
    forms::Screen().SetCursor(forms::crDefault);
    WhileOpen(args, [&](TAboutFrm3& box) {
        appWindowWhileShown = (GetWindowLongPtrA(box.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
        auto previous = box.WindowProc;
        box.WindowProc = [&styles, previous](forms::TMessage& message) {
            if (message.Msg == WM_STYLECHANGED &&
                message.WParam == static_cast<WPARAM>(GWL_EXSTYLE))
                styles.push_back(reinterpret_cast<STYLESTRUCT*>(message.LParam)->styleNew);
            previous(message);
        };
        EXPECT_EQ(box.VersionLbl()->Hint(), args.hint);
        EXPECT_TRUE(box.VersionLbl()->ShowHint());
        box.WebLink()->Click();
        box.InformationWebLink()->Click();
        Show(args);
        for (int i = 0; i < forms::Screen().FormCount(); ++i)
            if (dynamic_cast<TAboutFrm3*>(forms::Screen().Forms(i)) != nullptr)
                ++boxesAfterSecondCall;
    });
    EXPECT_EQ(handled, std::vector<std::string>{"web link"});
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, forms::TCursor>>{
                          {"http://info.example/", forms::crHourGlass}}));
    EXPECT_EQ(forms::Screen().Cursor(), forms::crDefault);
    EXPECT_EQ(boxesAfterSecondCall, 1);
    EXPECT_TRUE(appWindowWhileShown);
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.back() & WS_EX_APPWINDOW, 0);
}

TEST_F(AboutBox, EveryControlShowsWhole)
{
    TAboutArgs args;
    args.webUrl = "http://home.example/";
    args.webText = "www.home.example";
    args.informationUrl = "http://info.example/privacy";
    args.informationText = "Privacy statement";
    args.legal = "Copyright (C) the makers of Tessaro. All rights reserved.";
    args.additional = "Licensed to the test user.";
    args.warning = "This program is protected by law. Do not copy it without permission.";
    args.hint = "Version 5.1 (TB en) Build 301";
    std::vector<std::string> faults{"not shown"};
    WhileOpen(args, [&](TAboutFrm3& box) { faults = LayoutFaults(box); });
    EXPECT_TRUE(faults.empty()) << JoinLayoutFaults(faults);
}

TEST_F(AboutBox, Screenshot)
{
    TAboutArgs args;
    args.webUrl = "http://home.example/";
    args.webText = "www.home.example";
    args.informationUrl = "http://info.example/privacy";
    args.informationText = "Privacy statement";
    args.legal = "Copyright (C) the makers of Tessaro. All rights reserved.";
    args.additional = "Licensed to the test user.";
    args.warning = "This program is protected by law. Do not copy it without permission.";
    args.hint = "Version 5.1 (TB en) Build 301";
    forms::TIcon icon;
    // The product's own icon, as the toolbar gives it.
    icon.LoadFromFile(std::string(NEXORA_SOURCE_DIR) +
                      "\\samples\\branding\\Branding\\Resources\\ApplicationIcon.ico");
    args.icon = &icon;
    WhileOpen(args, [&](TAboutFrm3& box) {
        const auto shot = ShootForm(box, "controls_aboutbox");
        // The given icon in the header: its area as the icon draws itself over the header.
        const forms::TRect iconRect = box.AboutPanel()->IconRect();
        const int width = iconRect.right - iconRect.left;
        const int height = iconRect.bottom - iconRect.top;
        ASSERT_GT(width, 0);
        const forms::TColor header = PixelAt(*shot, iconRect.left - 1, iconRect.top);
        const auto expected = RenderToBitmap(
            width, height,
            [&](forms::TCanvas& canvas) {
                DrawIconEx(canvas.Handle(), 0, 0, icon.Handle(), width, height, 0, nullptr,
                           DI_NORMAL);
            },
            {}, header);
        auto similar = [](forms::TColor a, forms::TColor b) {
            return std::abs(GetRValue(a) - GetRValue(b)) <= 24 &&
                   std::abs(GetGValue(a) - GetGValue(b)) <= 24 &&
                   std::abs(GetBValue(a) - GetBValue(b)) <= 24;
        };
        // As much of the header is covered by the icon as the icon covers drawn on its own.
        int shown = 0;
        int drawn = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                shown += !similar(PixelAt(*shot, iconRect.left + x, iconRect.top + y), header);
                drawn += !similar(PixelAt(*expected, x, y), header);
            }
        EXPECT_GT(drawn, width * height / 10);
        EXPECT_GE(shown * 2, drawn);
        EXPECT_LE(shown, drawn * 2);
        // Both links are drawn in blue.
        for (ui::THyperLink* link : {box.WebLink(), box.InformationWebLink()}) {
            const forms::TPoint origin =
                box.ScreenToClient(link->ClientToScreen(forms::TPoint{0, 0}));
            bool blue = false;
            for (int x = 0; x < link->Width() && !blue; ++x)
                for (int y = 0; y < link->Height() && !blue; ++y)
                    blue = PixelAt(*shot, origin.x + x, origin.y + y) == RGB(0, 0, 255);
            EXPECT_TRUE(blue) << link->Caption();
        }
    });
}

} // namespace

}  // namespace aboutbox_test
