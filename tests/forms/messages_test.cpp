#include "tests/forms/framework.h"

#include <algorithm>

namespace messages_test {

using namespace forms;

static_assert(CM_ENABLEDCHANGED == 45068);
static_assert(CM_CHILDKEY == 45102);
static_assert(CM_HINTSHOW == 45104);
static_assert(CM_HINTSHOWPAUSE == 45121);
static_assert(CN_COMMAND == 0xBC00 + WM_COMMAND);

namespace {

class MessagesTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(100, 100, 300, 200);
    }
    TForm* form = nullptr;
};

// A button of the system's BUTTON class with our message path in front.
class TTestButton : public TWinControl {
public:
    explicit TTestButton(TComponent* owner) : TWinControl(owner) { SetBounds(10, 10, 80, 25); }
    int Clicks = 0;
    int ColorQueries = 0;

protected:
    void CreateParams(TCreateParams& params) override
    {
        TWinControl::CreateParams(params);
        CreateSubClass(params, "BUTTON");
        params.Style |= BS_PUSHBUTTON;
        params.WinClassName = "TTestButton";
    }
    void Dispatch(TMessage& message) override
    {
        if (message.Msg == CN_COMMAND) {
            if (HIWORD(message.WParam) == BN_CLICKED)
                ++Clicks;
            return;
        }
        if (message.Msg == CN_CTLCOLORBTN || message.Msg == CN_CTLCOLORSTATIC)
            ++ColorQueries;
        TWinControl::Dispatch(message);
    }
};

} // namespace

TEST_F(MessagesTest, ReplacedWindowProcSeesMessagesAndItsResultReachesTheSender)
{
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    TWndMethod original = control->WindowProc;
    int seen = 0;
    control->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_APP + 1) {
            ++seen;
            message.Result = 1234;
            return;
        }
        original(message);
    };
    EXPECT_EQ(SendMessageA(control->Handle(), WM_APP + 1, 0, 0), 1234);
    EXPECT_EQ(control->Perform(WM_APP + 1), 1234);
    EXPECT_EQ(seen, 2);
    // Other messages still take the control's own path.
    control->SetText("abc");
    EXPECT_EQ(control->Text(), "abc");
    control->WindowProc = original;
    EXPECT_EQ(SendMessageA(control->Handle(), WM_APP + 1, 0, 0), 0);
    EXPECT_EQ(seen, 2);
}

TEST_F(MessagesTest, MessageHandlersOverrideAndCallTheirBase)
{
    static std::vector<std::string> log;
    log.clear();
    struct TBase : TCustomControl {
        using TCustomControl::TCustomControl;
        void Dispatch(TMessage& message) override
        {
            if (message.Msg == WM_APP + 2) {
                log.push_back("base");
                message.Result += 1;
                return;
            }
            TCustomControl::Dispatch(message);
        }
    };
    struct TDerived : TBase {
        using TBase::TBase;
        void Dispatch(TMessage& message) override
        {
            if (message.Msg == WM_APP + 2) {
                log.push_back("derived");
                message.Result += 10;
                TBase::Dispatch(message); // the inherited handler
                return;
            }
            TBase::Dispatch(message);
        }
        void DefaultHandler(TMessage& message) override
        {
            if (message.Msg == WM_APP + 3) {
                log.push_back("default");
                message.Result = 7;
                return;
            }
            TBase::DefaultHandler(message);
        }
    };
    auto* control = new TDerived(form);
    control->SetParent(form);
    EXPECT_EQ(SendMessageA(control->Handle(), WM_APP + 2, 0, 0), 11);
    EXPECT_EQ(SendMessageA(control->Handle(), WM_APP + 3, 0, 0), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"derived", "base", "default"}));
}

TEST_F(MessagesTest, PropertyChangesSendTheirNotifications)
{
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    struct TCase {
        const char* what;
        std::function<void()> change;
        UINT expected;
    };
    const TCase cases[] = {
        {"Enabled", [&] { control->SetEnabled(false); }, CM_ENABLEDCHANGED},
        {"Color", [&] { control->SetColor(clYellow); }, CM_COLORCHANGED},
        {"Font", [&] { control->Font().SetSize(20); }, CM_FONTCHANGED},
        {"Text", [&] { control->SetText("new"); }, CM_TEXTCHANGED},
        {"Visible", [&] { control->SetVisible(false); }, CM_VISIBLECHANGED},
        {"ShowHint", [&] { control->SetShowHint(true); }, CM_SHOWHINTCHANGED},
        {"Cursor", [&] { control->SetCursor(crHandPoint); }, CM_CURSORCHANGED},
    };
    for (const TCase& c : cases) {
        control->Messages.clear();
        c.change();
        EXPECT_EQ(control->Count(c.expected), 1) << c.what;
    }
    EXPECT_FALSE(control->ParentFont());
    EXPECT_FALSE(control->ParentColor());
    // Setting a value it already has sends nothing.
    control->Messages.clear();
    control->SetColor(clYellow);
    control->SetText("new");
    EXPECT_TRUE(control->Messages.empty());
}

TEST_F(MessagesTest, ChildrenFollowTheirParentsFontAndColourUntilGivenTheirOwn)
{
    auto* panel = new TRecordingControl(form);
    panel->SetParent(form);
    auto* follower = new TRecordingControl(form);
    follower->SetParent(panel);
    auto* own = new TRecordingControl(form);
    own->SetParent(panel);
    own->Font().SetSize(30);
    own->SetColor(clAqua);

    follower->Messages.clear();
    panel->Font().SetSize(14);
    panel->SetColor(clLime);
    EXPECT_EQ(follower->Count(CM_PARENTFONTCHANGED), 1);
    EXPECT_EQ(follower->Count(CM_PARENTCOLORCHANGED), 1);
    EXPECT_EQ(follower->Font().Size(), 14);
    EXPECT_EQ(follower->Color(), clLime);
    EXPECT_TRUE(follower->ParentFont());
    EXPECT_TRUE(follower->ParentColor());
    EXPECT_EQ(own->Font().Size(), 30);
    EXPECT_EQ(own->Color(), clAqua);
    // Going back to the parent's takes the parent's at once.
    own->SetParentFont(true);
    EXPECT_EQ(own->Font().Size(), 14);
}

TEST_F(MessagesTest, ParentHearsOfControlListChanges)
{
    auto* parent = new TRecordingControl(form);
    parent->SetParent(form);
    std::vector<std::pair<WPARAM, LPARAM>> changes;
    TWndMethod original = parent->WindowProc;
    parent->WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_CONTROLLISTCHANGE)
            changes.emplace_back(message.WParam, message.LParam);
        original(message);
    };
    auto* child = new TRecordingControl(form);
    child->SetParent(parent);
    child->SetParent(nullptr);
    const auto id = reinterpret_cast<WPARAM>(static_cast<TControl*>(child));
    EXPECT_EQ(changes, (std::vector<std::pair<WPARAM, LPARAM>>{{id, TRUE}, {id, FALSE}}));
    parent->WindowProc = original;
}

TEST_F(MessagesTest, SystemControlNotificationsComeBackAsCNMessages)
{
    auto* button = new TTestButton(form);
    button->SetCaption("Press");
    button->SetParent(form);
    form->Show();
    EXPECT_EQ(button->Caption(), "Press"); // the text lives in the system window
    char className[64] = {};
    GetClassNameA(button->Handle(), className, sizeof(className));
    EXPECT_STREQ(className, "TTestButton");
    SendMessageA(button->Handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return button->Clicks == 1; }));

    // Colour queries: a child control answers with its own colours.
    button->SetColor(clYellow);
    button->Font().SetColor(clNavy);
    const HDC dc = GetDC(form->Handle());
    const LRESULT brush = SendMessageA(form->Handle(), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(button->Handle()));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(button->Brush().Handle()));
    EXPECT_EQ(GetBkColor(dc), static_cast<COLORREF>(clYellow));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(clNavy));
    ReleaseDC(form->Handle(), dc);
    EXPECT_GE(button->ColorQueries, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(MessagesTest, KeysPassThroughCNKeyDownAndChildKeyFirst)
{
    auto* control = new TRecordingControl(form);
    control->SetParent(form);
    control->SetTabStop(true);
    form->Show();
    // Whoever takes CM_CHILDKEY eats the key: the control never sees WM_KEYDOWN.
    TWndMethod original = control->WindowProc;
    bool eat = false;
    control->WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_CHILDKEY && eat && message.WParam == VK_BACK &&
            message.LParam == reinterpret_cast<LPARAM>(static_cast<TWinControl*>(control))) {
            message.Result = 1;
            return;
        }
        original(message);
    };
    PostMessageA(control->Handle(), WM_KEYDOWN, VK_BACK, 1);
    Pump();
    auto position = [&](UINT msg) {
        return std::find(control->Messages.begin(), control->Messages.end(), msg) -
               control->Messages.begin();
    };
    ASSERT_EQ(control->Count(WM_KEYDOWN), 1);
    EXPECT_LT(position(CN_KEYDOWN), position(CM_CHILDKEY));
    EXPECT_LT(position(CM_CHILDKEY), position(WM_KEYDOWN));

    control->Messages.clear();
    eat = true;
    PostMessageA(control->Handle(), WM_KEYDOWN, VK_BACK, 1);
    Pump();
    EXPECT_EQ(control->Count(CN_KEYDOWN), 1);
    EXPECT_EQ(control->Count(WM_KEYDOWN), 0);
    control->WindowProc = original;
}

TEST_F(MessagesTest, OneWindowClassNameCannotStandForTwoBaseClasses)
{
    struct TPlain : TWinControl {
        using TWinControl::TWinControl;
        void CreateParams(TCreateParams& params) override
        {
            TWinControl::CreateParams(params);
            params.WinClassName = "TSharedName";
        }
    };
    struct TOverEdit : TWinControl {
        using TWinControl::TWinControl;
        void CreateParams(TCreateParams& params) override
        {
            TWinControl::CreateParams(params);
            CreateSubClass(params, "EDIT");
            params.WinClassName = "TSharedName";
        }
    };
    auto* plain = new TPlain(form);
    plain->SetParent(form);
    EXPECT_NE(plain->Handle(), nullptr);
    auto* edit = new TOverEdit(form);
    try {
        edit->SetParent(form);
        FAIL();
    } catch (const rt::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Window class TSharedName is registered over another base class");
    }
    EXPECT_FALSE(edit->HandleAllocated());
}

}  // namespace messages_test
