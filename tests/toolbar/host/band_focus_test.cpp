// The band's keys and focus with the keyboard focus really inside the band. These run alone
// (test_toolbar_host_focus): other programs' windows would take the display's activation.
#include "forms/framework/application.h"
#include "tests/toolbar/host/bandforms.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <cstdlib>

namespace band_focus_test {

using bandsite::TBandHost;

namespace {

// A focusable control that records the messages sent to it.
class RecorderControl : public forms::TCustomControl {
public:
    explicit RecorderControl(forms::TComponent* owner) : forms::TCustomControl(owner)
    {
        SetTabStop(true);
    }
    std::vector<std::string> seen;
    bool recording = false;

protected:
    void Dispatch(forms::TMessage& message) override
    {
        if (recording) {
            const char* name = nullptr;
            switch (message.Msg) {
            case WM_CHAR:
                name = "WM_CHAR";
                break;
            case WM_KEYDOWN:
                name = "WM_KEYDOWN";
                break;
            case WM_KEYUP:
                name = "WM_KEYUP";
                break;
            case WM_PASTE:
                name = "WM_PASTE";
                break;
            case WM_COPY:
                name = "WM_COPY";
                break;
            case WM_CUT:
                name = "WM_CUT";
                break;
            case EM_SETSEL:
                name = "EM_SETSEL";
                break;
            case WM_UNDO:
                name = "WM_UNDO";
                break;
            case forms::CM_DIALOGKEY:
                name = "CM_DIALOGKEY";
                break;
            case forms::CM_WANTSPECIALKEY:
                name = "CM_WANTSPECIALKEY";
                break;
            default:
                break;
            }
            if (name != nullptr)
                seen.push_back(std::string(name) + " " + std::to_string(message.WParam));
        }
        forms::TCustomControl::Dispatch(message);
    }
};

class BandFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("NEXORA_TEST_FOCUS") == nullptr)
            GTEST_SKIP() << "needs the keyboard focus: runs as test_toolbar_host_focus";
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        band_ = rt::MakeComObject<TestBand>(&journal_);
        band_->makeForm = [this]() {
            auto* form = new TestBandForm(&journal_);
            first_ = new RecorderControl(form);
            first_->SetParent(form);
            first_->SetBounds(0, 0, 50, 20);
            second_ = new RecorderControl(form);
            second_->SetParent(form);
            second_->SetBounds(60, 0, 50, 20);
            return form;
        };
        host_ = std::make_unique<TBandHost>();
        ASSERT_EQ(host_->SetSite(static_cast<IDeskBand*>(band_.Get())), S_OK);
        host_->InsertBand(static_cast<IDeskBand*>(band_.Get()));
        TBandHost::Show(static_cast<IDeskBand*>(band_.Get()), true);
        host_->ShowFrame();
        SetForegroundWindow(host_->Frame());
        bandsite::PumpMessages();
    }
    void TearDown() override
    {
        if (!host_)
            return;
        SetModifiers(false, false, false);
        host_->Close(static_cast<IDeskBand*>(band_.Get()));
        band_.Reset();
        host_.reset();
        OleUninitialize();
    }
    static void SetModifiers(bool control, bool shift, bool alt)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_CONTROL] = control ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        state[VK_MENU] = alt ? 0x80 : 0;
        SetKeyboardState(state);
    }
    HRESULT Translate(UINT msg, WPARAM key, LPARAM lParam = 0)
    {
        rt::ComPtr<IInputObject> input;
        EXPECT_TRUE(rt::Supports(static_cast<IDeskBand*>(band_.Get()), input));
        MSG message{GetFocus(), msg, key, lParam, 0, {}};
        return input->TranslateAcceleratorIO(&message);
    }

    std::vector<std::string> journal_;
    rt::ComPtr<TestBand> band_;
    std::unique_ptr<TBandHost> host_;
    RecorderControl* first_ = nullptr;
    RecorderControl* second_ = nullptr;
};

} // namespace

TEST_F(BandFocusTest, AcceleratorTable)
{
    forms::TPopupMenu popup(nullptr);
    int shortcutClicks = 0;
    auto* item = new forms::TMenuItem(&popup);
    item->SetCaption("Refresh");
    item->SetShortCut(forms::ShortCut('K', forms::scCtrl));
    item->OnClick = [&](rt::TPersistent*) { ++shortcutClicks; };
    popup.Items()->Add(item);
    band_->Form()->SetActivePopup(&popup);

    struct Case {
        const char* name;
        UINT msg;
        WPARAM key;
        bool control, shift, alt;
        HRESULT result;
        std::vector<std::string> seen;
    };
    const std::string del = std::to_string(VK_DELETE);
    const std::string left = std::to_string(VK_LEFT);
    const Case cases[] = {
        {"Backspace", WM_KEYDOWN, VK_BACK, false, false, false, S_OK, {"WM_CHAR 8"}},
        {"Tab up", WM_KEYUP, VK_TAB, false, false, false, S_OK, {}},
        {"Ctrl+Tab", WM_KEYDOWN, VK_TAB, true, false, false, S_FALSE, {}},
        {"Alt+Tab", WM_KEYDOWN, VK_TAB, false, false, true, S_FALSE, {}},
        {"Ctrl+C", WM_KEYDOWN, 'C', true, false, false, S_OK, {"WM_COPY 0"}},
        {"Ctrl+Insert", WM_KEYDOWN, VK_INSERT, true, false, false, S_OK, {"WM_COPY 0"}},
        {"Ctrl+V", WM_KEYDOWN, 'V', true, false, false, S_OK, {"WM_PASTE 0"}},
        {"Shift+Insert", WM_KEYDOWN, VK_INSERT, false, true, false, S_OK, {"WM_PASTE 0"}},
        {"Ctrl+X", WM_KEYDOWN, 'X', true, false, false, S_OK, {"WM_CUT 0"}},
        {"Ctrl+A", WM_KEYDOWN, 'A', true, false, false, S_OK, {"EM_SETSEL 0"}},
        {"Ctrl+Z", WM_KEYDOWN, 'Z', true, false, false, S_OK, {"WM_UNDO 0"}},
        {"Shift+Delete",
         WM_KEYDOWN,
         VK_DELETE,
         false,
         true,
         false,
         S_OK,
         {"WM_CUT 0", "WM_KEYDOWN " + del, "CM_WANTSPECIALKEY " + del}},
        {"Left",
         WM_KEYDOWN,
         VK_LEFT,
         false,
         false,
         false,
         S_OK,
         {"WM_KEYDOWN " + left, "CM_WANTSPECIALKEY " + left}},
        {"Ctrl+K shortcut", WM_KEYDOWN, 'K', true, false, false, S_OK, {}},
        {"Enter",
         WM_CHAR,
         VK_RETURN,
         false,
         false,
         false,
         S_FALSE,
         {"CM_DIALOGKEY 13", "CM_WANTSPECIALKEY 13"}},
        // Any other key: the system's key translation (which reports success for every key-down)
        // queues its character, and the target gets the key as if typed.
        {"F12",
         WM_KEYDOWN,
         VK_F12,
         false,
         false,
         false,
         S_OK,
         {"WM_KEYDOWN 123", "WM_KEYDOWN 123", "WM_KEYUP 123"}},
    };
    for (const Case& c : cases) {
        first_->SetFocus();
        ASSERT_EQ(GetFocus(), first_->Handle()) << c.name;
        first_->seen.clear();
        first_->recording = true;
        SetModifiers(c.control, c.shift, c.alt);
        EXPECT_EQ(Translate(c.msg, c.key), c.result) << c.name;
        SetModifiers(false, false, false);
        first_->recording = false;
        EXPECT_EQ(first_->seen, c.seen) << c.name;
    }
    EXPECT_EQ(shortcutClicks, 1);
    band_->Form()->SetActivePopup(nullptr);
}

TEST_F(BandFocusTest, TabMovesThroughTheFormAndWrapsToTheBrowser)
{
    first_->SetFocus();
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_TAB), S_OK);
    EXPECT_EQ(GetFocus(), second_->Handle());
    // Past the last stop the browser takes the focus on.
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_TAB), S_FALSE);
    EXPECT_EQ(GetFocus(), second_->Handle());
    SetModifiers(false, true, false);
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_TAB), S_OK);
    EXPECT_EQ(GetFocus(), first_->Handle());
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_TAB), S_FALSE);
    SetModifiers(false, false, false);

    // Without the focus in the band, a key brings it to the first control.
    SetFocus(host_->Frame());
    rt::ComPtr<IInputObject> input;
    ASSERT_TRUE(rt::Supports(static_cast<IDeskBand*>(band_.Get()), input));
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);
    EXPECT_EQ(Translate(WM_KEYDOWN, VK_TAB), S_OK);
    EXPECT_EQ(GetFocus(), first_->Handle());
    EXPECT_EQ(input->HasFocusIO(), S_OK);
}

TEST_F(BandFocusTest, FocusChangesOfTheFormAreReportedToTheSite)
{
    host_->Site->FocusChanges.clear();
    rt::ComPtr<IInputObject> input;
    ASSERT_TRUE(rt::Supports(static_cast<IDeskBand*>(band_.Get()), input));
    EXPECT_EQ(input->UIActivateIO(TRUE, nullptr), S_OK);
    SetFocus(band_->Form()->Handle());
    SetFocus(host_->Frame());
    EXPECT_EQ(host_->Site->FocusChanges,
              (std::vector<std::string>{"focus in", "focus in", "focus out"}));
}

}  // namespace band_focus_test
