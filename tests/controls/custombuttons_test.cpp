// The user's custom buttons: pairs of lines become buttons, the panel's width follows them, a
// changed list replaces them, and a click navigates.
#include "toolbar/controls/custombuttons.h"

#include "tests/controls/controlobjectcast.h"
#include "tests/screenshot.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include "ui/bitmaps/drawingtools.h"

#include <gtest/gtest.h>

namespace custombuttons_test {

namespace {

using namespace toolbarcontrols;

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="CustomButtons" ID="Custom"><PARAM NAME="Buttons" VALUE="%Buttons%"/></CONTROL>
  <CONTROL TYPE="CustomButtons" ID="None"/>
</CONFIG>)";

class CustomButtons : public ControlObjectTest {
protected:
    TTBCustomButtonsControl* Make(const std::wstring& buttons, size_t index = 0)
    {
        SetValue(L"Buttons", rt::Variant(buttons));
        LoadControls(kControls);
        const auto object = Create(index, NewCustomButtonsControl);
        InitializeAll();
        return ControlObjectAs<TTBCustomButtonsControl>(object.Get());
    }
    static std::vector<std::string> Captions(TTBCustomButtonsControl& control)
    {
        std::vector<std::string> captions;
        for (const auto* button : control.Buttons())
            captions.push_back(button->Text() + "=" + button->Url);
        return captions;
    }
    static int RightEdge(TTBCustomButtonsControl& control)
    {
        return control.Buttons().empty()
                   ? 0
                   : control.Buttons().back()->Left() + control.Buttons().back()->Width();
    }
};

TEST_F(CustomButtons, LinesMakeButtons)
{
    struct TCase {
        const wchar_t* text;
        std::vector<std::string> buttons;
    };
    const TCase cases[] = {
        {L"", {}},
        {L"Only a name", {}},
        {L"News\r\nhttp://news.example\r\nLeft over", {"News=http://news.example"}},
        {L"A\rhttp://a.example\nB\r\nhttp://b.example\nC\rhttp://c.example",
         {"A=http://a.example", "B=http://b.example", "C=http://c.example"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(rt::WideToAnsi(c.text));
        TTBCustomButtonsControl* control = Make(c.text);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(Captions(*control), c.buttons);
        EXPECT_EQ(control->GetVisualControl()->Width(), RightEdge(*control));
        if (c.buttons.empty()) {
            EXPECT_EQ(control->GetVisualControl()->Width(), 0);
        }
        int left = 0;
        for (const auto* button : control->Buttons()) {
            EXPECT_EQ(button->Left(), left);
            EXPECT_TRUE(button->ShowHint());
            EXPECT_EQ(button->Hint(), button->Url);
            left += button->Width();
        }
        TearDown();
        SetUp();
    }
}

TEST_F(CustomButtons, WithoutTheParamThereAreNoButtons)
{
    TTBCustomButtonsControl* control = Make(L"A\r\nhttp://a.example", 1);
    EXPECT_TRUE(control->Buttons().empty());
    EXPECT_EQ(control->GetVisualControl()->Width(), 0);
    EXPECT_EQ(control->GetVisualControl()->Height(), ScaleToScreenDpi(22));
}

TEST_F(CustomButtons, AmpersandIsShownLiterally)
{
    TTBCustomButtonsControl* control = Make(L"Tom & Jerry\r\nhttp://t.example");
    ASSERT_EQ(control->Buttons().size(), 1u);
    EXPECT_EQ(control->Buttons()[0]->Text(), "Tom & Jerry");
    EXPECT_FALSE(control->Buttons()[0]->ShowCaptionPrefix());
}

TEST_F(CustomButtons, ReapplyingReplacesEveryButton)
{
    TTBCustomButtonsControl* control = Make(L"A\r\nhttp://a.example\r\nB\r\nhttp://b.example");
    ASSERT_EQ(control->Buttons().size(), 2u);
    SetValue(L"Buttons", rt::Variant(std::wstring(L"Longer name\nhttp://c.example")));
    control->ApplyParams();
    EXPECT_EQ(Captions(*control), std::vector<std::string>{"Longer name=http://c.example"});
    EXPECT_EQ(control->GetVisualControl()->Width(), RightEdge(*control));
    EXPECT_GT(control->GetVisualControl()->Width(), 0);
}

TEST_F(CustomButtons, ClickNavigatesToTheButtonsAddress)
{
    script_->Answer(L"Navigate", rt::Variant());
    TTBCustomButtonsControl* control =
        Make(L"A\r\nhttp://a.example/?q=1&r=2\r\nB\r\nhttp://b.example");
    ASSERT_EQ(control->Buttons().size(), 2u);
    control->Buttons()[0]->Click();
    control->Buttons()[1]->Click();
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Navigate(Uri=http://a.example/?q=1&r=2:OleStr)",
                                        "Navigate(Uri=http://b.example:OleStr)"}));
}

TEST_F(CustomButtons, Screenshot)
{
    TTBCustomButtonsControl* control =
        Make(L"News\r\nhttp://news.example\r\nMail & more\r\nhttp://mail.example\r\n"
             L"Weather\r\nhttp://weather.example");
    ASSERT_EQ(control->Buttons().size(), 3u);
    PumpForms();
    CaptureWithChildren(form_->Handle(), "toolbar_custom_buttons");
}

} // namespace

}  // namespace custombuttons_test
