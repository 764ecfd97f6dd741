// The edit box: creation errors and widths, Enter typed into the combo box's edit child, the
// history, a picked entry, the splitter, and the "Clear" and "SetText" actions.
#include "toolbar/engine/controls/editbox.h"

#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

namespace editbox_test {

namespace {

using namespace toolbarengine;

const char kEdits[] = R"(<CONFIG>
  <CONTROL TYPE="Edit" ID="E"><PARAM NAME="Width" VALUE="120"/>
    <PARAM NAME="History" VALUE="%History%"/><PARAM NAME="DisplayElementCount" VALUE="3"/>
    <EVENT TYPE="OnSubmit"><ACTION COMMAND="Submitted"><PARAM NAME="V" VALUE="%E.Value%"/>
      </ACTION></EVENT>
    <EVENT TYPE="OnSelect"><ACTION COMMAND="Selected"><PARAM NAME="V" VALUE="%E.Value%"/>
      </ACTION></EVENT></CONTROL>
  <CONTROL TYPE="Edit" ID="S"><PARAM NAME="Width" VALUE="120"/>
    <PARAM NAME="ShowResizeSplitter" VALUE="True"/><PARAM NAME="AutoCompletion" VALUE="True"/>
    <EVENT TYPE="OnResize"><ACTION COMMAND="Resized"/></EVENT></CONTROL>
  <CONTROL TYPE="Edit" ID="D"/>
  <CONTROL TYPE="Edit" ID="BadMin"><PARAM NAME="MinWidth" VALUE="-1"/></CONTROL>
  <CONTROL TYPE="Edit" ID="BadMax"><PARAM NAME="MaxWidth" VALUE="-1"/></CONTROL>
</CONFIG>)";

class EditBox : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        SetValue(L"History", rt::Variant(L"a,b,c"));
        script_->Answer(L"Submitted", rt::Variant(true))
            .Answer(L"Selected", rt::Variant(true))
            .Answer(L"Resized", rt::Variant(true));
        LoadControls(kEdits);
        edit_ = Object(Create(0));
        split_ = Object(Create(1));
        default_ = Object(Create(2));
        InitializeAll();
        script_->calls.clear();
    }
    static TTBEditBox* Object(const rt::ComPtr<IUnknown>& object)
    {
        rt::ComPtr<IBaseVisualControlObject> visual;
        rt::Supports(object.Get(), visual);
        return dynamic_cast<TTBEditBox*>(visual.Get());
    }
    static std::vector<std::string> Items(TTBEditBox* edit)
    {
        std::vector<std::string> items;
        for (int i = 0; i < edit->ComboBox()->Items().GetCount(); ++i)
            items.push_back(edit->ComboBox()->Items().Get(i));
        return items;
    }

    TTBEditBox* edit_ = nullptr;
    TTBEditBox* split_ = nullptr;
    TTBEditBox* default_ = nullptr;
};

TEST_F(EditBox, NegativeWidthLimitsFailCreation)
{
    for (size_t index : {3u, 4u}) {
        EXPECT_THROW(Create(index), std::exception) << index;
        // Nothing stays registered.
        rt::Variant result;
        EXPECT_EQ(Run(index == 3 ? L"BadMin.GetWidth" : L"BadMax.GetWidth", result), E_FAIL);
    }
}

TEST_F(EditBox, WidthsWithAndWithoutTheSplitter)
{
    EXPECT_EQ(edit_->GetWidth(), 120);
    EXPECT_EQ(edit_->ComboBox()->Width(), 120);
    EXPECT_EQ(edit_->Splitter(), nullptr);
    EXPECT_EQ(edit_->ComboBox()->Parent(), edit_->Panel());
    EXPECT_EQ(edit_->Panel()->ComboBox(), edit_->ComboBox());
    EXPECT_EQ(edit_->ComboBox()->DropDownCount(), 3);
    EXPECT_FALSE(edit_->ComboBox()->AutoComplete());
    EXPECT_EQ(edit_->Panel()->Constraints().MaxWidth(), 500);
    EXPECT_EQ(edit_->Panel()->Constraints().MinWidth(), 50);

    ASSERT_NE(split_->Splitter(), nullptr);
    EXPECT_EQ(split_->ComboBox()->Width(), 120 - 11);
    EXPECT_EQ(split_->Splitter()->Width(), 9);
    EXPECT_EQ(split_->Splitter()->Parent(), split_->Panel());
    EXPECT_EQ(split_->Splitter()->Left(), 120 - 9);
    EXPECT_EQ(split_->Splitter()->Target(), split_->Panel());
    EXPECT_EQ(split_->Splitter()->ResizeStep(), 5);
    EXPECT_TRUE(split_->ComboBox()->AutoComplete());

    // Defaults: 50 pixels at the screen's density here.
    EXPECT_EQ(default_->GetWidth(), 50);
    EXPECT_EQ(Value(L"E.Width"), "120");
    EXPECT_EQ(Value(L"E.Value"), "");
}

TEST_F(EditBox, EnterInTheEditChildSubmitsTheTrimmedText)
{
    HWND edit = edit_->ComboBox()->EditWindow();
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "  hello world ");
    SendMessageA(edit, EM_SETSEL, 100, 100);
    SendMessageA(edit, WM_CHAR, 'x', 0);
    EXPECT_EQ(edit_->ComboBox()->Text(), "  hello world x");
    SetWindowTextA(edit, "  hello world ");
    SendMessageA(edit, WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(Value(L"E.Value"), "hello world");
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Submitted(V=hello world:OleStr)"}));
    // The edit never saw the key.
    EXPECT_EQ(edit_->ComboBox()->Text(), "  hello world ");
    // The combo box's own key handler consumes it as well.
    char key = VK_RETURN;
    edit_->ComboBox()->OnKeyPress(edit_->ComboBox(), key);
    EXPECT_EQ(key, 0);
    key = 'a';
    edit_->ComboBox()->OnKeyPress(edit_->ComboBox(), key);
    EXPECT_EQ(key, 'a');
}

TEST_F(EditBox, HistoryIsListedNewestFirst)
{
    EXPECT_TRUE(Items(edit_).empty());
    edit_->ComboBox()->SetText("typed");
    edit_->ComboBox()->SetDroppedDown(true);
    PumpForms();
    edit_->ComboBox()->SetDroppedDown(false);
    EXPECT_EQ(Items(edit_), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(edit_->ComboBox()->Text(), "typed");

    SetValue(L"History", rt::Variant(L"x,\"y z\""));
    SendMessageA(edit_->ComboBox()->EditWindow(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(Items(edit_), (std::vector<std::string>{"y z", "x"}));
    EXPECT_EQ(edit_->ComboBox()->Text(), "typed");
}

TEST_F(EditBox, PickingAnEntrySelects)
{
    edit_->ComboBox()->SetDroppedDown(true);
    PumpForms();
    edit_->ComboBox()->SetDroppedDown(false);
    SendMessageA(edit_->ComboBox()->Handle(), CB_SETCURSEL, 1, 0);
    SendMessageA(edit_->Panel()->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(edit_->ComboBox()->Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(edit_->ComboBox()->Handle()));
    EXPECT_EQ(Value(L"E.Value"), "b");
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Selected(V=b:OleStr)"}));
}

TEST_F(EditBox, MovedSplitterResizesTheComboBox)
{
    split_->Panel()->SetWidth(200);
    split_->Splitter()->OnTargetResized(split_->Splitter());
    EXPECT_EQ(split_->ComboBox()->Width(), 200 - 9 - 2);
    EXPECT_EQ(Value(L"S.Width"), "200");
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Resized()"}));
}

TEST_F(EditBox, ClearAndSetText)
{
    Run(L"E.SetText", Parameters({{L"Value", rt::Variant(L"set here")}}).Get());
    EXPECT_EQ(edit_->ComboBox()->Text(), "set here");
    EXPECT_EQ(Value(L"E.Value"), "set here");
    // Without a text "Value" nothing changes, and the answer is S_OK still.
    Run(L"E.SetText", Parameters({{L"Other", rt::Variant(L"x")}}).Get());
    Run(L"E.SetText");
    EXPECT_EQ(edit_->ComboBox()->Text(), "set here");
    Run(L"E.Clear");
    EXPECT_EQ(edit_->ComboBox()->Text(), "");
    EXPECT_EQ(edit_->ComboBox()->ItemIndex(), -1);
    EXPECT_EQ(Value(L"E.Value"), "");
    // Typing keeps ".Value" current.
    SetWindowTextA(edit_->ComboBox()->EditWindow(), " typed ");
    SendMessageA(edit_->Panel()->Handle(), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(edit_->ComboBox()->Handle()), CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(edit_->ComboBox()->Handle()));
    EXPECT_EQ(Value(L"E.Value"), "typed");
}

} // namespace

}  // namespace editbox_test
