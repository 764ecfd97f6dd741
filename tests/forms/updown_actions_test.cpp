// The up-down control over an edit (position shown and read back, range, increment, wrap, the
// user's clicks on the arrows) and actions with their linked buttons.
#include "forms/standardcontrols/actions.h"
#include "forms/standardcontrols/stdctrls.h"
#include "forms/standardcontrols/updown.h"
#include "tests/forms/framework.h"

#include <commctrl.h>

namespace updown_actions_test {

using namespace forms;

namespace {

class UpDownTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(80, 80, 300, 200);
        edit = new TEdit(form);
        edit->SetParent(form);
        edit->SetBounds(10, 10, 60, 22);
        upDown = new TUpDown(form);
        upDown->SetParent(form);
        upDown->SetAssociate(edit);
        form->Show();
    }
    // A click on the upper (up) or lower (down) arrow, as the user's mouse gives it.
    void ClickArrow(bool up)
    {
        const LPARAM point = MAKELPARAM(upDown->Width() / 2, up ? 3 : upDown->Height() - 3);
        SendMessageA(upDown->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageA(upDown->Handle(), WM_LBUTTONUP, 0, point);
    }
    TForm* form = nullptr;
    TEdit* edit = nullptr;
    TUpDown* upDown = nullptr;
};

TEST_F(UpDownTest, SitsAtTheAssociateAndShowsItsPositionThere)
{
    EXPECT_EQ(upDown->Width(), 16);
    EXPECT_EQ(upDown->Left(), 70);
    EXPECT_EQ(upDown->Top(), 10);
    EXPECT_EQ(upDown->Height(), 22);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown->Handle(), UDM_GETBUDDY, 0, 0)),
              edit->Handle());
    upDown->SetMax(1000);
    upDown->SetPosition(1234);
    EXPECT_EQ(upDown->Position(), 1000);
    EXPECT_EQ(edit->Text(), "1000"); // no thousands separator
    upDown->SetMin(5);
    upDown->SetPosition(-3);
    EXPECT_EQ(edit->Text(), "5");
    // What the user types is the position, as long as it is a number in the range.
    edit->SetText("42");
    EXPECT_EQ(upDown->Position(), 42);
    edit->SetText("abc");
    EXPECT_EQ(upDown->Position(), 42);
}

TEST_F(UpDownTest, ArrowsStepByTheIncrementAndWrapOnlyWhenAsked)
{
    upDown->SetMin(0);
    upDown->SetMax(10);
    upDown->SetIncrement(3);
    upDown->SetPosition(6);
    ClickArrow(true);
    EXPECT_EQ(upDown->Position(), 9);
    EXPECT_EQ(edit->Text(), "9");
    ClickArrow(false);
    EXPECT_EQ(upDown->Position(), 6);
    upDown->SetIncrement(1);
    upDown->SetPosition(10);
    ClickArrow(true);
    EXPECT_EQ(upDown->Position(), 10); // no further than the end

    upDown->SetWrap(true);
    EXPECT_TRUE(GetWindowLongA(upDown->Handle(), GWL_STYLE) & UDS_WRAP);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(upDown->Handle(), UDM_GETBUDDY, 0, 0)),
              edit->Handle());
    upDown->SetPosition(10);
    ClickArrow(true);
    EXPECT_EQ(upDown->Position(), 0);
}

TEST_F(UpDownTest, TheAssociateGoingAwayLeavesNone)
{
    delete edit;
    EXPECT_EQ(upDown->Associate(), nullptr);
    EXPECT_EQ(SendMessageA(upDown->Handle(), UDM_GETBUDDY, 0, 0), 0);
    upDown->SetPosition(3);
    EXPECT_EQ(upDown->Position(), 3);
}

class ActionsTest : public FormsTest {};

TEST_F(ActionsTest, LinkedButtonsFollowTheActionAndRunItWhenEnabled)
{
    auto* form = new TForm(&Application());
    auto* list = new TActionList(form);
    auto* action = new TAction(form);
    action->SetActionList(list);
    auto* first = new TButton(form);
    first->SetParent(form);
    auto* second = new TButton(form);
    second->SetParent(form);
    second->SetTop(40);
    action->SetCaption("&Remove");
    action->LinkControl(first);
    action->LinkControl(second);
    EXPECT_EQ(second->Caption(), "&Remove");

    bool allowed = false;
    int runs = 0;
    action->OnUpdate = [&](rt::TPersistent*) { action->SetEnabled(allowed); };
    action->OnExecute = [&](rt::TPersistent*) { ++runs; };
    list->UpdateActions();
    EXPECT_FALSE(first->Enabled());
    EXPECT_FALSE(second->Enabled());
    form->Show();
    // The click of a disabled window never comes; in code the action asks OnUpdate first.
    EXPECT_FALSE(action->Execute());
    allowed = true;
    list->UpdateActions();
    EXPECT_TRUE(first->Enabled());
    SendMessageA(first->Handle(), BM_CLICK, 0, 0);
    SendMessageA(second->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(runs, 2);

    delete first;
    EXPECT_EQ(action->LinkCount(), 1);
    delete list;
    EXPECT_EQ(action->ActionList(), nullptr);
    delete action;
    EXPECT_FALSE(second->OnClick);
}

} // namespace

}  // namespace updown_actions_test
