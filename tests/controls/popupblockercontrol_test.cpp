// The popup-blocker button: its caption and picture for each state of the blocker, the menu,
// a blocked popup (event, counts, animation, sound and the alert cursor over the page's content
// window), the toggle, allowing a site or page, the reset and the options.
#include "toolbar/controls/popupblockercontrol.h"

#include "tests/controls/controlobjectcast.h"
#include "tests/controls/controlstestsupport.h"
#include "tests/forms/dialog_seam.h"
#include "tests/screenshot.h"
#include "tests/toolbar/browserfakes.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace popupblockercontrol_test {

// shared-state: uses shared:popup_windows (the controls attach their blockers to the browser)

namespace {

using namespace toolbarcontrols;
using browserfakes::TFakeBrowser;
using browserfakes::TFakeDocument;

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="PopupBlockerButton" ID="Popups">
    <PARAM NAME="EnablePopupBlockerCaption" VALUE="Block popups"/>
    <PARAM NAME="AllowThisSiteCaption" VALUE="Allow site"/>
    <PARAM NAME="AllowThisPageOnlyCaption" VALUE="Allow page"/>
    <PARAM NAME="PopupBlockerResetCountCaption" VALUE="Reset"/>
    <PARAM NAME="PopupBlockerPreferencesCaption" VALUE="Options"/>
    <PARAM NAME="PopupBlockerPreferencesActiveSection" VALUE="PopupSection"/>
    <PARAM NAME="PopupsAllowedCaption" VALUE="%AllowedText%"/>
    <PARAM NAME="PopupsAllowedShortCaption" VALUE="Allowed"/>
    <PARAM NAME="PopupsDisallowedCaption" VALUE="Popups blocked"/>
    <PARAM NAME="PopupsBlockedCaption" VALUE="Some blocked"/>
    <PARAM NAME="PopupsBlockedShortCaption" VALUE="Blocked"/>
    <PARAM NAME="PopupsCountBlockedCaption" VALUE="%d blocked"/>
    <STREAM NAME="PopupBlocked.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM>
    <STREAM NAME="PopupSiteOk.bmp"><RESOURCEFILE>green.bmp</RESOURCEFILE></STREAM>
    <STREAM NAME="PopupAllowed.bmp"><RESOURCEFILE>gray.bmp</RESOURCEFILE></STREAM>
    <STREAM NAME="PopupAlertSound"><RESOURCEFILE>alert.wav</RESOURCEFILE></STREAM>
    <STREAM NAME="PopupCursor"><RESOURCEFILE>alert.cur</RESOURCEFILE></STREAM>
  </CONTROL>
</CONFIG>)";

const char kPage[] = "http://news.example/today";
const char kContentClass[] = "Internet Explorer_Server";

// A wave file of a few silent samples.
std::string WaveFile()
{
    const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const std::string samples(64, '\x80');
    return "RIFF" + u32(36 + static_cast<uint32_t>(samples.size())) + "WAVEfmt " + u32(16) +
           u16(1) + u16(1) + u32(8000) + u32(8000) + u16(1) + u16(8) + "data" +
           u32(static_cast<uint32_t>(samples.size())) + samples;
}

// A 32 x 32 monochrome cursor: a black square with its hot spot in the middle.
std::string CursorFile()
{
    const auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t imageSize = 40 + 8 + 128 + 128;
    std::string file = u16(0) + u16(2) + u16(1);
    file += std::string("\x20\x20\x00\x00", 4) + u16(16) + u16(16) + u32(imageSize) + u32(22);
    file += u32(40) + u32(32) + u32(64) + u16(1) + u16(1) + u32(0) + u32(256) + u32(0) + u32(0) +
            u32(0) + u32(0);
    file += std::string("\x00\x00\x00\x00\xff\xff\xff\x00", 8);
    file += std::string(128, '\0');   // colour bits: black
    file += std::string(128, '\x0f'); // mask: the left half opaque
    return file;
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool FileExists(const std::wstring& path)
{
    return !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class PopupBlockerControl : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        WriteSolidBitmap("red.bmp", forms::clRed, 16);
        WriteSolidBitmap("green.bmp", forms::clGreen, 16);
        WriteSolidBitmap("gray.bmp", forms::clGray, 16);
        WriteFileBytes(folder_ + "\\alert.wav", WaveFile());
        WriteFileBytes(folder_ + "\\alert.cur", CursorFile());
        SetValue(L"AllowedText", rt::Variant(L"Popups allowed"));
        script_->Answer(L"LoadPreferences", rt::Variant());

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kContentClass;
        RegisterClassA(&windowClass);
        browser_ = rt::MakeComObject<TFakeBrowser>();
        document_ = rt::MakeComObject<TFakeDocument>(kPage);
        browser_->ShowDocument(document_.Get());
        // An earlier content window of the same class: the last one is the page's.
        earlier_ = CreateWindowExA(0, kContentClass, "", WS_CHILD, 0, 0, 10, 10, browser_->Window(),
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
        content_ = CreateWindowExA(0, kContentClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80,
                                   browser_->Window(), nullptr, GetModuleHandleA(nullptr), nullptr);
        contentProc_ = GetWindowLongPtrA(content_, GWLP_WNDPROC);
        blocker_ = std::make_unique<toolbarlib::TPopupBlocker>(BlockerKey(), brandingId_);
    }
    void TearDown() override
    {
        ReleaseControls();
        blocker_.reset();
        ControlObjectTest::TearDown();
        document_.Reset();
        browser_.Reset(); // its window takes the content windows along
    }

    std::string BlockerKey() const { return key_ + "\\PopupBlocker"; }

    // The control made from the definition, handed the browser and the blocker the way the
    // toolbar form does it, and initialised; failEvents: its events fail.
    TTBPopupBlockerControl* Make(bool enabled = true, bool failEvents = false)
    {
        SetValue(L"PopupBlockerEnabled", rt::Variant(enabled));
        LoadControls(kControls);
        if (failEvents)
            failing_ = FailEvents(0);
        const auto object = Create(0, NewPopupBlockerControl);
        rt::ComPtr<toolbarengine::IIEEventsListener> listener;
        EXPECT_TRUE(rt::Supports(object.Get(), listener));
        listener->SetWebBrowser(static_cast<IWebBrowser2*>(browser_.Get()));
        listener->SetPopupBlocker(blocker_.get());
        InitializeAll();
        return ControlObjectAs<TTBPopupBlockerControl>(object.Get());
    }
    // Finalizes and releases the control objects, as the toolbar form does when it closes.
    void ReleaseControls()
    {
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
            if (rt::ComPtr<toolbarengine::IBaseControlObject> object;
                rt::Supports(it->Get(), object))
                object->FinalizeControl();
        }
        objects_.clear();
    }
    void CompleteDocument(TTBPopupBlockerControl& control)
    {
        control.DocumentComplete(nullptr, nullptr, nullptr);
    }
    static std::vector<std::string> MenuCaptions(TTBPopupBlockerControl& control)
    {
        std::vector<std::string> captions;
        forms::TMenuItem* root = control.Button()->DropDownMenu()->Items();
        for (int i = 0; i < root->Count(); ++i)
            captions.push_back(root->Items(i)->Caption() +
                               (root->Items(i)->Checked() ? " [x]" : "") +
                               (root->Items(i)->Enabled() ? "" : " (off)"));
        return captions;
    }
    LRESULT SetCursorAnswer()
    {
        return SendMessageA(content_, WM_SETCURSOR, reinterpret_cast<WPARAM>(content_),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }

    rt::ComPtr<TFakeBrowser> browser_;
    rt::ComPtr<TFakeDocument> document_;
    HWND earlier_ = nullptr;
    HWND content_ = nullptr;
    LONG_PTR contentProc_ = 0;
    std::unique_ptr<toolbarlib::TPopupBlocker> blocker_;
    TFailingEventsControl* failing_ = nullptr;
};

TEST_F(PopupBlockerControl, CaptionAndPictureFollowTheBlocker)
{
    struct TCase {
        bool enabled;
        bool showCount;
        int count;
        bool hideCount;
        std::string caption;
        std::string shortCaption;
        std::string picture;
    };
    const TCase cases[] = {
        {false, true, 5, false, "Popups allowed", "Allowed", "PopupAllowed"},
        {true, true, 0, false, "Popups blocked", "Popups blocked", "PopupBlocked"},
        {true, false, 3, false, "Popups blocked", "Popups blocked", "PopupBlocked"},
        {true, true, 3, true, "Some blocked", "Blocked", "PopupBlocked"},
        {true, true, 3, false, "3 blocked", "3 blocked", "PopupBlocked"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.caption + " " + std::to_string(c.count));
        blocker_->Config().SetBlockedUrls(c.count);
        blocker_->Config().SetHidePopupBlockerCount(c.hideCount);
        SetValue(L"ShowBlockedPopupCount", rt::Variant(c.showCount));
        TTBPopupBlockerControl* control = Make(c.enabled);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Button()->Text(), c.caption);
        EXPECT_EQ(control->Button()->ShortCaption(), c.shortCaption);
        EXPECT_EQ(control->PictureName(), c.picture);
        EXPECT_EQ(control->Button()->Down(), !c.enabled);
        EXPECT_TRUE(control->Button()->ShowHint());
        EXPECT_EQ(Value(L"BlockedCount"), std::to_string(c.count));
        TearDown();
        SetUp();
    }
}

TEST_F(PopupBlockerControl, MenuOrderAndASiteThatIsAllowed)
{
    blocker_->AddException(toolbarlib::kSiteException, "news.example");
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    // No page address yet: the allow items are on until the menu drops down on the page.
    EXPECT_EQ(MenuCaptions(*control),
              (std::vector<std::string>{"Block popups [x]", "-", "Allow site", "Allow page", "-",
                                        "Reset", "Options"}));
    control->Button()->DropDownMenu()->OnPopup(nullptr);
    EXPECT_FALSE(control->AllowSiteItem()->Enabled());
    EXPECT_FALSE(control->AllowPageItem()->Enabled());

    control->ApplyParams();
    EXPECT_TRUE(control->AllowSiteItem()->Enabled());
    CompleteDocument(*control);
    EXPECT_EQ(control->PageAddress(), kPage);
    EXPECT_EQ(control->PictureName(), "PopupSiteOk");
    EXPECT_EQ(MenuCaptions(*control),
              (std::vector<std::string>{"Block popups [x]", "-", "Allow site (off)",
                                        "Allow page (off)", "-", "Reset", "Options"}));
}

TEST_F(PopupBlockerControl, ABlockedPopupAnimatesSoundsAndShowsTheCursor)
{
    TTBPopupBlockerControl* control = Make(true, true);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(browser_->Events2().SinkCount(), 1u);
    EXPECT_EQ(SetCursorAnswer(), 0);

    blocker_->RecordBlocked("http://ads.example/pop");
    EXPECT_EQ(failing_->fired, std::vector<std::string>{"OnPopupBlocked"});
    EXPECT_NE(Traces().find("trace 0 Failed to execute OnPopupBlocked event."), std::string::npos)
        << Traces();
    EXPECT_EQ(Value(L"BlockedCount"), "1");
    EXPECT_EQ(Value(L"BlockedURLs"), "http://ads.example/pop\r\n");
    EXPECT_EQ(control->Button()->Text(), "1 blocked");
    EXPECT_EQ(control->Countdown(), 8);
    EXPECT_TRUE(control->Timer().Enabled());
    EXPECT_EQ(control->Timer().Interval(), 500u);
    const std::wstring firstSound = control->SoundFile();
    EXPECT_EQ(ReadFileBytes(firstSound), WaveFile());

    EXPECT_EQ(control->SubclassedWindow(), content_);
    ASSERT_NE(control->AlertCursor(), nullptr);
    EXPECT_EQ(SetCursorAnswer(), 1);
    EXPECT_EQ(GetCursor(), control->AlertCursor());

    std::vector<std::string> frames;
    for (int tick = 0; tick < 8; ++tick) {
        control->Tick();
        frames.push_back(control->PictureName());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"PopupBlocked", "PopupSiteOk", "PopupBlocked",
                                                "PopupSiteOk", "PopupBlocked", "PopupSiteOk",
                                                "PopupBlocked", "PopupBlocked"}));
    EXPECT_FALSE(control->Timer().Enabled());
    EXPECT_FALSE(control->CursorShown());
    EXPECT_EQ(control->AlertCursor(), nullptr);
    EXPECT_EQ(control->SubclassedWindow(), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(content_, GWLP_WNDPROC), contentProc_);
    EXPECT_EQ(SetCursorAnswer(), 0);

    // The next popup's sound replaces the first copy; the control takes the last one along.
    blocker_->RecordBlocked("http://ads.example/again");
    EXPECT_EQ(Value(L"BlockedCount"), "2");
    const std::wstring secondSound = control->SoundFile();
    EXPECT_NE(secondSound, firstSound);
    EXPECT_FALSE(FileExists(firstSound));
    EXPECT_TRUE(FileExists(secondSound));
    // Going in the middle of the animation gives the window its procedure back.
    EXPECT_EQ(control->SubclassedWindow(), content_);
    ReleaseControls();
    EXPECT_FALSE(FileExists(secondSound));
    EXPECT_EQ(GetWindowLongPtrA(content_, GWLP_WNDPROC), contentProc_);
    // The blocker no longer calls the control.
    blocker_->RecordBlocked("http://ads.example/late");
}

TEST_F(PopupBlockerControl, AWideContentWindowIsSubclassedWideAndMayGoFirst)
{
    // The content window's class again, in its wide form.
    DestroyWindow(earlier_);
    DestroyWindow(content_);
    ASSERT_TRUE(UnregisterClassA(kContentClass, GetModuleHandleA(nullptr)));
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Internet Explorer_Server";
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    const HWND wide =
        CreateWindowExW(0, windowClass.lpszClassName, L"", WS_CHILD, 0, 0, 50, 50,
                        browser_->Window(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(IsWindowUnicode(wide));
    const LONG_PTR original = GetWindowLongPtrW(wide, GWLP_WNDPROC);
    const auto setCursor = [&] {
        return SendMessageW(wide, WM_SETCURSOR, reinterpret_cast<WPARAM>(wide),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    SetValue(L"SoundWhenPopupIsBlocked", rt::Variant(false));
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);

    blocker_->RecordBlocked("http://ads.example/pop");
    EXPECT_EQ(control->SubclassedWindow(), wide);
    EXPECT_EQ(setCursor(), 1);
    for (int tick = 0; tick < 8; ++tick)
        control->Tick();
    EXPECT_EQ(GetWindowLongPtrW(wide, GWLP_WNDPROC), original);
    EXPECT_EQ(setCursor(), 0);

    // The window goes in the middle of the next animation: the control forgets it.
    blocker_->RecordBlocked("http://ads.example/again");
    EXPECT_EQ(control->SubclassedWindow(), wide);
    DestroyWindow(wide);
    EXPECT_EQ(control->SubclassedWindow(), nullptr);
    for (int tick = 0; tick < 8; ++tick)
        control->Tick();
    EXPECT_FALSE(control->Timer().Enabled());
    UnregisterClassW(windowClass.lpszClassName, GetModuleHandleW(nullptr));
}

TEST_F(PopupBlockerControl, WithoutAnimationSoundOrPointerOnlyTheCountsChange)
{
    for (const wchar_t* name :
         {L"AnimateWhenPopupIsBlocked", L"SoundWhenPopupIsBlocked", L"PointerWhenPopupIsBlocked"})
        SetValue(name, rt::Variant(false));
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    blocker_->RecordBlocked("http://ads.example/pop");
    EXPECT_EQ(Value(L"BlockedCount"), "1");
    EXPECT_FALSE(control->Timer().Enabled());
    EXPECT_TRUE(control->SoundFile().empty());
    EXPECT_EQ(control->SubclassedWindow(), nullptr);
    EXPECT_EQ(control->PictureName(), "PopupBlocked");
}

TEST_F(PopupBlockerControl, ToggleSwitchesTheBlockerAndReloadsThePage)
{
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(browser_->Events2().Log(), std::vector<std::string>{"Advise 1"});

    control->Button()->SetDown(true); // as a click does

    EXPECT_EQ(Value(L"PopupBlockerEnabled"), "False");
    EXPECT_TRUE(RegistryValue(ValuesKey(), "PopupBlockerEnabled"));
    EXPECT_FALSE(blocker_->Enabled());
    EXPECT_EQ(browser_->Events2().Log(), (std::vector<std::string>{"Advise 1", "Unadvise 1"}));
    EXPECT_EQ(browser_->Navigations, std::vector<std::string>{std::string("Navigate ") + kPage});
    EXPECT_EQ(control->Button()->Text(), "Popups allowed");
    EXPECT_EQ(control->PictureName(), "PopupAllowed");
    EXPECT_FALSE(control->EnableItem()->Checked());

    // The menu's enable item flips the button first.
    control->EnableItem()->Click();
    EXPECT_EQ(Value(L"PopupBlockerEnabled"), "True");
    EXPECT_TRUE(blocker_->Enabled());
    EXPECT_FALSE(control->Button()->Down());
    EXPECT_EQ(browser_->Events2().Log().back(), "Advise 2");
    EXPECT_EQ(browser_->Navigations.size(), 2u);
    EXPECT_EQ(control->Button()->Text(), "Popups blocked");
}

TEST_F(PopupBlockerControl, AllowSiteAndPage)
{
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    control->AllowSiteItem()->Click();
    EXPECT_EQ(Value(L"AllowedURLs"), "news.example 1");
    EXPECT_EQ(browser_->Navigations, std::vector<std::string>{std::string("Navigate ") + kPage});
    control->AllowPageItem()->Click();
    EXPECT_EQ(Value(L"AllowedURLs"), std::string("news.example 1 ") + kPage + " 0");
    EXPECT_EQ(browser_->Navigations.size(), 2u);
}

TEST_F(PopupBlockerControl, ARefusedSiteIsToldInTheUsersWords)
{
    const auto texts = TLocalisedTexts::Serve(
        "[ApplicationResourcestrings]\r\nPopupBlockerStringPrefCouldNotAddSiteMessage=\"This "
        "site cannot be allowed.\"\r\n");
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    browser_->LocationURL = L"http://bad host/";
    {
        TDialogSeam dialogs;
        dialogs.Answer(forms::mrOk);
        control->AllowThisSite();
        ASSERT_EQ(dialogs.Asked.size(), 1u);
        EXPECT_EQ(dialogs.Asked[0].Caption, "Information");
        EXPECT_EQ(dialogs.Asked[0].Text, "This site cannot be allowed.");
    }
    EXPECT_NE(Traces().find("trace 0 Could not allow the site: Invalid address"), std::string::npos)
        << Traces();
    EXPECT_TRUE(blocker_->Exceptions().empty());
    EXPECT_TRUE(browser_->Navigations.empty());
    // The page-only command says nothing and still publishes the list.
    SetValue(L"AllowedURLs", rt::Variant(L"stale"));
    control->AllowThisPageOnly();
    EXPECT_EQ(Value(L"AllowedURLs"), "");
    EXPECT_TRUE(browser_->Navigations.empty());
    toolbarlib::ReleaseResourcestringsRepository();
}

TEST_F(PopupBlockerControl, ResetCountAndOptions)
{
    blocker_->Config().SetBlockedUrls(4);
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(RegistryValue(BlockerKey(), "BlockedUrls"));
    control->ResetCount();
    EXPECT_EQ(Value(L"BlockedCount"), "0");
    EXPECT_FALSE(RegistryValue(BlockerKey(), "BlockedUrls"));
    EXPECT_EQ(control->Button()->Text(), "Popups blocked");

    control->ShowOptions();
    EXPECT_EQ(script_->calls,
              std::vector<std::string>{"LoadPreferences(ActiveSection=PopupSection:OleStr)"});
}

TEST_F(PopupBlockerControl, ApplyParamsTakesTheSharedValues)
{
    TTBPopupBlockerControl* control = Make();
    ASSERT_NE(control, nullptr);
    SetValue(L"BlockedCount", rt::Variant(int32_t(7)));
    SetValue(L"BlockedURLs", rt::Variant(L"http://a.example/\r\nhttp://b.example/"));
    SetValue(L"AllowedURLs", rt::Variant(L"  news.example 1 "));
    control->ApplyParams();
    EXPECT_EQ(blocker_->Config().BlockedUrls(), 7);
    EXPECT_EQ(blocker_->BlockedSites().Count(), 2);
    EXPECT_EQ(blocker_->Config().Exceptions(), "news.example 1");
    EXPECT_TRUE(blocker_->IsException(kPage));
    EXPECT_EQ(control->PictureName(), "PopupSiteOk");
    EXPECT_EQ(control->Button()->Text(), "7 blocked");
}

TEST_F(PopupBlockerControl, Screenshots)
{
    struct TCase {
        bool enabled;
        int count;
        const char* name;
        forms::TColor picture;
    };
    const TCase cases[] = {{false, 0, "toolbar_popupblocker_off", forms::clGray},
                           {true, 0, "toolbar_popupblocker_on", forms::clRed},
                           {true, 12, "toolbar_popupblocker_count", forms::clRed}};
    for (const TCase& c : cases) {
        blocker_->Config().SetBlockedUrls(c.count);
        TTBPopupBlockerControl* control = Make(c.enabled);
        ASSERT_NE(control, nullptr);
        PumpForms();
        auto shot = CaptureWithChildren(form_->Handle(), c.name);
        EXPECT_GT(BoundsOfColor(*shot, c.picture).right, 0) << c.name;
        TearDown();
        SetUp();
    }
}

} // namespace

}  // namespace popupblockercontrol_test
