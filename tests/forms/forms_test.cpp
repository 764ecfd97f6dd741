#include "forms/panels.h"
#include "tests/forms/framework.h"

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
