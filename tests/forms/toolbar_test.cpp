#include "forms/standardcontrols/toolbar.h"
#include "tests/forms/framework.h"

#include <commctrl.h>

namespace toolbar_test {

using namespace forms;

namespace {

class ToolBarTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(80, 80, 500, 120);
        bar = new TToolBar(form);
        bar->SetParent(form);
        bar->SetBounds(0, 0, 480, 26);
    }
    // What a user's click does: the toolbar tells its parent, which reflects it to the bar.
    void UserClick(int index)
    {
        SendMessageA(form->Handle(), WM_COMMAND, MAKEWPARAM(index, BN_CLICKED),
                     reinterpret_cast<LPARAM>(bar->Handle()));
    }
    TForm* form = nullptr;
    TToolBar* bar = nullptr;
};

} // namespace

TEST_F(ToolBarTest, ButtonsLiveInTheBarAndSurviveANewWindow)
{
    std::vector<std::string> clicked;
    for (const char* caption : {"Back", "Forward", "-", "Check"}) {
        TToolButton* button =
            bar->AddButton(caption, std::string(caption) == "-"       ? tbsSeparator
                                    : std::string(caption) == "Check" ? tbsCheck
                                                                      : tbsButton);
        button->OnClick = [&clicked, caption](rt::TPersistent*) { clicked.push_back(caption); };
    }
    form->HandleNeeded();
    EXPECT_EQ(SendMessageA(bar->Handle(), TB_BUTTONCOUNT, 0, 0), 4);
    const TRect back = bar->Buttons(0)->BoundsRect();
    const TRect forward = bar->Buttons(1)->BoundsRect();
    EXPECT_GT(back.right, back.left);
    EXPECT_EQ(forward.left, back.right);

    UserClick(1);
    UserClick(3);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Forward", "Check"}));
    EXPECT_TRUE(bar->Buttons(3)->Down());
    bar->Buttons(0)->SetEnabled(false);
    UserClick(0);
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_FALSE(SendMessageA(bar->Handle(), TB_ISBUTTONENABLED, 0, 0));

    // A hidden button takes no room; the next one moves into its place.
    bar->Buttons(0)->SetVisible(false);
    EXPECT_EQ(bar->Buttons(0)->BoundsRect().right, 0);
    EXPECT_EQ(bar->Buttons(1)->BoundsRect().left, back.left);

    bar->SetList(false); // a new window, filled from the buttons
    EXPECT_EQ(SendMessageA(bar->Handle(), TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_TRUE(SendMessageA(bar->Handle(), TB_ISBUTTONHIDDEN, 0, 0));
    EXPECT_TRUE(SendMessageA(bar->Handle(), TB_ISBUTTONCHECKED, 3, 0));
    EXPECT_FALSE(SendMessageA(bar->Handle(), TB_ISBUTTONENABLED, 0, 0));
}

}  // namespace toolbar_test
