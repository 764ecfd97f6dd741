#include "forms/framework/panels.h"
#include "forms/standardcontrols/listboxes.h"
#include "forms/standardcontrols/stdctrls.h"
#include "runtime/core/seam.h"
#include "tests/forms/framework.h"

namespace forms_test {

using namespace forms;

namespace {

class FormTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(100, 100, 300, 200);
    }
    LONG_PTR Style() { return GetWindowLongPtrA(form->Handle(), GWL_STYLE); }
    LONG_PTR ExStyle() { return GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE); }
    TForm* form = nullptr;
};

} // namespace

TEST_F(FormTest, BorderStylesGiveTheWindowItsFrameAndKeepItsContent)
{
    form->SetCaption("Styled");
    auto* panel = new TPanel(form);
    panel->SetCaption("inside");
    panel->SetParent(form);
    form->Show();
    struct TCase {
        TFormBorderStyle style;
        LONG_PTR has;
        LONG_PTR hasNot;
        LONG_PTR exHas;
    };
    const TCase cases[] = {
        {bsNone, WS_POPUP, WS_CAPTION | WS_THICKFRAME, 0},
        {bsSingle, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME, 0},
        {bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX, 0, 0},
        {bsDialog, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX, WS_EX_DLGMODALFRAME},
        {bsToolWindow, WS_CAPTION, WS_THICKFRAME, WS_EX_TOOLWINDOW},
        {bsSizeToolWin, WS_CAPTION | WS_THICKFRAME, 0, WS_EX_TOOLWINDOW},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        const HWND old = form->Handle();
        form->SetBorderStyle(c.style);
        EXPECT_NE(form->Handle(), old); // a new window with the new frame
        EXPECT_EQ(Style() & c.has, c.has);
        EXPECT_EQ(Style() & c.hasNot, 0);
        EXPECT_EQ(ExStyle() & c.exHas, c.exHas);
        EXPECT_TRUE(IsWindowVisible(form->Handle()));
        EXPECT_EQ(form->Caption(), "Styled");
        EXPECT_EQ(GetParent(panel->Handle()), form->Handle());
        EXPECT_EQ(panel->Caption(), "inside");
    }
    form->SetBorderIcons(0);
    EXPECT_EQ(Style() & WS_SYSMENU, 0);
}

TEST_F(FormTest, StayOnTopAndTransparentColourChangeTheWindowInPlace)
{
    form->Show();
    const HWND window = form->Handle();
    form->SetFormStyle(fsStayOnTop);
    EXPECT_TRUE(ExStyle() & WS_EX_TOPMOST);
    form->SetFormStyle(fsNormal);
    EXPECT_FALSE(ExStyle() & WS_EX_TOPMOST);

    form->SetTransparentColorValue(clFuchsia);
    form->SetTransparentColor(true);
    EXPECT_TRUE(ExStyle() & WS_EX_LAYERED);
    COLORREF key = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, &key, nullptr, &flags));
    EXPECT_EQ(key, static_cast<COLORREF>(clFuchsia));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    form->SetTransparentColor(false);
    EXPECT_FALSE(ExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(form->Handle(), window);
}

TEST_F(FormTest, PositionCentresTheFormWhenShown)
{
    form->SetPosition(poScreenCenter);
    form->Show();
    EXPECT_EQ(form->Left(), (Screen().Width() - form->Width()) / 2);
    EXPECT_EQ(form->Top(), (Screen().Height() - form->Height()) / 2);
    // Centred over its owner form.
    auto* dialog = new TForm(form);
    dialog->SetBounds(0, 0, 100, 50);
    dialog->SetPosition(poOwnerFormCenter);
    dialog->Show();
    EXPECT_EQ(dialog->Left(), form->Left() + (form->Width() - 100) / 2);
    EXPECT_EQ(dialog->Top(), form->Top() + (form->Height() - 50) / 2);
}

TEST_F(FormTest, AFormLivesInsideAWindowOfAnotherFramework)
{
    const HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                      400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    form->SetBorderStyle(bsNone);
    form->SetParentWindow(host);
    form->SetBounds(5, 6, 100, 50);
    form->Show();
    EXPECT_EQ(GetParent(form->Handle()), host);
    EXPECT_TRUE(Style() & WS_CHILD);
    RECT r;
    GetWindowRect(form->Handle(), &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    delete form;
    DestroyWindow(host);
}

TEST_F(FormTest, MainFormOnTaskBarOwnsNoWindowOthersBelongToTheApplication)
{
    Application().Initialize();
    ASSERT_NE(Application().Handle(), nullptr);
    Application().SetMainForm(form);
    Application().SetMainFormOnTaskBar(true);
    auto* other = new TForm(&Application());
    form->Show();
    other->Show();
    EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), nullptr);
    EXPECT_TRUE(ExStyle() & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindow(other->Handle(), GW_OWNER), Application().Handle());
    Application().SetMainFormOnTaskBar(false);
    Application().SetTitle("Nexora test");
    char title[64] = {};
    GetWindowTextA(Application().Handle(), title, sizeof(title));
    EXPECT_STREQ(title, "Nexora test");
    EXPECT_THROW(Application().LoadIcon("NO_SUCH_ICON"), rt::EResNotFound);
}

TEST_F(FormTest, ScreenListsTheFormsAndForgetsThemWhenTheyGo)
{
    auto* second = new TForm(&Application());
    EXPECT_EQ(Screen().FormCount(), 2);
    EXPECT_EQ(Screen().Forms(1), second);
    int changes = 0;
    Screen().OnActiveFormChange = [&] { ++changes; };
    Screen().SetActiveForm(second);
    delete second;
    EXPECT_EQ(Screen().FormCount(), 1);
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    EXPECT_EQ(changes, 2);
    Screen().OnActiveFormChange = nullptr;
}

TEST(PublishedDefaults, PanelDeclaresThePlatformsDefaultsAndStartsWithThem)
{
    TPanel panel(nullptr);
    struct TCase {
        const char* name;
        int64_t value;
    };
    const TCase cases[] = {
        {"Alignment", taCenter}, {"BevelInner", bvNone},  {"BevelOuter", bvRaised},
        {"BevelWidth", 1},       {"BorderStyle", bsNone}, {"Color", clBtnFace},
        {"FullRepaint", 1},      {"ParentBackground", 1}, {"ParentColor", 0},
        {"Enabled", 1},          {"Visible", 1},          {"Align", alNone},
    };
    for (const TCase& c : cases) {
        const rt::TPropInfo* prop = rt::GetPropInfo(panel, c.name);
        ASSERT_NE(prop, nullptr) << c.name;
        EXPECT_TRUE(prop->HasDefault) << c.name;
        EXPECT_EQ(prop->Default, c.value) << c.name;
        EXPECT_EQ(std::get<int64_t>(rt::GetPropValue(panel, *prop)), c.value) << c.name;
    }
    EXPECT_EQ(panel.ClassName(), "TPanel");
}

TEST_F(FormTest, ClientSizeSetBeforeTheWindowExistsHoldsAfterwards)
{
    form->SetBorderStyle(bsDialog);
    form->SetClientWidth(300);
    form->SetClientHeight(120);
    auto* panel = new TPanel(form);
    panel->SetAlign(alClient);
    panel->SetParent(form);
    EXPECT_EQ(panel->Width(), 300);
    form->Show();
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_EQ(form->ClientHeight(), 120);
    EXPECT_EQ(panel->Height(), 120);
}

// F1 on a control: WM_HELP goes up the windows to the form, which asks the application's help
// for the control's context or keyword, else its nearest parent's, else the form's own.
TEST_F(FormTest, HelpGoesToTheControlsOrItsNearestParentsContext)
{
    form->SetHelpContext(9);
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    auto* own = new TEdit(form);
    own->SetParent(panel);
    own->SetHelpContext(5);
    auto* plain = new TEdit(form);
    plain->SetParent(panel);
    auto* keyword = new TEdit(form);
    keyword->SetParent(panel);
    keyword->SetHelpKeyword("topic");
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetHelpContext(14);
    form->Show();

    std::vector<std::string> asked;
    Application().OnHelp = [&](WORD command, int data, bool&) {
        asked.push_back(std::to_string(command) + ":" + std::to_string(data));
        return true;
    };
    Application().OnHelpKeyword = [&](const std::string& text) {
        asked.push_back(text);
        return true;
    };
    const std::string context = std::to_string(HELP_CONTEXT) + ":";
    HWND comboChild = GetWindow(combo->Handle(), GW_CHILD);
    struct Case {
        HWND window;
        std::string expected;
    } cases[] = {
        {own->Handle(), context + "5"},
        {plain->Handle(), context + "9"},
        {keyword->Handle(), "topic"},
        {panel->Handle(), context + "9"},
        {form->Handle(), context + "9"},
        {comboChild ? comboChild : combo->Handle(), context + "14"},
    };
    for (const Case& c : cases) {
        asked.clear();
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = c.window;
        // As the system sends it: to the window with the focus, which hands it to its parent.
        SendMessageA(c.window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(asked, std::vector<std::string>{c.expected}) << c.expected;
    }
    Application().OnHelp = nullptr;
    Application().OnHelpKeyword = nullptr;

    // The type follows what was set last; a context of 0 leaves the help to the parent.
    EXPECT_EQ(keyword->HelpType(), htKeyword);
    keyword->SetHelpContext(3);
    EXPECT_EQ(keyword->HelpType(), htContext);
    own->SetHelpContext(0);
    EXPECT_FALSE(own->HasHelp());
}

TEST_F(FormTest, ReadingOrderFollowsTheParentUntilSetItself)
{
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetParent(panel);
    EXPECT_EQ(edit->BiDiMode(), bdLeftToRight);
    form->SetBiDiMode(bdRightToLeft);
    EXPECT_TRUE(edit->ParentBiDiMode());
    EXPECT_EQ(edit->BiDiMode(), bdRightToLeft);
    // The text reads from right to left only under a Middle Eastern system locale.
    {
        const auto locale = rt::ScopedSeam(SetMiddleEastOverride, [] { return true; });
        EXPECT_TRUE(edit->UseRightToLeftReading());
    }
    {
        const auto locale = rt::ScopedSeam(SetMiddleEastOverride, [] { return false; });
        EXPECT_FALSE(edit->UseRightToLeftReading());
    }
    panel->SetBiDiMode(bdLeftToRight);
    EXPECT_FALSE(panel->ParentBiDiMode());
    EXPECT_EQ(edit->BiDiMode(), bdLeftToRight);
    panel->SetParentBiDiMode(true);
    EXPECT_EQ(edit->BiDiMode(), bdRightToLeft);
    // Leaving the parent's mode keeps the mode the control had.
    edit->SetParentBiDiMode(false);
    form->SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(edit->BiDiMode(), bdRightToLeft);
}

}  // namespace forms_test
