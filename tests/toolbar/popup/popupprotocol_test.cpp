// The popup blockers of two processes talk through hidden windows, a registered message and two
// named mappings: a peer process (tests/toolbar/popup/popuppeer.cpp) plays the other browser
// window.
#include "tests/toolbar/popup/popuptestsupport.h"
#include "toolbar/lib/popups/popupprotocol.h"

#include <gtest/gtest.h>

#include <exdispid.h>

#include <cstring>

namespace popupprotocol_test {

namespace {

using namespace popuptest;
using namespace toolbarlib;

std::string TempFile(const std::string& name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name + std::to_string(GetCurrentProcessId());
    DeleteFileA(path.c_str());
    return path;
}

// A mapping of one page made before the blocker's, filled with bytes that are not NUL.
class TForeignMapping {
public:
    explicit TForeignMapping(const char* name)
        : mapping_(
              CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name)),
          view_(static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 4096)))
    {
        if (view_)
            std::memset(view_, 'x', 4096);
    }
    ~TForeignMapping()
    {
        UnmapViewOfFile(view_);
        CloseHandle(mapping_);
    }
    TForeignMapping(const TForeignMapping&) = delete;
    TForeignMapping& operator=(const TForeignMapping&) = delete;

    uint8_t* View() const { return view_; }

private:
    HANDLE mapping_;
    uint8_t* view_;
};

int32_t Int32At(const uint8_t* view, size_t offset)
{
    int32_t value;
    std::memcpy(&value, view + offset, 4);
    return value;
}

// Clicks an anchor, so that the next new window is expected for its address.
void ClickAnchor(const TPage& page, const std::string& href, const char* target)
{
    auto anchor = MakeElement("A");
    anchor->Set("href", rt::Variant(href));
    anchor->Set("target", rt::Variant(target));
    page.Document->FireMouseDown(MakeMouseEvent(anchor.Get()).Get());
}

using PopupProtocol = PopupTest;

TEST_F(PopupProtocol, NotificationsReachTheBlockerOfAnotherProcess)
{
    auto blocker = NewBlocker();
    // No hidden window anywhere: nobody is told.
    ASSERT_TRUE(FindPopupWindows().empty());
    EXPECT_FALSE(NotifyPopupWindows(BrandingId(), pnExceptionsChanged, ""));

    const std::string log = TempFile("popuppeer.log");
    TPopupPeer peer(key_, log, "1", "2");
    ASSERT_TRUE(peer.WaitReady());
    ASSERT_EQ(FindPopupWindows().size(), 1u);

    blocker->RecordBlocked("http://blocked.com/");
    EXPECT_FALSE(NotifyPopupWindows(BrandingId(), pnPopupAllowed, "http://allowed.com/"));
    blocker->AddException(kSiteException, "http://friend.com/page");
    EXPECT_TRUE(NotifyPopupWindows(BrandingId(), pnNewWindowQuery, "http://new.com/"));
    LRESULT answer = 0;
    EXPECT_TRUE(QueryFirstPopupWindow(BrandingId(), pnNavigationQuery, "http://nav.com/", answer));
    EXPECT_EQ(answer, 2);
    EXPECT_FALSE(NotifyPopupWindows(BrandingId(), pnReservedQuery, ""));
    EXPECT_TRUE(NotifyPopupWindows(BrandingId(), pnSetNavigationMark, ""));

    EXPECT_EQ(peer.Quit(), 0);
    EXPECT_EQ(ReadLines(log),
              (std::vector<std::string>{"blocked http://blocked.com/ 1",
                                        "allowed http://allowed.com/", "newwindow http://new.com/",
                                        "navigation http://nav.com/", "exceptions friend.com 1"}));
    DeleteFileA(log.c_str());
    EXPECT_TRUE(FindPopupWindows().empty());
}

// Without handlers the queries get their default answers, and a receiver without the URL
// mapping answers 1 and does nothing.
TEST_F(PopupProtocol, DefaultAnswersAndAMissingUrl)
{
    const TPage page = MakePage("http://page.com/");
    auto blocker = AttachedBlocker(page);
    const HWND window = SinkOf(*blocker).HiddenWindow();
    const UINT message = RegisteredPopupNotificationMessage();
    ASSERT_NE(message, 0u);
    EXPECT_EQ(SendMessageA(window, message, pnPopupBlocked, 0), 1);
    EXPECT_EQ(SendMessageA(window, message, pnNewWindowQuery, 0), 1);
    EXPECT_TRUE(Heard.empty());
    EXPECT_FALSE(NotifyPopupWindows(BrandingId(), pnNewWindowQuery, "http://x.com/"));
    LRESULT answer = 0;
    EXPECT_FALSE(QueryFirstPopupWindow(BrandingId(), pnNavigationQuery, "http://x.com/", answer));
    EXPECT_EQ(answer, -1);
    // Code 4 marks only the receiver's own current connection.
    EXPECT_EQ(SendMessageA(window, message, pnSetNavigationMark, 0), 1);
    EXPECT_TRUE(blocker->Connection()->NavigationMark);
    page.Browser->FireEvent2(DISPID_NAVIGATECOMPLETE2);
    EXPECT_FALSE(blocker->Connection()->NavigationMark);
    // Other messages take the default path.
    EXPECT_EQ(SendMessageA(window, WM_USER + 7, 0, 0), 0);
}

TEST_F(PopupProtocol, TheNewWindowRecordReachesTheNextWindowsToolbar)
{
    const TPage page = MakePage("http://site.com/page");
    auto blocker = AttachedBlocker(page);
    page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
    const std::string output = TempFile("popuppeer.out");
    std::vector<uint8_t> bytes;
    std::string peerSaw;
    // While the new browser is made, the record is there to read, here and in another process.
    OnCreate = [&] {
        const TMappedView view = TMappedView::OpenForReading(kNewWindowMappingName);
        ASSERT_TRUE(view.Valid());
        bytes.assign(view.Data(), view.Data() + view.Size());
        EXPECT_EQ(RunChildProcess("\"" + TPopupPeer::Program() + "\" record " + BrandingId() +
                                      " \"" + key_ + "\"",
                                  output),
                  0);
        const std::vector<std::string> lines = ReadLines(output);
        peerSaw = lines.empty() ? "" : lines.front();
    };
    const auto openPopup = [&] {
        IDispatch* newWindow = nullptr;
        VARIANT_BOOL cancel = VARIANT_TRUE;
        page.Browser->FireNewWindow2(newWindow, cancel);
        EXPECT_EQ(cancel, VARIANT_FALSE);
        EXPECT_NE(newWindow, nullptr);
        if (newWindow)
            newWindow->Release();
        EXPECT_FALSE(TMappedView::OpenForReading(kNewWindowMappingName).Valid());
    };

    ClickAnchor(page, "http://site.com/pop%41", "_blank");
    openPopup();
    const int32_t opener = HandleToLong(page.Browser->Window());
    ASSERT_GE(bytes.size(), 4096u);
    EXPECT_EQ(Int32At(bytes.data(), 0), 20 + 2065);
    EXPECT_EQ(Int32At(bytes.data(), 4), opener);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[9])), "http://site.com/popA");
    EXPECT_EQ(bytes[9 + 20], 0);
    EXPECT_EQ(bytes[2058], 1);
    EXPECT_EQ(bytes[2059], 0);
    EXPECT_EQ(bytes[2060], 0);
    for (size_t i = 2061; i < 20 + 2065; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(peerSaw,
              "opener=" + std::to_string(opener) +
                  " expected=1 clicked=1 form=0 flash=0 length=20 url=http://site.com/popA");

    // A browser whose window cannot be read gives opener 0; an address of 3,000 characters keeps
    // its first 2,049, without NUL.
    page.Browser->HwndFails = true;
    const std::string longUrl = "http://site.com/" + std::string(2984, 'y');
    ClickAnchor(page, longUrl, "");
    openPopup();
    ASSERT_GE(bytes.size(), 3000u + 2065);
    EXPECT_EQ(Int32At(bytes.data(), 0), 3000 + 2065);
    EXPECT_EQ(Int32At(bytes.data(), 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[9]), 2049), longUrl.substr(0, 2049));
    EXPECT_EQ(bytes[2058], 1);
    EXPECT_EQ(peerSaw, "opener=0 expected=1 clicked=1 form=0 flash=0 length=2049 url=" +
                           longUrl.substr(0, 2049));
    DeleteFileA(output.c_str());
}

// An earlier mapping of the same name may be smaller than a URL needs and hold no NUL: senders
// write and receivers read only within the view.
TEST_F(PopupProtocol, MappingsSmallerThanTheUrlAreNeverPassed)
{
    const TPage page = MakePage("http://site.com/page");
    auto blocker = AttachedBlocker(page);
    page.Browser->FireEvent2(DISPID_DOCUMENTCOMPLETE);
    const HWND window = SinkOf(*blocker).HiddenWindow();
    {
        TForeignMapping blocked(kBlockedUrlMappingName);
        ASSERT_NE(blocked.View(), nullptr);
        SendMessageA(window, RegisteredPopupNotificationMessage(), pnPopupAllowed, 0);
        ASSERT_EQ(Heard.size(), 1u);
        EXPECT_EQ(Heard[0], "allowed " + std::string(4096, 'x'));

        const std::string longUrl = "http://site.com/" + std::string(5000, 'z');
        Heard.clear();
        blocker->RecordBlocked(longUrl);
        EXPECT_EQ(Heard, std::vector<std::string>{"blocked " + longUrl.substr(0, 4095) + " 1"});
        EXPECT_EQ(blocked.View()[4095], 0);
    }

    TForeignMapping record(kNewWindowMappingName);
    ASSERT_NE(record.View(), nullptr);
    // A toolbar starting now reads the foreign bytes as a record, within the page.
    const TPage next = MakePage("about:blank");
    auto nextBlocker = AttachedBlocker(next);
    EXPECT_EQ(SinkOf(*nextBlocker).ExpectedUrl(), std::string(2049, 'x'));
    EXPECT_TRUE(SinkOf(*nextBlocker).UserClicked());

    // A sender whose record is declared larger than the page writes within the page.
    const std::string longUrl = "http://site.com/" + std::string(5000, 'w');
    std::vector<uint8_t> seen;
    OnCreate = [&] { seen.assign(record.View(), record.View() + 4096); };
    ClickAnchor(page, longUrl, "");
    IDispatch* newWindow = nullptr;
    VARIANT_BOOL cancel = VARIANT_TRUE;
    page.Browser->FireNewWindow2(newWindow, cancel);
    if (newWindow)
        newWindow->Release();
    ASSERT_EQ(seen.size(), 4096u);
    EXPECT_EQ(Int32At(seen.data(), 0), static_cast<int32_t>(longUrl.size() + 2065));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&seen[9]), 2049), longUrl.substr(0, 2049));
    for (size_t i = 2061; i < 4096; ++i)
        ASSERT_EQ(seen[i], 0) << i;
}

} // namespace

}  // namespace popupprotocol_test
