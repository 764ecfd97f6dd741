// The five options frames on their pages of the Options dialog, over a real preferences
// definition (component engine, named values below a scratch key, the locations document as a
// repository file), each page read from the screen and saved as a screenshot.
#include "toolbar/controls/options/optionsdialog.h"

#include "forms/standardcontrols/listboxes.h"
#include "forms/standardcontrols/listview.h"
#include "tests/controls/controlstestsupport.h"
#include "toolbar/controls/options/choiceframes.h"
#include "toolbar/controls/options/custombuttonsframe.h"
#include "toolbar/controls/options/popupblockerframe.h"

#include <gtest/gtest.h>

namespace framescreens_test {

using namespace toolbarcontrols;

namespace {

const char kPreferences[] = R"(<CONFIG>
  <VALUE NAME="MyButtons" DEFAULTVALUE="News&#13;&#10;http://news.example.com/&#13;&#10;Mail&#13;&#10;http://mail.example.com/"/>
  <VALUE NAME="BlockedURLs" DEFAULTVALUE="http://ads.example.com/pop&#13;&#10;http://spam.example.net/"/>
  <VALUE NAME="AllowedURLs" DEFAULTVALUE="example.com 1 http://www.site.com/page 0"/>
  <VALUE NAME="WeatherCity" DEFAULTVALUE="AUXX0025"/>
  <CONTROL TYPE="Section" ID="Popups">
    <PARAM NAME="ShortCaption" VALUE="Popups"/><PARAM NAME="Caption" VALUE="Popup blocker"/>
    <PARAM NAME="Width" VALUE="380"/><PARAM NAME="Height" VALUE="390"/>
    <CONTROL TYPE="PopupBlockerOptions" ID="Blocker"/>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Buttons">
    <PARAM NAME="ShortCaption" VALUE="Buttons"/><PARAM NAME="Caption" VALUE="My buttons"/>
    <PARAM NAME="Width" VALUE="500"/><PARAM NAME="Height" VALUE="230"/>
    <CONTROL TYPE="CustomButtonsOptions" ID="List">
      <PARAM NAME="Buttons" VALUE="MyButtons"/><PARAM NAME="MaxCustomButtons" VALUE="5"/>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Search">
    <PARAM NAME="ShortCaption" VALUE="Search"/><PARAM NAME="Caption" VALUE="Search"/>
    <PARAM NAME="Width" VALUE="380"/><PARAM NAME="Height" VALUE="200"/>
    <CONTROL TYPE="ComboBoxOptions" ID="Engine">
      <PARAM NAME="Caption" VALUE="Engine:"/><PARAM NAME="Value" VALUE="web"/>
      <CONTROL TYPE="Option" ID="A"><PARAM NAME="Caption" VALUE="Images"/><PARAM NAME="Value" VALUE="img"/></CONTROL>
      <CONTROL TYPE="Option" ID="B"><PARAM NAME="Caption" VALUE="Web"/><PARAM NAME="Value" VALUE="web"/></CONTROL>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Updates">
    <PARAM NAME="ShortCaption" VALUE="Updates"/><PARAM NAME="Caption" VALUE="Updates"/>
    <PARAM NAME="Width" VALUE="380"/><PARAM NAME="Height" VALUE="200"/>
    <CONTROL TYPE="DelayOptions" ID="Every">
      <PARAM NAME="Caption" VALUE="Check every"/><PARAM NAME="DelayTypeCaption" VALUE="minutes"/>
      <PARAM NAME="ValueFactor" VALUE="60"/><PARAM NAME="Value" VALUE="1800"/>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Weather">
    <PARAM NAME="ShortCaption" VALUE="Weather"/><PARAM NAME="Caption" VALUE="Weather"/>
    <PARAM NAME="Width" VALUE="380"/><PARAM NAME="Height" VALUE="200"/>
    <CONTROL TYPE="WeatherPreferences" ID="Place">
      <PARAM NAME="CountryCaption" VALUE="Country:"/><PARAM NAME="CityCaption" VALUE="City:"/>
      <PARAM NAME="ValueName" VALUE="WeatherCity"/>
      <STREAM NAME="WeatherLocations"><RESOURCEFILE>locations.xml</RESOURCEFILE></STREAM>
    </CONTROL>
  </CONTROL>
</CONFIG>)";

const char kLocations[] = R"(<WEATHERLOCATIONS>
  <COUNTRY NAME="Norway"><CITY NAME="Oslo" ZIP="NOXX0029"/></COUNTRY>
  <COUNTRY NAME="Austria"><CITY NAME="Wien" ZIP="AUXX0025"/><CITY NAME="Graz" ZIP="AUXX0007"/></COUNTRY>
</WEATHERLOCATIONS>)";

class FrameScreens : public RealEngineTest {
protected:
    void SetUp() override
    {
        RealEngineTest::SetUp();
        WriteRepositoryFile("locations.xml", kLocations);
        ASSERT_EQ(Start(kPreferences), S_OK) << Traces();
    }
    // The page's frame on the screen: its bounds in the dialog's client area, and how many of
    // its pixels have the window colour of edits and lists, and how many are dark (text).
    struct TSeen {
        RECT bounds;
        int window = 0;
        int dark = 0;
    };
    TSeen Shoot(TIEToolbarOptionsTabFrm& dialog, int page, const std::string& name)
    {
        dialog.ShowPageAt(page);
        PumpMessages(150);
        const auto shot = ShootForm(dialog, name);
        forms::TControl* frame = dialog.Page(page)->Control(0)->GetControl();
        TSeen seen{};
        EXPECT_TRUE(frame != nullptr && frame->Showing()) << name;
        if (frame == nullptr)
            return seen;
        const forms::TPoint origin =
            dialog.ScreenToClient(frame->ClientToScreen(forms::TPoint{0, 0}));
        seen.bounds = {origin.x, origin.y, origin.x + frame->Width(), origin.y + frame->Height()};
        const int top = std::max(0, int(origin.y));
        const int left = std::max(0, int(origin.x));
        const int bottom = std::min(shot->Height(), int(seen.bounds.bottom));
        const int right = std::min(shot->Width(), int(seen.bounds.right));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const forms::TColor color = PixelAt(*shot, x, y);
                seen.window += color == RGB(255, 255, 255);
                seen.dark += GetRValue(color) + GetGValue(color) + GetBValue(color) < 150;
            }
        return seen;
    }
};

TEST_F(FrameScreens, EachFrameOnItsPage)
{
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(Preferences().Get());
    dialog.Show();
    PumpMessages(100);
    ASSERT_EQ(dialog.PageCount(), 5);
    const char* names[] = {"controls_frame_popupblocker", "controls_frame_custombuttons",
                           "controls_frame_choice", "controls_frame_delay",
                           "controls_frame_weather"};
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(names[page]);
        const TSeen seen = Shoot(dialog, page, names[page]);
        // Inside the dialog, with white fields and dark text of their own.
        EXPECT_GE(seen.bounds.left, 0);
        EXPECT_LE(seen.bounds.right, dialog.ClientWidth());
        EXPECT_LE(seen.bounds.bottom, dialog.ClientHeight());
        EXPECT_GT(seen.window, 200);
        EXPECT_GT(seen.dark, 30);
    }
    // What the pages loaded from the definition.
    auto* popups =
        dynamic_cast<TPopupBlockerPreferencesFrm*>(dialog.Page(0)->Control(0)->GetControl());
    ASSERT_NE(popups, nullptr);
    EXPECT_EQ(popups->PopupExceptionsView()->Count(), 2);
    EXPECT_EQ(popups->BlockedUrlsCombo()->Items().GetCount(), 2);
    auto* buttons = dynamic_cast<TCustomButtonsPreferencesControlFrm*>(
        dialog.Page(1)->Control(0)->GetControl());
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->ButtonsListView()->Items().Count(), 2);
    auto* weather =
        dynamic_cast<TWeatherPreferencesControlFrm*>(dialog.Page(4)->Control(0)->GetControl());
    ASSERT_NE(weather, nullptr);
    EXPECT_EQ(weather->CityComboBox()->Items().Get(weather->CityComboBox()->ItemIndex()), "Wien");

    // OK's save: the frames' values reach the named values.
    weather->CityComboBox()->SetItemIndex(0); // Graz
    dialog.SavePages();
    EXPECT_EQ(Value(L"WeatherCity"), "AUXX0007:OleStr");
    EXPECT_EQ(Value(L"Updates.Every.Value"), "1800:OleStr");
    EXPECT_EQ(Value(L"Search.Engine.Value"), "web:OleStr");
    EXPECT_EQ(Value(L"AllowedURLs"), "example.com 1 http://www.site.com/page 0:OleStr");
}

} // namespace

}  // namespace framescreens_test
