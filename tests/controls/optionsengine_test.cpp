// The Options dialog over a real preferences definition (component engine, MSXML, named values
// below a scratch key): sections with icons, check boxes, a two-column group and a link, shown
// without a skin and in the sample branding's option-form skin; OK saves through the
// definition's own events.
#include "toolbar/controls/options/optionsdialog.h"

#include "config/storages/filesystemstorage.h"
#include "forms/drawing/graphic.h"
#include "forms/standardcontrols/image.h"
#include "tests/controls/controlstestsupport.h"
#include "tests/screenshot.h"
#include "toolbar/lib/skinning/dynamicskin.h"
#include "ui/controls/enhbuttons.h"

#include <gtest/gtest.h>

namespace optionsengine_test {

using namespace toolbarcontrols;

namespace {

const char kPreferences[] = R"(<CONFIG>
  <VALUE NAME="ShowCount" DEFAULTVALUE="True"/>
  <CONTROL TYPE="Section" ID="General">
    <PARAM NAME="ShortCaption" VALUE="General"/>
    <PARAM NAME="Caption" VALUE="General settings"/>
    <PARAM NAME="Width" VALUE="380"/>
    <PARAM NAME="Height" VALUE="250"/>
    <STREAM NAME="Image.ico"><RESOURCEFILE>section.ico</RESOURCEFILE></STREAM>
    <CONTROL TYPE="Checkbox" ID="ShowCount">
      <PARAM NAME="Caption" VALUE="Show the blocked count"/>
      <PARAM NAME="Value" VALUE="%ShowCount%"/>
      <EVENT TYPE="OnSavePreferences"><ACTION COMMAND="SetValue">
        <PARAM NAME="ShowCount" VALUE="%General.ShowCount.Value%"/></ACTION></EVENT>
    </CONTROL>
    <CONTROL TYPE="Group" ID="Sites">
      <PARAM NAME="Caption" VALUE="Search in"/>
      <PARAM NAME="ColCount" VALUE="2"/>
      <CONTROL TYPE="Checkbox" ID="News"><PARAM NAME="Caption" VALUE="News"/></CONTROL>
      <CONTROL TYPE="Checkbox" ID="Images"><PARAM NAME="Caption" VALUE="Images"/></CONTROL>
      <CONTROL TYPE="Checkbox" ID="Video">
        <PARAM NAME="Caption" VALUE="Video"/><PARAM NAME="Value" VALUE="False"/></CONTROL>
      <CONTROL TYPE="Checkbox" ID="Maps"><PARAM NAME="Caption" VALUE="Maps"/></CONTROL>
    </CONTROL>
    <CONTROL TYPE="Hyperlink" ID="Reset"><PARAM NAME="Caption" VALUE="Reset all settings"/>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Privacy">
    <PARAM NAME="ShortCaption" VALUE="Privacy"/>
    <PARAM NAME="Caption" VALUE="Privacy"/>
    <STREAM NAME="Image.ico"><RESOURCEFILE>section.ico</RESOURCEFILE></STREAM>
    <CONTROL TYPE="Checkbox" ID="History"><PARAM NAME="Caption" VALUE="Keep a history"/>
    </CONTROL>
  </CONTROL>
</CONFIG>)";

class OptionsEngine : public RealEngineTest {
protected:
    void SetUp() override
    {
        RealEngineTest::SetUp();
        // The product's own icon, as a branded definition gives its sections.
        WriteRepositoryFile("section.ico", ReadAll(std::string(NEXORA_SOURCE_DIR) +
                                                   "\\samples\\branding\\Branding\\Resources"
                                                   "\\ApplicationIcon.ico"));
        ASSERT_EQ(Start(kPreferences), S_OK) << Traces();
    }
    // The sample branding's option-form skin.
    static rt::ComPtr<toolbarlib::TQPXStorageDynamicSkin> SampleSkin()
    {
        auto root = rt::MakeComObject<TFilesystemStorage>(
            std::string(NEXORA_SOURCE_DIR) + "\\samples\\branding\\Branding\\DefaultSkin", false);
        rt::ComPtr<toolbarlib::TQPXStorageDynamicSkin> skin;
        skin.Attach(new toolbarlib::TQPXStorageDynamicSkin(static_cast<IStorage*>(root.Get()),
                                                           "DefaultSkin"));
        skin->RegisterSkinFile("OptionFormToolbar.skin", "OptionFormToolbar.skin",
                               toolbarlib::skTabControl);
        skin->RegisterSkinFile("OptionFormBackground.skin", "OptionFormBackground.skin",
                               toolbarlib::skPanel);
        return skin;
    }
};

TEST_F(OptionsEngine, ClassicLookAndSavingThroughTheDefinition)
{
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(Preferences().Get());
    dialog.Show();
    PumpMessages(100);
    ASSERT_EQ(dialog.PageCount(), 2);
    EXPECT_EQ(dialog.TabControl()->Align(), forms::alLeft);
    EXPECT_FALSE(dialog.TabControl()->SkinnedTab(0)->Icon().Empty());
    EXPECT_NE(dialog.Page(0)->LargeImage()->Picture().Graphic(), nullptr);
    EXPECT_EQ(dialog.Page(0)->ControlCount(), 3);
    EXPECT_EQ(dialog.PageHost()->ClientWidth(), 380);
    EXPECT_EQ(dialog.PageHost()->ClientHeight(), 300);
    const auto shot = ShootForm(dialog, "controls_options");
    // The classic strip's line along its right edge.
    const int y = dialog.TabControl()->Top() + dialog.TabControl()->Height() - 20;
    bool line = false;
    for (int x = dialog.TabControl()->Width() - 3; x <= dialog.TabControl()->Width(); ++x)
        line = line || PixelAt(*shot, dialog.TabControl()->Left() + x, y) == forms::clBlack;
    EXPECT_TRUE(line) << dialog.TabControl()->Width();

    auto* box = dynamic_cast<ui::TCheckBox95*>(dialog.Page(0)->Control(0)->GetControl());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->Checked());
    box->SetChecked(false);
    // Nothing reaches ShowCount before the pages are saved.
    EXPECT_EQ(Value(L"ShowCount"), "True:OleStr");
    dialog.SavePages();
    EXPECT_EQ(Value(L"ShowCount"), "False:OleStr");
    EXPECT_EQ(Value(L"General.Sites.News.Value"), "True:OleStr");
    EXPECT_EQ(Value(L"Privacy.History.Value"), "True:Boolean"); // never saved: not loaded
}

TEST_F(OptionsEngine, InTheSampleSkin)
{
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(Preferences().Get());
    const auto skin = SampleSkin();
    dialog.SetSkin(skin.Get());
    dialog.Show();
    PumpMessages(100);
    ASSERT_NE(dialog.TabControl()->Skin(), nullptr);
    ASSERT_NE(dialog.SkinnedPanel()->Skin(), nullptr);
    // The sample strip names no side: top.
    EXPECT_EQ(dialog.TabControl()->Align(), forms::alTop);
    EXPECT_NE(dialog.TabControl()->SkinnedTab(0)->ButtonSkin(), nullptr);
    const auto shot = ShootForm(dialog, "controls_options_skinned");
    // The page's paper under the pages.
    const forms::TPoint corner = dialog.ScreenToClient(dialog.PageHost()->ClientToScreen(
        forms::TPoint{dialog.PageHost()->Width() - 5, dialog.PageHost()->Height() - 5}));
    EXPECT_EQ(PixelAt(*shot, corner.x, corner.y), RGB(0xF4, 0xF1, 0xEA));
}

} // namespace

}  // namespace optionsengine_test
