// Sub-menus of the drop-down kinds: "Items" lists (services, separators, the list-item count),
// "MenuItem" children and their rules, pictures, the click handlers, the rebuild on drop-down,
// the searches, and generated "Items" texts.
#include "toolbar/engine/controls/standardcontrols.h"

#include "forms/drawing/png.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

#include <random>

namespace submenu_test {

namespace {

using namespace toolbarengine;
using forms::TMenuItem;

const char kMenus[] = R"(<CONFIG>
  <CONTROL TYPE="Dropdown" ID="D">
    <EVENT TYPE="OnDropDown"><ACTION COMMAND="SetValue"><PARAM NAME="Items" VALUE="%Later%"/>
      </ACTION></EVENT>
    <CONTROL TYPE="MenuItemList" ID="L">
      <PARAM NAME="Items" VALUE="%Items%"/>
      <STREAM NAME="red.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM>
      <STREAM NAME="blue.png"><RESOURCEFILE>blue.png</RESOURCEFILE></STREAM>
      <STREAM NAME="bad.ico"><RESOURCEFILE>bad.ico</RESOURCEFILE></STREAM>
      <STREAM NAME="broken.png"><RESOURCEFILE>broken.png</RESOURCEFILE></STREAM>
      <EVENT TYPE="OnClick"><ACTION COMMAND="Clicked">
        <PARAM NAME="V" VALUE="%D.L.Value%"/><PARAM NAME="C" VALUE="%D.L.Caption%"/>
        <PARAM NAME="I" VALUE="%D.L.Image%"/></ACTION></EVENT>
    </CONTROL>
  </CONTROL>
  <CONTROL TYPE="DropdownButton" ID="M">
    <CONTROL TYPE="MenuItem" ID="Hidden"><PARAM NAME="Caption" VALUE="-"/>
      <PARAM NAME="Visible" VALUE="False"/></CONTROL>
    <CONTROL TYPE="MenuItem" ID="Line"><PARAM NAME="Caption" VALUE="-"/></CONTROL>
    <CONTROL TYPE="MenuItem" ID="A"><PARAM NAME="Caption" VALUE="Save &amp; Close"/>
      <PARAM NAME="Enabled" VALUE="False"/><PARAM NAME="CheckedValue" VALUE="x"/>
      <PARAM NAME="ItemValue" VALUE="x"/>
      <STREAM NAME="Image.bmp"><RESOURCEFILE>red.bmp</RESOURCEFILE></STREAM>
      <CONTROL TYPE="MenuItem" ID="Sub"><PARAM NAME="Caption" VALUE="Sub"/>
        <PARAM NAME="RadioItem" VALUE="True"/><PARAM NAME="Checked" VALUE="True"/></CONTROL>
    </CONTROL>
    <CONTROL TYPE="menuitem" ID="B"><PARAM NAME="Caption" VALUE="B"/>
      <PARAM NAME="CheckedValue" VALUE="x"/><PARAM NAME="ItemValue" VALUE="y"/>
      <EVENT TYPE="OnClick"><ACTION COMMAND="ClickedB"/></EVENT></CONTROL>
    <CONTROL TYPE="Label" ID="Other"><PARAM NAME="Caption" VALUE="skipped"/></CONTROL>
  </CONTROL>
</CONFIG>)";

// The Part's example: a service N holding S, then W at the top level; a thirteenth line alone.
const char kTwelveLines[] = "<service>\nsvc\nN\nred\nS\nsval\n</service>\nx\nx\nred\nW\nwval\n"
                            "extra";

class SubMenu : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        WriteBitmap("red.bmp", forms::clRed, false);
        WriteBitmap("blue.png", forms::clBlue, true);
        WriteFileBytes(folder_ + "\\bad.ico", "not an icon at all");
        WriteFileBytes(folder_ + "\\broken.png", "\x89PNG\r\n\x1a\n broken");
        SetValue(L"Items", rt::Variant(kTwelveLines));
        SetValue(L"Later", rt::Variant(L"red\nLater\nlval\n"));
        script_->Answer(L"Clicked", rt::Variant(true)).Answer(L"ClickedB", rt::Variant(true));
        LoadControls(kMenus);
        dropdown_ = Create(0);
        split_ = Create(1);
        InitializeAll();
    }
    void WriteBitmap(const std::string& name, forms::TColor color, bool png)
    {
        forms::TBitmap bitmap(4, 4, forms::pf24bit);
        bitmap.Canvas().Brush().SetColor(color);
        bitmap.Canvas().FillRect(forms::Rect(0, 0, 4, 4));
        if (png) {
            forms::TPNGObject picture;
            picture.Assign(&bitmap);
            picture.SaveToFile(folder_ + "\\" + name);
        } else
            bitmap.SaveToFile(folder_ + "\\" + name);
    }
    static TTBDropdown* Object(const rt::ComPtr<IUnknown>& object)
    {
        rt::ComPtr<IBaseVisualControlObject> visual;
        rt::Supports(object.Get(), visual);
        return dynamic_cast<TTBDropdown*>(visual.Get());
    }
    TTBDropdown* Dropdown() const { return Object(dropdown_); }
    TTBDropdown* Split() const { return Object(split_); }
    // The menu's items as "caption[flags](sub items)", flags: d disabled, c checked, r radio,
    // i picture, h hidden.
    static std::string Shape(TMenuItem* parent)
    {
        std::string text;
        for (int i = 0; i < parent->Count(); ++i) {
            TMenuItem* item = parent->Items(i);
            text += (i > 0 ? " " : "") + item->Caption();
            std::string flags;
            if (!item->Enabled())
                flags += "d";
            if (item->Checked())
                flags += "c";
            if (item->RadioItem())
                flags += "r";
            if (item->ImageIndex() >= 0)
                flags += "i";
            if (!item->Visible())
                flags += "h";
            if (!flags.empty())
                text += "[" + flags + "]";
            if (item->Count() > 0)
                text += "(" + Shape(item) + ")";
        }
        return text;
    }
    void SetItems(const std::string& text)
    {
        SetValue(L"Items", rt::Variant(text));
        Run(L"D.Refresh");
    }
    TMenuItem* TopItem(TTBDropdown* object, const std::string& caption)
    {
        TMenuItem* items = object->PopupMenu()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Items(i)->Caption() == caption)
                return items->Items(i);
        ADD_FAILURE() << caption;
        return nullptr;
    }
    std::string Search(const std::wstring& action, const std::wstring& caption = L"",
                       const std::wstring& value = L"", const std::wstring& image = L"")
    {
        const auto parameters = Parameters({{L"Caption", rt::Variant(caption)},
                                            {L"Value", rt::Variant(value)},
                                            {L"Image", rt::Variant(image)}});
        return rt::VarToStr(Run(action, parameters.Get()));
    }
    // The image list's picture drawn onto a bitmap: its centre pixel.
    static forms::TColor PictureColour(TTBDropdown* object, int index)
    {
        forms::TBitmap bitmap(16, 16, forms::pf24bit);
        bitmap.Canvas().Brush().SetColor(forms::clWhite);
        bitmap.Canvas().FillRect(forms::Rect(0, 0, 16, 16));
        object->ImageList()->Draw(bitmap.Canvas(), 0, 0, index);
        return bitmap.Canvas().Pixels(8, 8);
    }

    rt::ComPtr<IUnknown> dropdown_, split_;
};

TEST_F(SubMenu, ItemsListWithAServiceAndTheCount)
{
    // The service's picture "svc" does not exist.
    EXPECT_EQ(Shape(Dropdown()->PopupMenu()->Items()), "N(S[i]) W[i]");
    EXPECT_EQ(Run(L"D.ItemCount").AsInteger(), 2);
    EXPECT_EQ(Dropdown()->Button()->DropDownMenu(), Dropdown()->PopupMenu());
    EXPECT_EQ(Dropdown()->Button()->ButtonStyle(), toolbarlib::dbsDropDown);
    EXPECT_EQ(Split()->Button()->ButtonStyle(), toolbarlib::dbsSplit);
    EXPECT_EQ(Split()->Button()->DropDownMenu(), Split()->PopupMenu());
}

TEST_F(SubMenu, ListGroupsTable)
{
    const struct {
        const char* Items;
        const char* Shape;
        int Count;
    } cases[] = {
        {"", "", 0},
        {"<SEPARATOR>\n-\n-\n", "-", 0},
        {"<Separator>\nx\nx\nred\nA&B\nv\n", "- A&&B[i]", 1},
        {"red\nOne\n1\nred\nTwo", "One[i]", 1},
        // Surplus end markers never climb above the menu itself.
        {"</service>\nx\nx\n</SERVICE>\nx\nx\nred\nT\nt\n", "T[i]", 1},
        {"<service>\nblue\nOuter\n<service>\nred\nInner\nred\nX\nx\n</service>\n-\n-\n"
         "red\nY\ny\n",
         "Outer[i](Inner[i](X[i]) Y[i])", 2},
        {"missing\nNo picture\nv\n", "No picture", 1},
    };
    for (const auto& c : cases) {
        SetItems(c.Items);
        EXPECT_EQ(Shape(Dropdown()->PopupMenu()->Items()), c.Shape) << c.Items;
        EXPECT_EQ(Run(L"D.ItemCount").AsInteger(), c.Count) << c.Items;
    }
}

TEST_F(SubMenu, MenuItemRules)
{
    EXPECT_EQ(Shape(Split()->PopupMenu()->Items()), "- Save && Close[dci](Sub[cr]) B");
    // "Label" children are skipped, "menuitem" compares ignoring case.
    EXPECT_EQ(Split()->PopupMenu()->Images(), Split()->ImageList());
    EXPECT_EQ(Run(L"M.ItemCount").AsInteger(), 0);
}

TEST_F(SubMenu, PicturesAreStretchedOverTheMenuColour)
{
    SetItems("red\nRed\nr\nblue\nBlue\nb\n");
    ASSERT_NE(Dropdown()->ImageList(), nullptr);
    EXPECT_EQ(Dropdown()->ImageList()->Width(), 16);
    EXPECT_EQ(Dropdown()->ImageList()->Count(), 2);
    EXPECT_EQ(Dropdown()->PopupMenu()->Images(), Dropdown()->ImageList());
    EXPECT_EQ(PictureColour(Dropdown(), TopItem(Dropdown(), "Red")->ImageIndex()), forms::clRed);
    EXPECT_EQ(PictureColour(Dropdown(), TopItem(Dropdown(), "Blue")->ImageIndex()), forms::clBlue);
}

TEST_F(SubMenu, UnusablePicturesAreTracedAndLeftOut)
{
    SetItems("bad\nBad icon\nv\n<service>\nbroken\nBroken\n");
    EXPECT_EQ(Shape(Dropdown()->PopupMenu()->Items()), "Bad icon Broken");
    const std::string traces = Traces();
    EXPECT_NE(traces.find("trace 1 Could not load image for item with caption \"Bad icon\": No "
                          "valid and displayable icon was found.\n"),
              std::string::npos)
        << traces;
    EXPECT_NE(traces.find("trace 1 Could not load image for service with caption \"Broken\": "),
              std::string::npos)
        << traces;
}

TEST_F(SubMenu, ListItemClickPublishesValueCaptionAndImageBeforeOnClick)
{
    SetItems("red\nFish & Chips\nfc\n");
    script_->calls.clear();
    TopItem(Dropdown(), "Fish && Chips")->Click();
    EXPECT_EQ(script_->calls,
              (std::vector<std::string>{"Clicked(C=Fish  Chips:OleStr,I=red:OleStr,V=fc:OleStr)"}));
    EXPECT_EQ(Value(L"D.L.Value"), "fc");
    EXPECT_EQ(Value(L"D.L.Caption"), "Fish  Chips");
    // Senders that are not list items do nothing.
    Dropdown()->ListItemClick(Dropdown()->Button());
    Dropdown()->ListItemClick(TopItem(Split(), "B"));
    EXPECT_EQ(script_->calls.size(), 1u);
}

TEST_F(SubMenu, MenuItemClickFiresTheChildsOnClick)
{
    script_->calls.clear();
    TopItem(Split(), "B")->Click();
    Split()->MenuItemClick(Split()->Button());
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"ClickedB()"}));
}

TEST_F(SubMenu, DropDownRebuildsTheMenuAfterItsEvent)
{
    // The new menu may take the old one's address: what it holds shows the rebuild.
    Dropdown()->DropDown(Dropdown()->Button());
    EXPECT_EQ(Shape(Dropdown()->PopupMenu()->Items()), "Later[i]");
    EXPECT_EQ(Dropdown()->Button()->DropDownMenu(), Dropdown()->PopupMenu());
    EXPECT_EQ(Run(L"D.ItemCount").AsInteger(), 1);
}

TEST_F(SubMenu, SearchesOnListMenus)
{
    EXPECT_EQ(Search(L"D.ItemExists", L"s", L"SVAL", L"RED"), "True");
    EXPECT_EQ(Search(L"D.ItemExists", L"S", L"sval", L""), "False");
    EXPECT_EQ(Search(L"D.ItemExists", L"W", L"wval", L"red"), "True");
    // Breadth first: N has sub-items, so the first leaf is W.
    EXPECT_EQ(Search(L"D.FirstItemCaption"), "W");
    EXPECT_EQ(Search(L"D.FirstItemValue"), "wval");
    EXPECT_EQ(Search(L"D.FirstItemImage"), "red");
    SetItems("<separator>\nx\nx\n<service>\nred\nOnly\n</service>\nx\nx\n");
    EXPECT_EQ(Search(L"D.FirstItemCaption"), "Only");
    SetItems("<separator>\nx\nx\n");
    EXPECT_EQ(Search(L"D.FirstItemCaption"), "");
    EXPECT_EQ(Search(L"D.FirstItemValue"), "");
    EXPECT_EQ(Search(L"D.ItemExists", L"-"), "True");
}

// Menus built from "MenuItem" children answer the searches too: their items read as list items
// with an empty value and picture name.
TEST_F(SubMenu, SearchesOnMenuItemMenus)
{
    EXPECT_EQ(Search(L"M.ItemExists", L"sub"), "True");
    EXPECT_EQ(Search(L"M.ItemExists", L"Save && Close"), "True");
    EXPECT_EQ(Search(L"M.ItemExists", L"B", L"y"), "False");
    EXPECT_EQ(Search(L"M.FirstItemCaption"), "B");
    EXPECT_EQ(Search(L"M.FirstItemValue"), "");
    EXPECT_EQ(Search(L"M.FirstItemImage"), "");
}

// Generated and mutated "Items" texts: never a crash, and the count is the ordinary items built.
TEST_F(SubMenu, GeneratedItemsTexts)
{
    const char* pieces[] = {"<separator>", "<SERVICE>", "</Service>", "<service>", "</service>",
                            "red",         "missing",   "bad",        "blue",      "broken",
                            "A&B",         "",          "value",      "-",         "<sep"};
    std::mt19937 random(62);
    const auto countOrdinary = [](TMenuItem* parent, const auto& self) -> int {
        int count = 0;
        for (int i = 0; i < parent->Count(); ++i) {
            auto* item = dynamic_cast<TInternalMenuItemsListItem*>(parent->Items(i));
            if (item != nullptr && item->Control() != nullptr)
                ++count;
            count += self(parent->Items(i), self);
        }
        return count;
    };
    for (int round = 0; round < 150; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 40);
        for (int i = 0; i < lines; ++i)
            text += std::string(pieces[random() % std::size(pieces)]) +
                    (random() % 7 == 0 ? "\r\n" : "\n");
        SetItems(text);
        ASSERT_NE(Dropdown()->PopupMenu(), nullptr);
        EXPECT_EQ(Run(L"D.ItemCount").AsInteger(),
                  countOrdinary(Dropdown()->PopupMenu()->Items(), countOrdinary))
            << text;
        Search(L"D.FirstItemValue");
        Search(L"D.ItemExists", L"A&&B", L"value", L"red");
    }
}

} // namespace

}  // namespace submenu_test
