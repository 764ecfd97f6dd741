// The web popup control: its actions and their defaults, the show that waits for the page, the
// position table, the timer that follows the toolbar and closes after the delay, the script
// commands, the page's host settings, the "Content" stream, a new browser for every show, and
// its hooks gone with the control. The browser is the recording fake (Wine has no HTML engine).
#include "runtime/core/seam.h"
#include "tests/brandingpackage.h"
#include "tests/controls/controlobjectcast.h"
#include "tests/controls/fakepopupbrowser.h"
#include "tests/screenshot.h"
#include "tests/toolbar/engine/controltestsupport.h"
#include "toolbar/controls/webpopupcontrol.h"
#include "toolbar/lib/browser/webbrowserex.h"

#include <exdispid.h>
#include <gtest/gtest.h>
#include <ole2.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace webpopupcontrol_test {

using namespace toolbarcontrols;

namespace {

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="WebPopup" ID="Plain"/>
  <CONTROL TYPE="WebPopup" ID="Right">
    <PARAM NAME="Align" VALUE="right"/><PARAM NAME="Width" VALUE="200"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Center">
    <PARAM NAME="Align" VALUE="Center"/><PARAM NAME="Width" VALUE="301"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Fixed">
    <PARAM NAME="Left" VALUE="300"/><PARAM NAME="Top" VALUE="200"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="HalfFixed"><PARAM NAME="Left" VALUE="300"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Past">
    <PARAM NAME="Left" VALUE="5000"/><PARAM NAME="Top" VALUE="1000"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Page">
    <PARAM NAME="URL" VALUE="http://page/"/><PARAM NAME="CloseDelay" VALUE="3"/>
    <PARAM NAME="ShowScrollbars" VALUE="False"/><PARAM NAME="Height" VALUE="150"/></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Content">
    <PARAM NAME="URL" VALUE="http://unused/"/>
    <STREAM NAME="Content"><RESOURCEFILE>content.html</RESOURCEFILE></STREAM></CONTROL>
  <CONTROL TYPE="WebPopup" ID="Auto"><PARAM NAME="AutoClose" VALUE="True"/></CONTROL>
</CONFIG>)";

enum { kPlain, kRight, kCenter, kFixed, kHalfFixed, kPast, kPage, kContent, kAuto };

const char kScript[] = "tessaro:script:";

class WebPopupControlTest : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        form_->SetBounds(40, 40, 700, 60);
        std::ofstream(folder_ + "\\content.html", std::ios::binary) << "<html>hello</html>";
        WriteFileBytes(folder_ + "\\Branding\\ResourceStrings.txt",
                       Utf16(L"CustomHTMLScript=\"" + rt::AnsiToWide(kScript) + L"\""));
        toolbarlib::ReleaseBrandingManager();
        factorySeam_.emplace(SetWebPopupBrowserFactoryOverride,
                             [this]() -> std::unique_ptr<TWebPopupBrowser> {
                                 auto browser = std::make_unique<TFakePopupBrowser>();
                                 created_.push_back(browser.get());
                                 return browser;
                             });
        LoadControls(kControls);
    }
    void TearDown() override
    {
        ControlObjectTest::TearDown();
        factorySeam_.reset();
        form_->SetBounds(40, 40, 700, 60);
    }

    // The control object of the definition's control, with the toolbar form as its host unless
    // told otherwise.
    TWebPopupControl* Make(size_t index, bool hosted = true)
    {
        const rt::ComPtr<IUnknown> object = Create(index, NewWebPopupControl);
        rt::ComPtr<toolbarengine::IIEEventsListener> listener;
        EXPECT_TRUE(rt::Supports(object.Get(), listener));
        if (listener && hosted)
            listener->SetHostForm(form_);
        return ControlObjectAs<TWebPopupControl>(object.Get());
    }
    static TFakePopupBrowser* Browser(TWebPopupControl* control)
    {
        return dynamic_cast<TFakePopupBrowser*>(control->Browser());
    }
    static std::wstring Id(size_t index)
    {
        static const wchar_t* ids[] = {L"Plain", L"Right", L"Center",  L"Fixed", L"HalfFixed",
                                       L"Past",  L"Page",  L"Content", L"Auto"};
        return ids[index];
    }
    // "ShowPopup" through the engine, then the page completes: the container is up.
    TWebPopupControl* Shown(size_t index, bool hosted = true)
    {
        TWebPopupControl* control = Make(index, hosted);
        if (control == nullptr)
            return nullptr;
        Run(Id(index) + L".ShowPopup");
        Browser(control)->Complete();
        EXPECT_TRUE(control->Container()->Shown());
        return control;
    }
    static RECT Placed(TWebPopupControl* control)
    {
        RECT r{};
        GetWindowRect(control->Container()->Handle(), &r);
        return r;
    }

    std::vector<TFakePopupBrowser*> created_;
    std::optional<rt::TScopedSeam<TWebPopupBrowserFactory>> factorySeam_;
};

} // namespace

TEST_F(WebPopupControlTest, ShowUrlWithoutPropertiesOpensABlankPageWhenItHasLoaded)
{
    TWebPopupControl* control = Make(kPlain);
    ASSERT_NE(control, nullptr);
    rt::ComPtr<toolbarengine::IActions> actions;
    ASSERT_TRUE(rt::Supports(control->GetUnknown(), actions));
    BSTR names = nullptr;
    actions->GetActionNames(&names);
    const std::string list = rt::WideToAnsi(names ? names : L"");
    SysFreeString(names);
    EXPECT_NE(list.find("ShowPopup"), std::string::npos) << list;
    EXPECT_NE(list.find("ShowUrl"), std::string::npos) << list;

    // Without a typed property list there is nothing to show.
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(actions->ExecuteAction(rt::TBStr(L"ShowUrl").Get(), nullptr, &result), E_FAIL);
    EXPECT_EQ(control->Container(), nullptr);

    rt::Variant answer;
    EXPECT_EQ(Run(L"Plain.ShowUrl", answer, Parameters({}).Get()), S_OK);
    TFakePopupBrowser* browser = Browser(control);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->calls,
              (std::vector<std::string>{"navigate about:blank", "navigate about:blank"}));
    // The container waits for the page.
    TQPXIEDropDownContainer* container = control->Container();
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->Shown());
    EXPECT_TRUE(control->PendingShow());
    EXPECT_FALSE(control->Timer()->Enabled());
    EXPECT_EQ(control->Timer()->Interval(), 50u);
    EXPECT_FALSE(container->AutoClose());
    EXPECT_FALSE(container->FocusOnShow());
    EXPECT_TRUE(container->CanResize());

    browser->Complete();
    EXPECT_TRUE(container->Shown());
    EXPECT_FALSE(control->PendingShow());
    EXPECT_TRUE(control->Timer()->Enabled());
    EXPECT_EQ(control->Timer()->Elapsed, 0);
    const RECT placed = Placed(control);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 100);
    EXPECT_EQ(placed.right - placed.left, 320);
    EXPECT_EQ(placed.bottom - placed.top, 240);
    EXPECT_EQ(browser->Control()->Parent(), container);
    EXPECT_EQ(container->MouseHook(), nullptr);

    // A later completion (the page navigating on) does not pop it up again.
    container->CloseUp();
    browser->Complete();
    EXPECT_FALSE(container->Shown());

    // Properties of the call are the settings.
    EXPECT_EQ(Run(L"Plain.ShowUrl", answer,
                  Parameters({{L"URL", rt::Variant(L"http://x/")},
                              {L"Width", rt::Variant(250)},
                              {L"CanResize", rt::Variant(false)},
                              {L"CloseDelay", rt::Variant(2)}})
                      .Get()),
              S_OK);
    EXPECT_EQ(Browser(control)->calls,
              (std::vector<std::string>{"navigate about:blank", "navigate http://x/"}));
    EXPECT_EQ(container->Width(), 250);
    EXPECT_FALSE(container->CanResize());
    EXPECT_EQ(control->CloseDelay(), 2000);
}

TEST_F(WebPopupControlTest, PositionTable)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        size_t control;
        LONG left;
        LONG top;
        bool hosted = true;
    } cases[] = {
        {kPlain, 40, 100},
        {kRight, 40 + 700 - 200, 100},
        // (700 - 301) / 2 = 199.5, truncated.
        {kCenter, 40 + 199, 100},
        {kFixed, 300, 200},
        // Both or none: one alone leaves the popup under the toolbar.
        {kHalfFixed, 40, 100},
        // Past the right edge: right-aligned; past the bottom: above the point.
        {kPast, work.right - 320, 1000 - 240},
        // No toolbar window (yet): a popup of its own at the screen's corner.
        {kPlain, 0, 0, false},
    };
    for (const Case& c : cases) {
        TWebPopupControl* control = Shown(c.control, c.hosted);
        ASSERT_NE(control, nullptr);
        const RECT placed = Placed(control);
        EXPECT_EQ(placed.left, c.left) << rt::WideToAnsi(Id(c.control));
        EXPECT_EQ(placed.top, c.top) << rt::WideToAnsi(Id(c.control));
        EXPECT_LE(placed.right, work.right);
        EXPECT_LE(placed.bottom, work.bottom);
        control->Container()->CloseUp();
    }
}

TEST_F(WebPopupControlTest, TimerFollowsTheToolbarAndClosesAfterTheDelay)
{
    TWebPopupControl* control = Shown(kPage);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->CloseDelay(), 3000);
    TQPXIEDropDownContainer* container = control->Container();

    form_->SetBounds(90, 70, 700, 60);
    control->TimerTick();
    RECT placed = Placed(control);
    EXPECT_EQ(placed.left, 90);
    EXPECT_EQ(placed.top, 130);
    EXPECT_EQ(control->Timer()->Elapsed, 50);

    // 3000 ms are 60 ticks.
    for (int tick = 2; tick < 60; ++tick)
        control->TimerTick();
    EXPECT_TRUE(container->Shown());
    control->TimerTick();
    EXPECT_FALSE(container->Shown());
    EXPECT_FALSE(control->Timer()->Enabled());

    // A container closed otherwise stops the timer at its next tick.
    Run(L"Page.ShowPopup");
    Browser(control)->Complete();
    ASSERT_TRUE(control->Timer()->Enabled());
    container->CloseUp();
    control->TimerTick();
    EXPECT_FALSE(control->Timer()->Enabled());
}

TEST_F(WebPopupControlTest, ScriptCommandsTable)
{
    struct Case {
        std::wstring url;
        bool cancelled;
        bool open;
        const char* trace;
    } cases[] = {
        {L"tessaro:script:closewindow", true, false, nullptr},
        {L"TESSARO:Script:CloseWindow", true, false, nullptr},
        {L"tessaro:script:Reload", true, true, "trace 0 Reload is not a supported Script method."},
        {L"http://site/tessaro:script:closewindow", false, true, nullptr},
        {L"about:blank", false, true, nullptr},
    };
    TWebPopupControl* control = Make(kPlain);
    ASSERT_NE(control, nullptr);
    for (const Case& c : cases) {
        Run(L"Plain.ShowPopup");
        TFakePopupBrowser* browser = Browser(control);
        browser->Complete();
        ASSERT_TRUE(control->Container()->Shown());
        const std::string before = Traces();
        EXPECT_EQ(browser->BeforeNavigate(c.url), c.cancelled) << rt::WideToAnsi(c.url);
        EXPECT_EQ(control->Container()->Shown(), c.open) << rt::WideToAnsi(c.url);
        const std::string traced = Traces().substr(before.size());
        EXPECT_EQ(traced, c.trace ? std::string(c.trace) + "\n" : "") << rt::WideToAnsi(c.url);
    }
}

TEST_F(WebPopupControlTest, HostSettingsContentStreamAndANewBrowserPerShow)
{
    TWebPopupControl* page = Shown(kPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Browser(page)->calls,
              (std::vector<std::string>{"navigate about:blank", "navigate http://page/"}));
    EXPECT_EQ(Browser(page)->HostInfoFlags(), 12u);
    EXPECT_EQ(Browser(page)->OnShowContextMenu(), S_OK);
    EXPECT_EQ(page->Container()->Height(), 150);

    TWebPopupControl* plain = Shown(kPlain);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Browser(plain)->HostInfoFlags(), 4u);
    TQPXIEDropDownContainer* container = plain->Container();
    const size_t made = created_.size();
    Run(L"Plain.ShowPopup");
    TFakePopupBrowser* second = Browser(plain);
    EXPECT_EQ(created_.size(), made + 1);
    EXPECT_EQ(second, created_.back());
    EXPECT_EQ(plain->Container(), container);
    EXPECT_EQ(second->Control()->Parent(), nullptr);
    second->Complete();
    EXPECT_EQ(second->Control()->Parent(), container);

    // The stream is loaded instead of opening the address.
    TWebPopupControl* content = Shown(kContent);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(Browser(content)->calls,
              (std::vector<std::string>{"navigate about:blank", "stream <html>hello</html>"}));
}

TEST_F(WebPopupControlTest, TheControlGoingTakesItsContainersHooksAlong)
{
    TWebPopupControl* control = Shown(kAuto);
    ASSERT_NE(control, nullptr);
    TQPXIEDropDownContainer* container = control->Container();
    EXPECT_TRUE(container->AutoClose());
    EXPECT_TRUE(container->FocusOnShow());
    EXPECT_EQ(TQPXDropDownContainer::MouseHookContainer(), container);
    SendMessageA(Browser(control)->Page()->Handle(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), container);

    rt::ComPtr<toolbarengine::IBaseControlObject> base;
    ASSERT_TRUE(rt::Supports(objects_.back().Get(), base));
    base->FinalizeControl();
    base.Reset();
    objects_.pop_back();
    EXPECT_EQ(TQPXDropDownContainer::MouseHookContainer(), nullptr);
    EXPECT_EQ(TQPXDropDownContainer::MessageHookContainer(), nullptr);
}

TEST_F(WebPopupControlTest, Screenshot)
{
    if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
        GTEST_SKIP() << "reads the screen; runs alone as test_controls_screens";
    TWebPopupControl* control = Shown(kPlain);
    ASSERT_NE(control, nullptr);
    PumpForms(300);
    const RECT placed = Placed(control);
    // The toolbar and the popup below it, as the screen shows them.
    const RECT area{30, 30, placed.right + 10, placed.bottom + 10};
    forms::TBitmap shot(area.right - area.left, area.bottom - area.top, forms::pf24bit);
    const HDC screen = GetDC(nullptr);
    BitBlt(shot.Canvas().Handle(), 0, 0, shot.Width(), shot.Height(), screen, area.left, area.top,
           SRCCOPY);
    ReleaseDC(nullptr, screen);
    SaveScreenshot(shot, "controls_web_popup");

    const auto at = [&](LONG x, LONG y) { return PixelAt(shot, x - area.left, y - area.top); };
    const forms::TColor frame = forms::TColor(GetSysColor(COLOR_WINDOWFRAME));
    const int strip = GetSystemMetrics(SM_CYHSCROLL) + 1;
    EXPECT_EQ(at(placed.left, (placed.top + placed.bottom) / 2), frame);
    EXPECT_EQ(at(placed.right - 1, placed.top + 20), frame);
    // The line above the grip strip, and the page's colour above it.
    EXPECT_EQ(at(placed.left + 40, placed.bottom - 1 - strip), frame);
    EXPECT_EQ(at(placed.left + 40, placed.top + 20), forms::TColor(RGB(40, 160, 90)));
    // The grip draws something other than the strip's window colour in its corner.
    const forms::TColor window = forms::TColor(GetSysColor(COLOR_WINDOW));
    int marks = 0;
    for (LONG x = placed.right - 16; x < placed.right - 1; ++x)
        for (LONG y = placed.bottom - strip; y < placed.bottom - 1; ++y)
            marks += at(x, y) != window ? 1 : 0;
    EXPECT_GT(marks, 5);
    // The toolbar's form is right above it.
    EXPECT_EQ(at(placed.left + 5, placed.top - 5), forms::TColor(GetSysColor(COLOR_BTNFACE)));
}

// The production browser: the extended browser control's events, as the browser raises them,
// reach the popup's handlers.
TEST(WebPopupBrowser, TheBrowserControlsEventsReachThePopupsHandlers)
{
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        const std::unique_ptr<TWebPopupBrowser> browser = CreateWebPopupBrowser();
        auto* control = dynamic_cast<toolbarlib::TWebBrowserEx*>(browser->Control());
        ASSERT_NE(control, nullptr);
        std::vector<std::string> seen;
        browser->OnBeforeNavigate = [&](const std::wstring& url, bool& cancel) {
            seen.push_back("before " + rt::WideToAnsi(url));
            cancel = url == L"stop:";
        };
        browser->OnComplete = [&] { seen.push_back("complete"); };
        browser->OnGetHostInfo = [](DOCHOSTUIINFO& info) {
            info.dwFlags |= 12;
            return S_OK;
        };
        browser->OnShowContextMenu = [] { return S_OK; };

        // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel), its
        // arguments last first, the address and the answer by reference.
        for (const wchar_t* address : {L"stop:", L"http://go/"}) {
            VARIANT url;
            VariantInit(&url);
            V_VT(&url) = VT_BSTR;
            V_BSTR(&url) = SysAllocString(address);
            VARIANT args[7];
            for (VARIANT& arg : args)
                VariantInit(&arg);
            VARIANT_BOOL cancel = VARIANT_FALSE;
            V_VT(&args[0]) = VT_BOOL | VT_BYREF;
            V_BOOLREF(&args[0]) = &cancel;
            V_VT(&args[5]) = VT_VARIANT | VT_BYREF;
            V_VARIANTREF(&args[5]) = &url;
            DISPPARAMS params{args, nullptr, 7, 0};
            control->OnBrowserEvent(DISPID_BEFORENAVIGATE2, params, true);
            EXPECT_EQ(cancel, std::wstring(address) == L"stop:" ? VARIANT_TRUE : VARIANT_FALSE);
            VariantClear(&url);
        }
        DISPPARAMS none{};
        control->OnBrowserEvent(DISPID_DOCUMENTCOMPLETE, none, true);
        control->OnBrowserEvent(DISPID_NAVIGATECOMPLETE2, none, true);
        // The older event interface's copy of the same event is not counted twice.
        control->OnBrowserEvent(DISPID_DOCUMENTCOMPLETE, none, false);
        EXPECT_EQ(seen, (std::vector<std::string>{"before stop:", "before http://go/", "complete",
                                                  "complete"}));

        rt::ComPtr<IDocHostUIHandler> handler;
        ASSERT_TRUE(rt::Supports(control->Host().Get(), handler));
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        EXPECT_EQ(handler->GetHostInfo(&info), S_OK);
        EXPECT_EQ(info.dwFlags & 12, 12u);
        EXPECT_EQ(handler->ShowContextMenu(0, nullptr, nullptr, nullptr), S_OK);
    }
    OleUninitialize();
}

}  // namespace webpopupcontrol_test
