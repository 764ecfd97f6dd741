#include "forms/listboxes.h"
#include "tests/forms/framework.h"

using namespace forms;

namespace {

class ListBoxesTest : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = new TForm(&Application());
        form->SetBounds(80, 80, 360, 240);
    }
    // What the system combo box tells its parent when the user picks an item.
    static void UserPicks(TComboBox* combo, int index)
    {
        SendMessageA(combo->Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        SendMessageA(GetParent(combo->Handle()), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(combo->Handle()), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo->Handle()));
    }
    TForm* form = nullptr;
};

} // namespace

TEST_F(ListBoxesTest, ComboBoxEventsAndItemIndex)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetStyle(csDropDownList);
    for (const char* item : {"Bing", "Google", "Yahoo"})
        combo->Items().Add(item);
    combo->SetItemIndex(1); // before the window exists
    std::vector<std::string> events;
    combo->OnChange = [&](rt::TPersistent*) { events.push_back("change"); };
    combo->OnClick = [&](rt::TPersistent*) { events.push_back("click"); };
    combo->OnDropDown = [&](rt::TPersistent*) { events.push_back("dropdown"); };
    combo->OnCloseUp = [&](rt::TPersistent*) { events.push_back("closeup"); };
    form->Show();
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "Google");
    EXPECT_TRUE(events.empty());

    // Without OnSelect a pick is a change; with it, a select.
    UserPicks(combo, 2);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "Yahoo");
    combo->OnSelect = [&](rt::TPersistent*) { events.push_back("select"); };
    UserPicks(combo, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"click", "change", "click", "select"}));

    events.clear();
    combo->SetDroppedDown(true);
    EXPECT_TRUE(combo->DroppedDown());
    combo->SetDroppedDown(false);
    EXPECT_EQ(events, (std::vector<std::string>{"dropdown", "closeup"}));

    // Items and selection survive a new window; index out of range selects nothing.
    combo->SetStyle(csDropDown);
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(combo->ItemIndex(), 0);
    combo->SetItemIndex(7);
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->Items().Delete(0);
    EXPECT_EQ(SendMessageA(combo->Handle(), CB_GETCOUNT, 0, 0), 2);
    EXPECT_THROW(combo->Items().Get(2), rt::EStringListError);
}

TEST_F(ListBoxesTest, ComboBoxTypingChangesAndCompletes)
{
    auto* combo = new TComboBox(form);
    combo->SetParent(form);
    for (const char* item : {"apple", "apricot", "banana"})
        combo->Items().Add(item);
    int changes = 0;
    combo->OnChange = [&](rt::TPersistent*) { ++changes; };
    form->Show();
    const HWND edit = GetWindow(combo->Handle(), GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SendMessageA(edit, WM_CHAR, 'a', 0);
    EXPECT_EQ(combo->Text(), "apple"); // completed; "pple" selected
    EXPECT_EQ(combo->SelStart(), 1);
    EXPECT_EQ(combo->SelLength(), 4);
    SendMessageA(edit, WM_CHAR, 'p', 0);
    SendMessageA(edit, WM_CHAR, 'r', 0);
    EXPECT_EQ(combo->Text(), "apricot");
    // Deleting is never undone by completion.
    SendMessageA(edit, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(combo->Text(), "apr");
    EXPECT_EQ(changes, 4);
    combo->SetAutoComplete(false);
    combo->SetText("");
    SendMessageA(edit, WM_CHAR, 'b', 0);
    EXPECT_EQ(combo->Text(), "b");
}

TEST_F(ListBoxesTest, ListBoxSelectionByMouseAndInCode)
{
    auto* list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 150, 120);
    for (const char* item : {"alpha", "beta", "gamma"})
        list->Items().Add(item);
    int clicks = 0;
    list->OnClick = [&](rt::TPersistent*) { ++clicks; };
    form->Show();
    EXPECT_EQ(list->ItemIndex(), -1);
    RECT item{};
    SendMessageA(list->Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(item.left + 5, item.top + 2);
    SendMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list->Handle(), WM_LBUTTONUP, 0, at);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->ItemAtPos({item.left + 5, item.top + 2}), 1);
    EXPECT_EQ(list->ItemAtPos({5, 115}), -1);

    list->SetMultiSelect(true);
    EXPECT_TRUE(list->Selected(1)); // the single selection carries over
    list->SetSelected(1, false);
    list->SetSelected(0, true);
    list->SetSelected(2, true);
    EXPECT_EQ(list->SelCount(), 2);
    list->RecreateWnd(); // the selection survives a new window
    EXPECT_TRUE(list->Selected(0));
    EXPECT_FALSE(list->Selected(1));
    EXPECT_TRUE(list->Selected(2));
    list->ClearSelection();
    EXPECT_EQ(list->SelCount(), 0);
    EXPECT_THROW(list->Selected(3), rt::EStringListError);
}
