// The Options dialog laid out as a user meets it: every frame and a two-column group on pages
// whose sections give no size (the page keeps its small design size), each page checked for
// controls covered by a sibling, cut by their parent or without a size, and for frames that
// would need their scroll bars to show their own controls.
#include "toolbar/controls/options/optionsdialog.h"

#include "tests/controls/controlstestsupport.h"
#include "tests/layoutcheck.h"

#include <gtest/gtest.h>

namespace optionslayout_test {

using namespace toolbarcontrols;

namespace {

const char kUnsizedSections[] = R"(<CONFIG>
  <VALUE NAME="MyButtons" DEFAULTVALUE="News&#13;&#10;http://news.example.com/"/>
  <VALUE NAME="WeatherCity" DEFAULTVALUE="AUXX0025"/>
  <CONTROL TYPE="Section" ID="Popups">
    <PARAM NAME="ShortCaption" VALUE="Popups"/><PARAM NAME="Caption" VALUE="Popup blocker"/>
    <CONTROL TYPE="PopupBlockerOptions" ID="Blocker"/>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Buttons">
    <PARAM NAME="ShortCaption" VALUE="Buttons"/><PARAM NAME="Caption" VALUE="My buttons"/>
    <CONTROL TYPE="CustomButtonsOptions" ID="List">
      <PARAM NAME="Buttons" VALUE="MyButtons"/><PARAM NAME="MaxCustomButtons" VALUE="5"/>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Search">
    <PARAM NAME="ShortCaption" VALUE="Search"/><PARAM NAME="Caption" VALUE="Search"/>
    <CONTROL TYPE="ComboBoxOptions" ID="Engine">
      <PARAM NAME="Caption" VALUE="Engine:"/><PARAM NAME="Value" VALUE="web"/>
      <CONTROL TYPE="Option" ID="A"><PARAM NAME="Caption" VALUE="Images"/><PARAM NAME="Value" VALUE="img"/></CONTROL>
      <CONTROL TYPE="Option" ID="B"><PARAM NAME="Caption" VALUE="Web"/><PARAM NAME="Value" VALUE="web"/></CONTROL>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Updates">
    <PARAM NAME="ShortCaption" VALUE="Updates"/><PARAM NAME="Caption" VALUE="Updates"/>
    <CONTROL TYPE="DelayOptions" ID="Every">
      <PARAM NAME="Caption" VALUE="Check every"/><PARAM NAME="DelayTypeCaption" VALUE="minutes"/>
      <PARAM NAME="ValueFactor" VALUE="60"/><PARAM NAME="Value" VALUE="1800"/>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Weather">
    <PARAM NAME="ShortCaption" VALUE="Weather"/><PARAM NAME="Caption" VALUE="Weather"/>
    <CONTROL TYPE="WeatherPreferences" ID="Place">
      <PARAM NAME="CountryCaption" VALUE="Country:"/><PARAM NAME="CityCaption" VALUE="City:"/>
      <PARAM NAME="ValueName" VALUE="WeatherCity"/>
      <STREAM NAME="WeatherLocations"><RESOURCEFILE>locations.xml</RESOURCEFILE></STREAM>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="Section" ID="Toolbar">
    <PARAM NAME="ShortCaption" VALUE="Toolbar"/><PARAM NAME="Caption" VALUE="Toolbar buttons"/>
    <CONTROL TYPE="Group" ID="Show">
      <PARAM NAME="Caption" VALUE="Buttons"/><PARAM NAME="ColCount" VALUE="2"/>
      <CONTROL TYPE="Checkbox" ID="Labels"><PARAM NAME="Caption" VALUE="Show the text labels of all buttons"/></CONTROL>
      <CONTROL TYPE="Checkbox" ID="Tips"><PARAM NAME="Caption" VALUE="Show tooltips"/></CONTROL>
    </CONTROL>
    <CONTROL TYPE="Hyperlink" ID="More"><PARAM NAME="Caption" VALUE="More toolbar settings"/></CONTROL>
  </CONTROL>
</CONFIG>)";

const char kLocations[] = R"(<WEATHERLOCATIONS>
  <COUNTRY NAME="Austria"><CITY NAME="Wien" ZIP="AUXX0025"/><CITY NAME="Graz" ZIP="AUXX0007"/></COUNTRY>
</WEATHERLOCATIONS>)";

class OptionsLayout : public RealEngineTest {};

// A frame scrolls what lies beyond its client area, which the general check allows; on a page
// every control of a frame must show without scrolling.
std::vector<std::string> ControlsBeyondTheirFrame(const TPreferencesBaseFrm& page)
{
    std::vector<std::string> faults;
    for (int i = 0; i < page.ControlCount(); ++i) {
        const auto* frame = dynamic_cast<const forms::TWinControl*>(page.Control(i)->GetControl());
        if (frame == nullptr)
            continue;
        const forms::TRect client = frame->ClientRect();
        for (int j = 0; j < frame->ControlCount(); ++j) {
            const forms::TControl& c = *frame->Controls(j);
            const forms::TRect r = c.BoundsRect();
            if (c.Visible() && (r.left < client.left || r.top < client.top ||
                                r.right > client.right || r.bottom > client.bottom))
                faults.push_back("beyond " + LayoutName(*frame) + " (client " +
                                 std::to_string(client.right) + "x" +
                                 std::to_string(client.bottom) + "): " + LayoutName(c));
        }
    }
    return faults;
}

TEST_F(OptionsLayout, EveryPageShowsEveryControlWhole)
{
    WriteRepositoryFile("locations.xml", kLocations);
    ASSERT_EQ(Start(kUnsizedSections), S_OK) << Traces();
    TIEToolbarOptionsTabFrm dialog(nullptr);
    dialog.SetPreferencesControls(Preferences().Get());
    dialog.Show();
    PumpMessages(100);
    ASSERT_EQ(dialog.PageCount(), 6);
    for (int page = 0; page < dialog.PageCount(); ++page) {
        dialog.ShowPageAt(page);
        PumpMessages(50);
        SCOPED_TRACE(dialog.TabControl()->GetTab(page)->Caption());
        const std::vector<std::string> faults = LayoutFaults(dialog);
        EXPECT_TRUE(faults.empty()) << JoinLayoutFaults(faults);
        const std::vector<std::string> scrolled = ControlsBeyondTheirFrame(*dialog.Page(page));
        EXPECT_TRUE(scrolled.empty()) << JoinLayoutFaults(scrolled);
        // Each frame keeps at least its design size on a page that gave none.
        forms::TControl* first = dialog.Page(page)->Control(0)->GetControl();
        ASSERT_NE(first, nullptr);
        EXPECT_GE(first->Width(), 200);
    }

    // The group's second column starts after the wider first one.
    dialog.ShowPageAt(5);
    PumpMessages(50);
    auto* group = dynamic_cast<forms::TWinControl*>(dialog.Page(5)->Control(0)->GetControl());
    ASSERT_NE(group, nullptr);
    std::vector<forms::TControl*> boxes;
    for (int i = 0; i < group->ControlCount(); ++i)
        if (!group->Controls(i)->Caption().empty() &&
            group->Controls(i)->Caption().rfind("Show", 0) == 0)
            boxes.push_back(group->Controls(i));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->Top(), boxes[1]->Top());
    EXPECT_GE(boxes[1]->Left(), boxes[0]->Left() + boxes[0]->Width());
    ShootForm(dialog, "options_toolbar_group");
    // The custom buttons' list and all five buttons, with no scroll bar over them.
    dialog.ShowPageAt(1);
    PumpMessages(50);
    ShootForm(dialog, "options_custom_buttons");
    dialog.Hide();
}

} // namespace

}  // namespace optionslayout_test
