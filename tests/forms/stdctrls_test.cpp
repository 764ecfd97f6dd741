#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"

namespace stdctrls_test {

using namespace forms;

namespace {

class StdCtrlsTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(80, 80, 360, 240);
    }
    template <class T> T* Add(int left, int top, const std::string& caption = {})
    {
        auto* control = new T(form);
        control->SetParent(form);
        control->SetBounds(left, top, control->Width(), control->Height());
        if (!caption.empty())
            control->SetCaption(caption);
        return control;
    }
    // What a user's click does: the system button notifies its parent, which reflects it.
    static void UserClick(TWinControl* control) { SendMessageA(control->Handle(), BM_CLICK, 0, 0); }
    TForm* form = nullptr;
};

} // namespace

TEST_F(StdCtrlsTest, ButtonClickSetsTheFormsModalResultAndEnterEscapePressDefaultAndCancel)
{
    auto* ok = Add<TButton>(10, 10, "OK");
    auto* cancel = Add<TButton>(100, 10, "Cancel");
    auto* edit = Add<TEdit>(10, 50);
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    std::vector<std::string> clicks;
    ok->OnClick = [&](rt::TPersistent*) { clicks.push_back("ok"); };
    cancel->OnClick = [&](rt::TPersistent*) { clicks.push_back("cancel"); };
    form->Show();
    EXPECT_TRUE(GetWindowLongA(ok->Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);

    UserClick(ok);
    EXPECT_EQ(form->ModalResult(), mrOk);
    form->SetModalResult(mrNone);
    edit->SetFocus();
    EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_RETURN), 1);
    EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_ESCAPE), 1);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    // Enter on a focused button presses that button, not the default one.
    cancel->SetFocus();
    form->Perform(CM_DIALOGKEY, VK_RETURN);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "ok", "cancel", "cancel"}));
    // Without a default button Enter is not taken.
    ok->SetDefault(false);
    edit->SetFocus();
    EXPECT_EQ(form->Perform(CM_DIALOGKEY, VK_RETURN), 0);
}

TEST_F(StdCtrlsTest, CheckBoxStepsThroughItsStatesAndFiresOnClickOnEveryChange)
{
    auto* box = Add<TCheckBox>(10, 10, "&Documents");
    int clicks = 0;
    box->OnClick = [&](rt::TPersistent*) { ++clicks; };
    form->Show();
    const auto windowState = [&] {
        return static_cast<int>(SendMessageA(box->Handle(), BM_GETCHECK, 0, 0));
    };
    UserClick(box);
    EXPECT_EQ(box->State(), cbChecked);
    UserClick(box);
    EXPECT_EQ(box->State(), cbUnchecked); // no grayed step without AllowGrayed
    box->SetAllowGrayed(true);
    UserClick(box);
    UserClick(box);
    EXPECT_EQ(box->State(), cbGrayed);
    EXPECT_EQ(windowState(), BST_INDETERMINATE);
    UserClick(box);
    EXPECT_EQ(box->State(), cbUnchecked);
    EXPECT_EQ(clicks, 5);
    box->SetChecked(true); // in code: also a click
    box->SetChecked(true); // no change: none
    EXPECT_EQ(clicks, 6);
    // The state survives a new window.
    box->SetWordWrap(true);
    EXPECT_EQ(windowState(), BST_CHECKED);
    // The accelerator toggles it.
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'd'), 1);
    EXPECT_FALSE(box->Checked());
}

TEST_F(StdCtrlsTest, RadioButtonsOfOneParentExcludeEachOther)
{
    auto* index = Add<TRadioButton>(10, 10, "Index the following file &types:");
    auto* skip = Add<TRadioButton>(10, 30, "&Skip all files");
    auto* panel = Add<TPanel>(150, 10); // another parent: another group
    auto* elsewhere = new TRadioButton(form);
    elsewhere->SetParent(panel);
    elsewhere->SetChecked(true);
    std::vector<std::string> clicks;
    index->OnClick = [&](rt::TPersistent*) { clicks.push_back("index"); };
    skip->OnClick = [&](rt::TPersistent*) { clicks.push_back("skip"); };
    form->Show();
    index->SetChecked(true);
    EXPECT_TRUE(index->TabStop());
    UserClick(skip);
    EXPECT_TRUE(skip->Checked());
    EXPECT_FALSE(index->Checked());
    EXPECT_FALSE(index->TabStop());
    EXPECT_TRUE(elsewhere->Checked());
    EXPECT_EQ(SendMessageA(index->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    UserClick(skip); // already checked: no new click
    EXPECT_EQ(clicks, (std::vector<std::string>{"index", "skip"}));
}

TEST_F(StdCtrlsTest, LabelSizesToItsCaptionAndItsAcceleratorFocusesItsControl)
{
    auto* label = Add<TLabel>(10, 10, "&Folder:");
    auto* edit = Add<TEdit>(80, 10);
    auto* other = Add<TEdit>(80, 40);
    label->SetFocusControl(edit);
    form->Show();
    other->SetFocus();
    const int shortWidth = label->Width();
    EXPECT_GT(shortWidth, 10);
    label->SetCaption("&Folder to index:");
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'F'), 1);
    EXPECT_TRUE(edit->Focused());
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'x'), 0);
    // A freed focus control is forgotten.
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(form->Perform(CM_DIALOGCHAR, 'F'), 0);
    // Word wrap keeps the width and grows the height.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 60, 17);
    label->SetWordWrap(true);
    label->SetAutoSize(true);
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GT(label->Height(), 17);
}

TEST_F(StdCtrlsTest, AcceleratorMarks)
{
    const struct {
        char Key;
        const char* Caption;
        bool Expected;
    } cases[] = {{'s', "&Save", true}, {'S', "&save", true},   {'a', "S&ave", true},
                 {'s', "Save", false}, {'s', "&&Save", false}, {'v', "&&Sa&ve", true},
                 {'s', "Save&", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAccel(c.Key, c.Caption), c.Expected) << c.Caption;
}

TEST_F(StdCtrlsTest, EditChangesFireOnChangeButNotTheCreationText)
{
    auto* edit = Add<TEdit>(10, 10);
    edit->SetText("start");
    int changes = 0;
    edit->OnChange = [&](rt::TPersistent*) { ++changes; };
    form->Show();
    EXPECT_EQ(changes, 0);
    edit->SetText("typed");
    EXPECT_EQ(changes, 1);
    SendMessageA(edit->Handle(), WM_CHAR, 'x', 0);
    EXPECT_EQ(changes, 2);
    edit->SetMaxLength(3);
    edit->SetText("");
    for (char c : std::string("abcdef"))
        SendMessageA(edit->Handle(), WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(edit->Text(), "abc");
    edit->SelectAll();
    EXPECT_EQ(edit->SelLength(), 3);
    EXPECT_EQ(edit->SelText(), "abc");
}

TEST_F(StdCtrlsTest, MemoLinesReadAndWriteTheText)
{
    auto* memo = Add<TMemo>(10, 10);
    memo->SetScrollBars(ssVertical);
    form->Show();
    memo->Lines().Add("first");
    memo->Lines().Add("second");
    EXPECT_EQ(memo->Text(), "first\r\nsecond\r\n");
    ASSERT_EQ(memo->Lines().GetCount(), 2);
    memo->Lines().Insert(1, "middle");
    memo->Lines().Delete(0);
    EXPECT_EQ(memo->Lines().Get(0), "middle");
    memo->Lines().SetTextStr("a\nb\r\nc");
    EXPECT_EQ(memo->Text(), "a\r\nb\r\nc");
    EXPECT_EQ(memo->Lines().GetCount(), 3);
    EXPECT_THROW(memo->Lines().Get(3), rt::EStringListError);
    memo->Lines().Clear();
    EXPECT_EQ(memo->Lines().GetCount(), 0);
    EXPECT_TRUE(GetWindowLongA(memo->Handle(), GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongA(memo->Handle(), GWL_STYLE) & ES_MULTILINE);
}

}  // namespace stdctrls_test
