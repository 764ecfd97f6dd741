// The standard kinds: the control type table's nine rows, button captions and pictures, the
// button events, the image and the separator, the kinds without a window, and a screenshot of a
// row of them on one form.
#include "toolbar/engine/controls/standardcontrols.h"

#include "tests/screenshot.h"
#include "tests/toolbar/engine/controltestsupport.h"
#include "toolbar/engine/controls/editbox.h"
#include "toolbar/engine/controls/httprequestcontrol.h"

#include <gtest/gtest.h>

namespace standardcontrols_test {

namespace {

using namespace toolbarengine;

const char kControls[] = R"(<CONFIG>
  <CONTROL TYPE="Button" ID="Cap"><PARAM NAME="Caption" VALUE="Go"/>
    <PARAM NAME="Hint" VALUE="Go there"/><PARAM NAME="ShortCaption" VALUE="G"/>
    <PARAM NAME="ShowCaption" VALUE="%ShowCaption%"/>
    <EVENT TYPE="OnClick"><ACTION COMMAND="Clicked"/></EVENT></CONTROL>
  <CONTROL TYPE="Button" ID="Pic">
    <STREAM NAME="Image.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM></CONTROL>
  <CONTROL TYPE="Button" ID="Alt"><PARAM NAME="AlternateImageText" VALUE="Alt"/></CONTROL>
  <CONTROL TYPE="Button" ID="Both"><PARAM NAME="Caption" VALUE="Both"/>
    <PARAM NAME="AlternateImageText" VALUE="Alt"/>
    <STREAM NAME="Image.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM></CONTROL>
  <CONTROL TYPE="Dropdown" ID="Drop"><PARAM NAME="Caption" VALUE="Menu"/>
    <CONTROL TYPE="MenuItem" ID="I"><PARAM NAME="Caption" VALUE="Item"/></CONTROL></CONTROL>
  <CONTROL TYPE="DropdownButton" ID="Split"><PARAM NAME="Caption" VALUE="Split"/>
    <EVENT TYPE="OnClick"><ACTION COMMAND="SplitClicked"/></EVENT>
    <CONTROL TYPE="MenuItem" ID="I"><PARAM NAME="Caption" VALUE="Item"/></CONTROL></CONTROL>
  <CONTROL TYPE="Edit" ID="Search"><PARAM NAME="Width" VALUE="120"/>
    <PARAM NAME="ShowResizeSplitter" VALUE="True"/></CONTROL>
  <CONTROL TYPE="Separator" ID="Sep"/>
  <CONTROL TYPE="Image" ID="Img"><PARAM NAME="Width" VALUE="30"/>
    <STREAM NAME="Content"><RESOURCEFILE>content.bmp</RESOURCEFILE></STREAM>
    <EVENT TYPE="OnClick"><ACTION COMMAND="ImageClicked"/></EVENT></CONTROL>
  <CONTROL TYPE="Image" ID="Empty"/>
  <CONTROL TYPE="WordFind" ID="WF"/>
  <CONTROL TYPE="RSSTicker" ID="RSS"/>
  <CONTROL TYPE="HttpRequest" ID="Http"/>
  <CONTROL TYPE="Button" ID="Toggle"><PARAM NAME="Caption" VALUE="On"/>
    <EVENT TYPE="OnClick"><ACTION COMMAND="Toggled"/></EVENT></CONTROL>
  <CONTROL TYPE="Separator" ID="S7"><PARAM NAME="Width" VALUE="7"/></CONTROL>
  <CONTROL TYPE="Separator" ID="S9"><PARAM NAME="Width" VALUE="9"/></CONTROL>
  <CONTROL TYPE="Separator" ID="S2"><PARAM NAME="Width" VALUE="2"/></CONTROL>
  <CONTROL TYPE="Separator" ID="S1"><PARAM NAME="Width" VALUE="1"/></CONTROL>
  <CONTROL TYPE="Button" ID="FailButton"/>
  <CONTROL TYPE="Button" ID="FailToggle"/>
  <CONTROL TYPE="DropdownButton" ID="FailSplit"/>
  <CONTROL TYPE="Button" ID="Unknown">
    <EVENT TYPE="OnClick"><ACTION COMMAND="NoSuchAction"/></EVENT></CONTROL>
</CONFIG>)";

enum : size_t {
    kCap,
    kPic,
    kAlt,
    kBoth,
    kDrop,
    kSplit,
    kEdit,
    kSep,
    kImg,
    kEmpty,
    kWordFind,
    kRss,
    kHttp,
    kToggle,
    kS7,
    kS9,
    kS2,
    kS1,
    kFailButton,
    kFailToggle,
    kFailSplit,
    kUnknown,
    kCount
};

// A toggle button that records its toggles.
class TRecordingToggle final : public TTBToggleButton {
public:
    using TTBToggleButton::TTBToggleButton;
    int toggles = 0;

protected:
    void DoToggle() override { ++toggles; }
};

void WriteBitmap(const std::string& path, forms::TColor color, int width = 4, int height = 4)
{
    forms::TBitmap bitmap(width, height, forms::pf24bit);
    bitmap.Canvas().Brush().SetColor(color);
    bitmap.Canvas().FillRect(forms::Rect(0, 0, width, height));
    bitmap.SaveToFile(path);
}

class StandardControls : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        WriteBitmap(folder_ + "\\red.bmp", forms::clRed);
        WriteBitmap(folder_ + "\\content.bmp", forms::clLime, 30, 22);
        SetValue(L"ShowCaption", rt::Variant(L"False"));
        script_->Answer(L"Clicked", rt::Variant(true))
            .Answer(L"SplitClicked", rt::Variant(true))
            .Answer(L"ImageClicked", rt::Variant(true))
            .Answer(L"Toggled", rt::Variant(true));
        LoadControls(kControls);
        for (size_t i = 0; i < kCount; ++i) {
            if (i >= kFailButton && i <= kFailSplit)
                FailEvents(i);
            if (i == kToggle)
                objects[i] = Create(i, NewControlObject<TRecordingToggle>);
            else if (i == kFailToggle)
                objects[i] = Create(i, NewControlObject<TTBToggleButton>);
            else
                objects[i] = Create(i);
        }
        InitializeAll();
    }
    template <typename T> T* As(size_t index)
    {
        rt::ComPtr<IBaseVisualControlObject> visual;
        rt::Supports(objects[index].Get(), visual);
        return dynamic_cast<T*>(visual.Get());
    }
    toolbarlib::TQPXDropDownButton* ButtonOf(size_t index)
    {
        return static_cast<toolbarlib::TQPXDropDownButton*>(
            As<TBaseVisualObject>(index)->GetVisualControl());
    }

    rt::ComPtr<IUnknown> objects[kCount];
};

TEST_F(StandardControls, TableCreatesTheNineStandardKinds)
{
    const struct {
        size_t Index;
        const char* Class;
        bool Visual;
    } kinds[] = {{kCap, "TTBButton", true},
                 {kDrop, "TTBDropdown", true},
                 {kSplit, "TTBDropdownButton", true},
                 {kEdit, "TTBEditBox", true},
                 {kSep, "TTBSeparator", true},
                 {kImg, "TTBImage", true},
                 {kWordFind, "TTBWordFind", true},
                 {kRss, "TTBRSSTicker", true},
                 {kHttp, "THTTPRequestControl", false}};
    for (const auto& kind : kinds) {
        ASSERT_TRUE(objects[kind.Index]) << kind.Class;
        rt::ComPtr<IBaseControlObject> base;
        EXPECT_TRUE(rt::Supports(objects[kind.Index].Get(), base));
        EXPECT_EQ(rt::Supports(objects[kind.Index].Get(), __uuidof(IBaseVisualControlObject)),
                  kind.Visual)
            << kind.Class;
        EXPECT_STREQ(dynamic_cast<TBaseControlObject*>(base.Get())->ClassName(), kind.Class);
        std::wstring type;
        Control(kind.Index)->GetControlType(type);
        EXPECT_EQ(rt::WideToAnsi(FindControlPlugin(type)->ClassName), kind.Class);
    }
}

TEST_F(StandardControls, ButtonCaptionsAndPictures)
{
    const struct {
        size_t Index;
        const char* Text;
        bool Picture;
    } cases[] = {
        {kCap, "Go", false},
        {kPic, "", true},
        // Neither caption nor picture: the alternate text.
        {kAlt, "Alt", false},
        {kBoth, "Both", true},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            toolbarlib::TQPXDropDownButton* button = ButtonOf(c.Index);
            EXPECT_EQ(button->Text(), c.Text) << c.Index << " pass " << pass;
            EXPECT_EQ(!button->Image().Empty(), c.Picture) << c.Index;
            EXPECT_EQ(button->ButtonStyle(), toolbarlib::dbsPlain);
            EXPECT_TRUE(button->AutoSize());
            EXPECT_TRUE(button->ShowHint());
        }
        // "Refresh" applies the same again (the alternate text stays).
        for (const wchar_t* name :
             {L"Cap.Refresh", L"Pic.Refresh", L"Alt.Refresh", L"Both.Refresh"})
            Run(name);
    }
    toolbarlib::TQPXDropDownButton* button = ButtonOf(kCap);
    EXPECT_EQ(button->Hint(), "Go there");
    EXPECT_EQ(button->ShortCaption(), "G");
    EXPECT_FALSE(button->UseShortCaption());
    EXPECT_FALSE(button->ShowCaption());
    EXPECT_TRUE(ButtonOf(kPic)->ShowCaption());
    SetValue(L"ShowCaption", rt::Variant(L"True"));
    Run(L"Cap.Refresh");
    EXPECT_TRUE(button->ShowCaption());
}

TEST_F(StandardControls, ButtonEvents)
{
    script_->calls.clear();
    ButtonOf(kCap)->Click();
    ButtonOf(kSplit)->Click();
    ButtonOf(kToggle)->Click();
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Clicked()", "SplitClicked()", "Toggled()"}));
    EXPECT_EQ(Traces(), "");

    auto* toggle = As<TRecordingToggle>(kToggle);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(ButtonOf(kToggle)->ToggleButton());
    EXPECT_FALSE(toggle->GetDown());
    toggle->SetDown(true);
    EXPECT_TRUE(toggle->GetDown());
    EXPECT_TRUE(ButtonOf(kToggle)->Down());
    EXPECT_EQ(toggle->toggles, 1);
}

TEST_F(StandardControls, ButtonEventFailuresAreTraced)
{
    // The split button's main part traces nothing.
    ButtonOf(kFailButton)->Click();
    ButtonOf(kFailToggle)->Click();
    ButtonOf(kFailSplit)->Click();
    EXPECT_EQ(Traces(), "trace 0 Failed to execute Button OnClick event.\n"
                        "trace 1 Call failed (0x80004005)\n"
                        "trace 0 Failed to execute Toggle Button OnClick event.\n"
                        "trace 1 Call failed (0x80004005)\n");
}

TEST_F(StandardControls, ButtonEventFailureSaysWhichActionFailedAndWhy)
{
    ButtonOf(kUnknown)->Click();
    EXPECT_EQ(Traces(), "trace 0 No registered action for action name: NoSuchAction\n"
                        "trace 0 Failed to execute Button OnClick event.\n"
                        "trace 1 Action NoSuchAction failed: No registered action for action "
                        "name: NoSuchAction (0x80004005)\n");
}

TEST_F(StandardControls, DropdownMenusHoldTheirItemsFromConstruction)
{
    // The menu the button drops is whole before anything asks for it: items and image list.
    for (forms::TPopupMenu* menu : {As<TTBDropdown>(kDrop)->Button()->DropDownMenu(),
                                    As<TTBDropdownButton>(kSplit)->Button()->DropDownMenu()}) {
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->Items()->Count(), 1);
        EXPECT_EQ(menu->Items()->Items(0)->Caption(), "Item");
        EXPECT_NE(menu->Images(), nullptr);
    }
}

TEST_F(StandardControls, DropdownKindsCarryTheirMenus)
{
    auto* drop = As<TTBDropdown>(kDrop);
    auto* split = As<TTBDropdownButton>(kSplit);
    EXPECT_EQ(drop->Button()->ButtonStyle(), toolbarlib::dbsDropDown);
    EXPECT_EQ(split->Button()->ButtonStyle(), toolbarlib::dbsSplit);
    EXPECT_EQ(drop->Button()->DropDownMenu(), drop->PopupMenu());
    EXPECT_EQ(split->Button()->DropDownMenu(), split->PopupMenu());
    ASSERT_EQ(drop->PopupMenu()->Items()->Count(), 1);
    EXPECT_EQ(drop->Button()->Text(), "Menu");
    // Refresh builds a new menu and hands it to the button.
    Run(L"Drop.Refresh");
    EXPECT_EQ(drop->Button()->DropDownMenu(), drop->PopupMenu());
    EXPECT_EQ(drop->PopupMenu()->Items()->Items(0)->Caption(), "Item");
    // The visual and the sub-menu actions are registered.
    EXPECT_EQ(Run(L"Drop.ItemCount").AsInteger(), 0);
    EXPECT_EQ(Run(L"Split.GetHeight").AsInteger(), drop->GetHeight());
}

TEST_F(StandardControls, ImageLoadsItsContent)
{
    auto* image = As<TTBImage>(kImg);
    ASSERT_NE(image->Image(), nullptr);
    EXPECT_EQ(image->GetWidth(), 30);
    EXPECT_EQ(image->Image()->Width(), 30);
    EXPECT_EQ(image->Image()->Height(), 22);
    forms::TBitmap& picture = image->Image()->Picture().Bitmap();
    EXPECT_EQ(picture.Width(), 30);
    EXPECT_EQ(picture.Canvas().Pixels(5, 5), forms::clLime);
    // Without the stream there is no picture; the width defaults to 50.
    EXPECT_TRUE(As<TTBImage>(kEmpty)->Image()->Picture().Graphic() == nullptr ||
                As<TTBImage>(kEmpty)->Image()->Picture().Graphic()->Empty());
    EXPECT_EQ(As<TTBImage>(kEmpty)->GetWidth(), 50);

    // "Refresh" reads the stream again.
    WriteBitmap(folder_ + "\\content.bmp", forms::clBlue, 30, 22);
    Run(L"Img.Refresh");
    EXPECT_EQ(image->Image()->Picture().Bitmap().Canvas().Pixels(5, 5), forms::clBlue);

    script_->calls.clear();
    image->Image()->OnClick(image->Image());
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"ImageClicked()"}));
}

TEST_F(StandardControls, SeparatorGeometryAndActions)
{
    const struct {
        size_t Index;
        int Width, LineLeft, LineWidth;
    } cases[] = {{kSep, 6, 2, 2}, {kS7, 7, 2, 2}, {kS9, 9, 3, 2}, {kS2, 2, 0, 0}, {kS1, 1, 0, 0}};
    for (const auto& c : cases) {
        auto* separator = As<TTBSeparator>(c.Index);
        EXPECT_EQ(separator->GetWidth(), c.Width) << c.Index;
        EXPECT_EQ(separator->Line()->Left(), c.LineLeft) << c.Index;
        EXPECT_EQ(separator->Line()->Width(), c.LineWidth) << c.Index;
        EXPECT_EQ(separator->Line()->Top(), 2);
        EXPECT_EQ(separator->Line()->Height(), separator->GetHeight() - 4);
        EXPECT_EQ(separator->Line()->Shape(), forms::bsLeftLine);
    }
    // Only "Show" and "Hide" are registered.
    bool found = false;
    for (const std::string& names : engine_->registrations)
        found = found || names == "S7.Show,S7.Hide";
    EXPECT_TRUE(found);
    Run(L"S7.Hide");
    EXPECT_EQ(As<TTBSeparator>(kS7)->GetWidth(), 0);
    rt::Variant result;
    EXPECT_EQ(Run(L"S7.GetWidth", result), E_FAIL);
}

TEST_F(StandardControls, KindsWithoutAWindowAnswerZero)
{
    for (const std::wstring id : {L"WF", L"RSS"}) {
        EXPECT_EQ(As<TBaseVisualObject>(id == L"WF" ? kWordFind : kRss)->GetVisualControl(),
                  nullptr);
        Run(id + L".Hide");
        Run(id + L".Disable");
        for (const wchar_t* name :
             {L".GetLeft", L".GetTop", L".GetWidth", L".GetHeight", L".GetRight", L".GetBottom"})
            EXPECT_EQ(Run(id + name).AsInteger(), 0) << rt::WideToAnsi(id + name);
    }
}

// A row of the standard kinds on one form: a button with picture and caption, a drop-down, a
// split button, an edit box with its splitter, a separator and an image.
TEST_F(StandardControls, Screenshot)
{
    const size_t row[] = {kBoth, kDrop, kSplit, kEdit, kSep, kImg};
    int x = 4;
    for (const size_t index : {kCap, kPic, kAlt, kEmpty, kToggle, kS7, kS9, kS2, kS1, kFailButton,
                               kFailToggle, kFailSplit, kUnknown})
        As<TBaseVisualObject>(index)->Hide();
    for (const size_t index : row) {
        auto* object = As<TBaseVisualObject>(index);
        object->SetLeft(x);
        object->GetVisualControl()->SetTop(8);
        x += object->GetWidth() + 4;
    }
    As<TTBEditBox>(kEdit)->ComboBox()->SetText("search");
    form_->Repaint();
    PumpForms(300);
    const auto shot = CaptureWithChildren(form_->Handle(), "toolbar_standard_controls");
    ASSERT_EQ(shot->Width(), form_->Width());
    // The separator's line: the shadow colour at its left edge + 2, the face colour beside it.
    auto* separator = As<TTBSeparator>(kSep);
    const int lineX = separator->GetVisualControl()->Left() + 2;
    const int lineY = 8 + separator->GetHeight() / 2;
    EXPECT_EQ(shot->Canvas().Pixels(lineX, lineY), forms::ColorToRGB(forms::clBtnShadow));
    EXPECT_EQ(shot->Canvas().Pixels(lineX + 3, lineY), forms::ColorToRGB(forms::clBtnFace));
    // The image's content.
    auto* image = As<TTBImage>(kImg);
    EXPECT_EQ(shot->Canvas().Pixels(image->GetVisualControl()->Left() + 10, 8 + 10), forms::clLime);
    // The button's red picture shows somewhere on its face.
    auto* both = As<TBaseVisualObject>(kBoth)->GetVisualControl();
    int red = 0;
    for (int y = both->Top(); y < both->Top() + both->Height(); ++y)
        for (int px = both->Left(); px < both->Left() + both->Width(); ++px)
            red += shot->Canvas().Pixels(px, y) == forms::clRed ? 1 : 0;
    EXPECT_GE(red, 16);
}

} // namespace

}  // namespace standardcontrols_test
