// The number edit: which keys pass and which beep, Esc, pasted and cleared text, leaving the
// control, the text limit that follows Max, and random sequences of typing, pasting and leaving
// that must keep Value in the range.
#include "toolbar/controls/options/numinp.h"

#include "runtime/core/seam.h"
#include "tests/controls/controlstestsupport.h"

#include <random>

namespace numinp_test {

using namespace toolbarcontrols;

namespace {

class NumInp : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        host_ = new forms::TForm(&forms::Application());
        host_->SetBounds(0, 0, 200, 100);
        edit_ = new TNumInp(host_);
        edit_->SetParent(host_);
        edit_->SetBounds(10, 10, 60, 21);
        host_->Show();
    }
    // What the user's keyboard gives the edit.
    void Type(const std::string& keys)
    {
        for (const char key : keys)
            SendMessageA(edit_->Handle(), WM_CHAR, static_cast<unsigned char>(key), 1);
    }
    // What pasting does: the clipboard's text in place of the selection (without the shared
    // clipboard of the display, which other programs use at the same time).
    void Paste(const std::string& text)
    {
        SendMessageA(edit_->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void Leave() { edit_->Perform(forms::CM_EXIT); }

    forms::TForm* host_ = nullptr;
    TNumInp* edit_ = nullptr;
    int beeps_ = 0;
    const rt::TScopedSeam<TNumInpBeepHook> beep_ =
        rt::ScopedSeam(SetNumInpBeepHook, [this] { ++beeps_; });
};

TEST_F(NumInp, TypingTakesDigitsAndBeepsOnceForALetter)
{
    EXPECT_EQ(edit_->MaxLength(), 3);
    EXPECT_EQ(edit_->Text(), "0");
    edit_->SetText("");
    Type("12a");
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(edit_->Text(), "12");
    EXPECT_EQ(edit_->Value(), 12);
    // Backspace, Enter and the clipboard and undo keys pass without a beep.
    Type(std::string("\b\r") + char(3) + char(24) + char(26));
    EXPECT_EQ(beeps_, 1);
    Type("-. ");
    EXPECT_EQ(beeps_, 4);
}

TEST_F(NumInp, PastedTextClearedTextEscAndLeaving)
{
    edit_->SetMax(1000);
    EXPECT_EQ(edit_->MaxLength(), 4);
    edit_->SetValue(250);
    EXPECT_EQ(edit_->LastValue(), 250);
    // Pasted text that is no number puts the number back.
    SendMessageA(edit_->Handle(), EM_SETSEL, 0, -1);
    Paste("abc");
    EXPECT_EQ(edit_->Text(), "250");
    EXPECT_EQ(edit_->Value(), 250);
    // A number above Max: the value is clamped, the text stays until the control is left.
    SendMessageA(edit_->Handle(), EM_SETSEL, 0, -1);
    Paste("1500");
    EXPECT_EQ(edit_->Text(), "1500");
    EXPECT_EQ(edit_->Value(), 1000);
    Leave();
    EXPECT_EQ(edit_->Text(), "1000");
    // Cleared text stands for the last value set, and shows it again on leaving.
    edit_->SetText("");
    EXPECT_EQ(edit_->Value(), 250);
    Leave();
    EXPECT_EQ(edit_->Text(), "250");
    // Esc undoes the last edit and selects all the text.
    SendMessageA(edit_->Handle(), EM_SETSEL, 3, 3);
    Type("7");
    EXPECT_EQ(edit_->Text(), "2507");
    Type("\x1b");
    EXPECT_EQ(edit_->Text(), "250");
    EXPECT_EQ(edit_->SelStart(), 0);
    EXPECT_EQ(edit_->SelLength(), 3);
    EXPECT_EQ(beeps_, 0);
}

TEST_F(NumInp, RangeChangesMoveTheValue)
{
    edit_->SetValue(50);
    edit_->SetMin(60);
    EXPECT_EQ(edit_->Value(), 60);
    EXPECT_EQ(edit_->Text(), "60");
    edit_->SetMax(40); // below Min: Min wins
    EXPECT_EQ(edit_->MaxLength(), 2);
    EXPECT_EQ(edit_->Value(), 60);
    edit_->SetMin(0);
    edit_->SetValue(-5);
    EXPECT_EQ(edit_->Value(), 0);
    // While loading, a new range leaves the value alone.
    edit_->SetValue(30);
    edit_->BeginLoad();
    edit_->SetMax(10);
    edit_->EndLoad();
    EXPECT_EQ(edit_->Value(), 30);
}

TEST_F(NumInp, RandomTypingPastingAndLeavingKeepTheValueInRange)
{
    std::mt19937 random(73);
    const char keys[] = "0123456789a-\b\x1b ";
    const char* pastes[] = {"", "abc", "7", "99999999999999", "12x", "0005", " 3"};
    for (int round = 0; round < 40; ++round) {
        const int low = static_cast<int>(random() % 50);
        const int high = low + static_cast<int>(random() % 2000);
        edit_->SetMin(0);
        edit_->SetMax(high);
        edit_->SetMin(low);
        edit_->SetValue(static_cast<int>(random() % 3000) - 500);
        for (int step = 0; step < 40; ++step) {
            switch (random() % 4) {
            case 0:
            case 1:
                Type(std::string(1, keys[random() % (sizeof keys - 1)]));
                break;
            case 2:
                SendMessageA(edit_->Handle(), EM_SETSEL, random() % 4, random() % 5);
                Paste(pastes[random() % std::size(pastes)]);
                break;
            default:
                Leave();
                break;
            }
            ASSERT_GE(edit_->Value(), low) << round << "/" << step << " " << edit_->Text();
            ASSERT_LE(edit_->Value(), high) << round << "/" << step << " " << edit_->Text();
        }
    }
}

} // namespace

}  // namespace numinp_test
