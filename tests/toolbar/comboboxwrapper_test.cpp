// The combo box wrapper: Ctrl+Backspace typed into a combo box's edit deletes the word before the
// caret, through the application's key routing, also after the window was made again.
#include "toolbar/lib/controls/comboboxwrapper.h"

#include "forms/framework/forms.h"
#include "forms/standardcontrols/listboxes.h"
#include "tests/forms/framework.h"

#include <gtest/gtest.h>

namespace comboboxwrapper_test {

using namespace forms;
using namespace toolbarlib;

namespace {

class ComboBoxWrapper : public FormsTest {
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        InstallComboBoxHooks();
        form = new TForm(&Application());
        form->SetBounds(40, 40, 300, 120);
        combo = new TComboBox(form);
        combo->SetParent(form);
        combo->SetBounds(10, 10, 200, 24);
        combo->OnChange = [this](rt::TPersistent*) { ++changes; };
    }
    void TearDown() override
    {
        HoldControl(false);
        SetComboBoxWindowHooks({});
        FormsTest::TearDown();
    }
    HWND Edit() { return FindWindowExA(combo->Handle(), nullptr, "Edit", nullptr); }
    void Set(const std::string& text, int start, int length)
    {
        SetWindowTextA(combo->Handle(), text.c_str());
        SendMessageA(combo->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(start, start + length));
        changes = 0;
    }
    // Backspace typed into the edit, with or without Ctrl held, through the message loop.
    static void HoldControl(bool held)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = held ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    void Press(WORD key, bool control)
    {
        HoldControl(control);
        PostMessageA(Edit(), WM_KEYDOWN, key, 1);
        PostMessageA(Edit(), WM_KEYUP, key, 0xC0000001);
        Application().ProcessMessages();
    }

    TForm* form = nullptr;
    TComboBox* combo = nullptr;
    int changes = 0;
};

TEST_F(ComboBoxWrapper, CtrlBackspaceDeletesTheWordBeforeTheCaret)
{
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(GetComboBoxWrapper().IsRegistered(combo));
    struct Case {
        const char* text;
        int start, length;
        const char* expected;
        int caret;
    };
    const Case cases[] = {
        {"hello world", 11, 0, "hello ", 6},
        {"hello world", 8, 0, "hello rld", 6},          // inside a word
        {"path/to/file.txt", 12, 0, "path/to/.txt", 8}, // after a separator
        {"a b.. ", 6, 0, "a ", 2},                      // separators before the caret go first
        {"word", 4, 0, "", 0},                          // no separator: all before the caret
        {"hello world", 0, 0, "hello world", 0},        // caret at the start
        {"hello world", 6, 5, "hello world", 6},        // a selection deletes nothing
        {"", 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        Set(c.text, c.start, c.length);
        Press(VK_BACK, true);
        EXPECT_EQ(combo->Text(), c.expected) << c.text << " @" << c.start;
        EXPECT_EQ(combo->SelStart(), c.caret) << c.text << " @" << c.start;
        EXPECT_EQ(changes, std::string(c.text) != c.expected ? 1 : 0) << c.text;
        EXPECT_EQ(combo->SelLength(),
                  c.length == 0 || std::string(c.text) != c.expected ? 0 : c.length)
            << "consumed: the selection stays";
    }
}

TEST_F(ComboBoxWrapper, BackspaceWithoutCtrlIsTheEditsOwn)
{
    Set("hello world", 11, 0);
    Press(VK_BACK, false);
    EXPECT_EQ(combo->Text(), "hello worl");
}

TEST_F(ComboBoxWrapper, AComboBoxMadeAgainIsStillWrapped)
{
    combo->SetStyle(csSimple); // a new window
    ASSERT_NE(Edit(), nullptr);
    EXPECT_TRUE(GetComboBoxWrapper().IsRegistered(combo));
    Set("one two", 7, 0);
    Press(VK_BACK, true);
    EXPECT_EQ(combo->Text(), "one ");
    // Freed, it leaves the wrapper.
    delete combo;
    combo = nullptr;
    auto* second = new TComboBox(form);
    second->SetParent(form);
    second->HandleNeeded();
    EXPECT_TRUE(GetComboBoxWrapper().IsRegistered(second));
    delete second;
    EXPECT_FALSE(GetComboBoxWrapper().IsRegistered(second));
}

} // namespace

}  // namespace comboboxwrapper_test
