#include "forms/framework/application.h"
#include "tests/forms/dialog_seam.h"
#include "tests/forms/framework.h"

#include <gtest/gtest-spi.h>

#include <optional>

namespace dialogs_test {

using namespace forms;

namespace {

// No test of this program may reach a real dialog: without a seam of its own, a dialog fails.
class TNoDialogsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { guard_.emplace(SetDialogHook, UnexpectedDialogHook()); }
    void TearDown() override { guard_.reset(); }

private:
    std::optional<rt::TScopedSeam<TDialogHook>> guard_;
};
[[maybe_unused]] auto* const noDialogs =
    ::testing::AddGlobalTestEnvironment(new TNoDialogsEnvironment);

class DialogsTest : public FormsTest {};

} // namespace

TEST_F(DialogsTest, MessagesAnswerFromTheSeamAndAreRecorded)
{
    TDialogSeam seam;
    seam.Answer(mrYes);
    seam.Answer(mrOk);
    const struct {
        TMsgDlgType Type;
        const char* Caption;
    } cases[] = {{mtConfirmation, "Confirm"}, {mtWarning, "Warning"}};
    EXPECT_EQ(MessageDlg("Delete the folder?", cases[0].Type, mbYesNoCancel), mrYes);
    EXPECT_EQ(MessageDlg("Disk almost full", cases[1].Type, MsgDlgBtn(mbOK)), mrOk);
    ASSERT_EQ(seam.Asked.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(seam.Asked[i].Kind, dkMessage);
        EXPECT_EQ(seam.Asked[i].Caption, cases[i].Caption);
        EXPECT_EQ(seam.Asked[i].Type, cases[i].Type);
    }
    EXPECT_EQ(seam.Asked[0].Text, "Delete the folder?");
    EXPECT_EQ(seam.Asked[0].Buttons, mbYesNoCancel);
}

TEST_F(DialogsTest, ShowMessageUsesTheApplicationTitle)
{
    Application().SetTitle("Nexora Setup");
    TDialogSeam seam;
    seam.Answer(mrOk);
    ShowMessage("Done.");
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Caption, "Nexora Setup");
    EXPECT_EQ(seam.Asked[0].Text, "Done.");
    EXPECT_EQ(seam.Asked[0].Buttons, MsgDlgBtn(mbOK));
    Application().SetTitle("");
}

TEST_F(DialogsTest, FileDialogsTakeTheChosenNameAndKeepItOnCancel)
{
    TDialogSeam seam;
    TSaveDialog save(nullptr);
    save.Title = "Export";
    save.Filter = "Values|*.val";
    save.DefaultExt = "val";
    save.FileName = "Settings";
    seam.Answer(mrOk, "C:\\out\\Settings.val");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "C:\\out\\Settings.val");
    ASSERT_EQ(seam.Asked.size(), 1u);
    EXPECT_EQ(seam.Asked[0].Kind, dkSaveFile);
    EXPECT_EQ(seam.Asked[0].Caption, "Export");
    EXPECT_EQ(seam.Asked[0].Filter, "Values|*.val");
    EXPECT_EQ(seam.Asked[0].DefaultExt, "val");
    EXPECT_EQ(seam.Asked[0].FileName, "Settings");

    TOpenDialog open(nullptr);
    open.FileName = "kept.val";
    seam.Answer(mrCancel, "ignored.val");
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "kept.val");
    EXPECT_EQ(seam.Asked.back().Kind, dkOpenFile);

    std::string folder = "C:\\start";
    seam.Answer(mrOk, "C:\\chosen");
    EXPECT_TRUE(SelectDirectory("Pick a folder", "", folder));
    EXPECT_EQ(folder, "C:\\chosen");
    EXPECT_EQ(seam.Asked.back().Kind, dkFolder);
    EXPECT_EQ(seam.Asked.back().Text, "Pick a folder");
    EXPECT_EQ(seam.Asked.back().FileName, "C:\\start");
    seam.Answer(mrCancel);
    EXPECT_FALSE(SelectDirectory("Pick a folder", "", folder));
    EXPECT_EQ(folder, "C:\\chosen");
}

TEST_F(DialogsTest, AnUnexpectedDialogFailsTheTestWithoutBlocking)
{
    // Outside any seam (the program's guard) and inside one with no answer queued.
    EXPECT_NONFATAL_FAILURE(MessageDlg("Surprise", mtError, MsgDlgBtn(mbOK)), "Surprise");
    EXPECT_NONFATAL_FAILURE(
        {
            TDialogSeam seam;
            ShowMessage("Also a surprise");
        },
        "Also a surprise");
}

}  // namespace dialogs_test
