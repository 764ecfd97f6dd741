#include "forms/standardcontrols/listboxes.h"
#include "tests/forms/framework.h"

namespace listboxes_test {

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

// Items a, b, c, d with "c" selected in a combo box and a single-select list box, and "b" and
// "c" in a multi-select list box; after the change the selection has moved with its items, the
// same way with and without a window (the system control moves its own).
TEST_F(ListBoxesTest, SelectionFollowsItemChangesWithAndWithoutWindow)
{
    struct Case {
        const char* name;
        std::function<void(rt::TStrings&)> change;
        int single;             // the selected item of the combo and single-select list
        std::vector<int> multi; // the selected items of the multi-select list
    };
    const Case cases[] = {
        {"delete before", [](rt::TStrings& s) { s.Delete(0); }, 1, {0, 1}},
        {"delete the selected", [](rt::TStrings& s) { s.Delete(2); }, -1, {1}},
        {"delete after", [](rt::TStrings& s) { s.Delete(3); }, 2, {1, 2}},
        {"insert before", [](rt::TStrings& s) { s.Insert(0, "x"); }, 3, {2, 3}},
        {"insert after", [](rt::TStrings& s) { s.Insert(3, "x"); }, 2, {1, 2}},
        {"clear, then add",
         [](rt::TStrings& s) {
             s.Clear();
             s.Add("a");
             s.Add("b");
             s.Add("c");
         },
         -1,
         {}},
        {"move past it", [](rt::TStrings& s) { s.Move(0, 3); }, 1, {0, 1}},
        {"move the selected", [](rt::TStrings& s) { s.Move(2, 0); }, -1, {2}},
    };
    form->Show();
    auto* windowedCombo = new TComboBox(form);
    auto* windowedList = new TListBox(form);
    auto* windowedMulti = new TListBox(form);
    windowedMulti->SetMultiSelect(true);
    for (TWinControl* control :
         std::initializer_list<TWinControl*>{windowedCombo, windowedList, windowedMulti}) {
        control->SetParent(form);
        control->HandleNeeded();
    }
    auto fill = [](TComboBox* combo, TListBox* list, TListBox* multi) {
        for (rt::TStrings* items : {&combo->Items(), &list->Items(), &multi->Items()}) {
            items->Clear();
            for (const char* item : {"a", "b", "c", "d"})
                items->Add(item);
        }
        combo->SetItemIndex(2);
        list->SetItemIndex(2);
        multi->SetSelected(1, true);
        multi->SetSelected(2, true);
    };
    auto selected = [](TListBox* list) {
        std::vector<int> indexes;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Selected(i))
                indexes.push_back(i);
        return indexes;
    };
    auto check = [&](const Case& c, TComboBox* combo, TListBox* list, TListBox* multi,
                     const char* when) {
        SCOPED_TRACE(std::string(c.name) + ", " + when);
        EXPECT_EQ(combo->ItemIndex(), c.single);
        EXPECT_EQ(list->ItemIndex(), c.single);
        EXPECT_EQ(selected(list), c.single < 0 ? std::vector<int>{} : std::vector<int>{c.single});
        EXPECT_EQ(selected(multi), c.multi);
    };
    for (const Case& c : cases) {
        auto* combo = new TComboBox(form);
        auto* list = new TListBox(form);
        auto* multi = new TListBox(form);
        multi->SetMultiSelect(true);
        fill(combo, list, multi);
        c.change(combo->Items());
        c.change(list->Items());
        c.change(multi->Items());
        check(c, combo, list, multi, "without window");
        for (TWinControl* control : std::initializer_list<TWinControl*>{combo, list, multi}) {
            control->SetParent(form);
            control->HandleNeeded();
        }
        check(c, combo, list, multi, "window made after the change");
        delete combo;
        delete list;
        delete multi;

        fill(windowedCombo, windowedList, windowedMulti);
        c.change(windowedCombo->Items());
        c.change(windowedList->Items());
        c.change(windowedMulti->Items());
        check(c, windowedCombo, windowedList, windowedMulti, "with window");
    }
}

}  // namespace listboxes_test
