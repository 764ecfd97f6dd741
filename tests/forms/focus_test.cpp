#include "forms/framework/panels.h"
#include "tests/forms/framework.h"

namespace focus_test {

using namespace forms;

namespace {

class FocusTest : public FormsTest {
protected:
    void SetUp() override
    {
        // The focus follows the display's active window, which other test programs' windows
        // would take: these tests run alone (test_forms_focus).
        if (GetEnvironmentVariableA("NEXORA_TEST_FOCUS", nullptr, 0) == 0)
            GTEST_SKIP() << "runs alone as test_forms_focus";
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(100, 100, 300, 200);
    }
    TRecordingControl* Add(TWinControl* parent, const char* name, int x)
    {
        auto* control = new TRecordingControl(form);
        control->SetName(name);
        control->SetBounds(x, 10, 30, 30);
        control->SetTabStop(true);
        control->SetParent(parent);
        control->OnEnter = [this, name](rt::TPersistent*) {
            log.push_back(std::string("enter ") + name);
        };
        control->OnExit = [this, name](rt::TPersistent*) {
            log.push_back(std::string("exit ") + name);
        };
        return control;
    }
    void Tab(TWinControl* from)
    {
        PostMessageA(from->Handle(), WM_KEYDOWN, VK_TAB, 1);
        Pump();
    }
    TForm* form = nullptr;
    std::vector<std::string> log;
};

} // namespace

TEST_F(FocusTest, TabMovesAlongTheTabOrderSkippingWhatCannotTakeTheFocus)
{
    TRecordingControl* a = Add(form, "A", 0);
    TRecordingControl* b = Add(form, "B", 40);
    TRecordingControl* c = Add(form, "C", 80);
    TRecordingControl* d = Add(form, "D", 120);
    TRecordingControl* e = Add(form, "E", 160);
    c->SetEnabled(false);
    d->SetTabStop(false);
    EXPECT_EQ(e->TabOrder(), 4);
    form->Show();
    a->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return a->Focused(); }));
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_EQ(Screen().ActiveControl(), a);
    EXPECT_EQ(Screen().ActiveForm(), form);

    Tab(a);
    EXPECT_TRUE(b->Focused());
    Tab(b);
    EXPECT_TRUE(e->Focused()); // C disabled, D no tab stop
    Tab(e);
    EXPECT_TRUE(a->Focused()); // wraps
    e->SetTabOrder(1);
    EXPECT_EQ(e->TabOrder(), 1);
    EXPECT_EQ(b->TabOrder(), 2);
    Tab(a);
    EXPECT_TRUE(e->Focused());
    // The Tab never reached the controls as a key.
    EXPECT_EQ(a->Count(WM_KEYDOWN) + b->Count(WM_KEYDOWN) + e->Count(WM_KEYDOWN), 0);
}

TEST_F(FocusTest, EnterAndExitFollowTheFocusThroughContainers)
{
    auto* left = new TPanel(form);
    left->SetBounds(0, 0, 100, 100);
    left->SetParent(form);
    left->OnEnter = [this](rt::TPersistent*) { log.push_back("enter left"); };
    left->OnExit = [this](rt::TPersistent*) { log.push_back("exit left"); };
    auto* right = new TPanel(form);
    right->SetBounds(150, 0, 100, 100);
    right->SetParent(form);
    right->OnEnter = [this](rt::TPersistent*) { log.push_back("enter right"); };
    TRecordingControl* one = Add(left, "One", 0);
    TRecordingControl* two = Add(right, "Two", 0);
    form->Show();
    one->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return one->Focused(); }));
    log.clear();
    two->Messages.clear();
    two->SetFocus();
    EXPECT_TRUE(two->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"exit One", "exit left", "enter right", "enter Two"}));
    EXPECT_GE(two->Count(CM_FOCUSCHANGED), 1);
    EXPECT_EQ(form->ActiveControl(), two);
}

TEST_F(FocusTest, HiddenOrDisabledControlsRefuseTheFocusAndGoneOnesAreForgotten)
{
    TRecordingControl* a = Add(form, "A", 0);
    TRecordingControl* b = Add(form, "B", 40);
    b->SetVisible(false);
    form->Show();
    try {
        form->SetActiveControl(b);
        FAIL();
    } catch (const rt::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Cannot focus a disabled or invisible window");
    }
    a->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return a->Focused(); }));
    const TWinControl* gone = a;
    delete a;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_NE(Screen().ActiveControl(), gone); // the focus went back to the form
    std::vector<TWinControl*> tabList;
    form->GetTabOrderList(tabList);
    EXPECT_EQ(tabList, (std::vector<TWinControl*>{b}));
}

TEST_F(FocusTest, KeyPreviewGivesTheFormTheKeysFirst)
{
    TRecordingControl* a = Add(form, "A", 0);
    std::vector<WORD> formKeys, controlKeys;
    form->OnKeyDown = [&](rt::TPersistent*, WORD& key, TShiftState) {
        formKeys.push_back(key);
        if (key == 'A')
            key = 0; // taken
    };
    a->OnKeyDown = [&](rt::TPersistent*, WORD& key, TShiftState) { controlKeys.push_back(key); };
    form->Show();
    PostMessageA(a->Handle(), WM_KEYDOWN, 'A', 1);
    PostMessageA(a->Handle(), WM_KEYDOWN, 'B', 1);
    Pump();
    EXPECT_TRUE(formKeys.empty()); // without KeyPreview the form hears nothing
    EXPECT_EQ(controlKeys, (std::vector<WORD>{'A', 'B'}));
    controlKeys.clear();
    form->SetKeyPreview(true);
    PostMessageA(a->Handle(), WM_KEYDOWN, 'A', 1);
    PostMessageA(a->Handle(), WM_KEYDOWN, 'B', 1);
    Pump();
    EXPECT_EQ(formKeys, (std::vector<WORD>{'A', 'B'}));
    EXPECT_EQ(controlKeys, (std::vector<WORD>{'B'}));
}

TEST_F(FocusTest, ReturnAndEscapeAreOfferedToAllControlsOfTheForm)
{
    TRecordingControl* edit = Add(form, "Edit", 0);
    TRecordingControl* button = Add(form, "Default", 40);
    // A default button takes Return from wherever the focus is.
    std::vector<WPARAM> taken;
    TWndMethod original = button->WindowProc;
    button->WindowProc = [&](TMessage& message) {
        if (message.Msg == CM_DIALOGKEY && message.WParam == VK_RETURN) {
            taken.push_back(message.WParam);
            message.Result = 1;
            return;
        }
        original(message);
    };
    form->Show();
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
    Pump();
    EXPECT_EQ(taken, (std::vector<WPARAM>{VK_RETURN}));
    EXPECT_EQ(edit->Count(WM_KEYDOWN), 1); // Escape, which nobody took, reaches the control
    // A control that wants the key keeps it.
    edit->WindowProc = [&, inner = edit->WindowProc](TMessage& message) {
        if (message.Msg == CM_WANTSPECIALKEY && message.WParam == VK_RETURN) {
            message.Result = 1;
            return;
        }
        inner(message);
    };
    PostMessageA(edit->Handle(), WM_KEYDOWN, VK_RETURN, 1);
    Pump();
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_EQ(edit->Count(WM_KEYDOWN), 2);
    button->WindowProc = original;
}

}  // namespace focus_test
