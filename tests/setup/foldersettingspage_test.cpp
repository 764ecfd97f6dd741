// The folders page in the wizard over the stand-in application: laid out above its buttons, the
// folders loaded on the first entry only and written back only when the wizard finishes.
#include "setup/wizard/foldersettingspage.h"

#include "tests/setup/firstrunfixture.h"
#include "tests/setupwizard/wizardtest.h"

#include <algorithm>

namespace foldersettingspage_test {

using forms::clWhite;

namespace {

class FoldersSettingsPageTest : public TFirstRunFixture {
protected:
    static void Pump(DWORD ms)
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < ms) {
            forms::Application().ProcessMessages();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    void SetUp() override
    {
        TFirstRunFixture::SetUp();
        script = TPageScript{};
        CurrentScript() = &script;
        manager = std::make_unique<TSetupManager>();
        wizard = std::make_unique<TSetupWizardFrm>(nullptr);
    }
    void TearDown() override
    {
        wizard.reset();
        manager.reset();
        CurrentScript() = nullptr;
        TFirstRunFixture::TearDown();
    }
    TSetupFoldersSettingsPageFrm& Page()
    {
        return *dynamic_cast<TSetupFoldersSettingsPageFrm*>(wizard->PageInstances()->GetPageByClass(
            SetupPageClass<TSetupFoldersSettingsPageFrm>()));
    }
    int FileSources(const std::string& path)
    {
        const std::vector<std::string> sources = Sources();
        return static_cast<int>(std::count_if(sources.begin(), sources.end(), [&](auto& s) {
            return s.find(path) != std::string::npos;
        }));
    }

    TPageScript script;
    std::unique_ptr<TSetupManager> manager;
    std::unique_ptr<TSetupWizardFrm> wizard;
};

TEST_F(FoldersSettingsPageTest, LoadsOnTheFirstEntryAndSavesOnlyWhenTheWizardFinishes)
{
    const std::string data = Folder("Data") + "\\";
    control_.AddSource(false, L"File", rt::AnsiToWide(data).c_str(), true, 0);
    AddWizardPage(*manager, SetupPageClass<TPage<1>>(), true);
    AddWizardPage(*manager, SetupPageClass<TSetupFoldersSettingsPageFrm>(), true);
    AddWizardPage(*manager, SetupPageClass<TPage<2>>(), true);
    wizard->SetSetupManager(manager.get());
    wizard->Show();
    TSetupFoldersSettingsPageFrm& page = Page();
    EXPECT_FALSE(page.Loaded);

    wizard->NextBtnClick();
    ASSERT_EQ(wizard->CurrentPage, &page);
    EXPECT_TRUE(page.Loaded);
    EXPECT_TRUE(page.SettingsLoaded);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_EQ(wizard->BackLockCount, 0);
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Please specify the folders to index");
    TFolderFileFrm& frame = *page.FolderFileFrm;
    EXPECT_EQ(frame.FolderIdxLbl->Caption(), "&Folders to index");
    EXPECT_EQ(frame.FolderIdxLbl->FocusControl(), frame.FolderListView);
    // The list ends 5 pixels above the buttons and 5 before the frame's right edge.
    EXPECT_EQ(frame.FolderListView->Top() + frame.FolderListView->Height(),
              frame.AddBtn->Top() - 5);
    EXPECT_EQ(frame.FolderListView->Width(), frame.ClientWidth() - 5);
    ASSERT_NE(frame.RowOfPath(rt::AnsiToWide(data)), nullptr);
    wizard->Repaint();
    Pump(100);
    // Not saved: this program has no branding beside it, so the wizard is unskinned here
    // (wizard_folders.png comes from the wizard tests).
    auto shot = CaptureForm(*wizard, {});
    // The list's white field and a button below it, drawn over the wizard's body.
    const int pageLeft = 40, pageTop = 103;
    const forms::TColor body = PixelAt(*shot, 4, 200);
    const RECT white = BoundsOfColor(*shot, clWhite);
    EXPECT_GT(white.right - white.left, 200);
    EXPECT_GE(white.left, pageLeft);
    int buttonPixels = 0;
    for (int x = 0; x < frame.AddBtn->Width(); ++x)
        buttonPixels += PixelAt(*shot, pageLeft + x, pageTop + frame.AddBtn->Top() + 12) != body;
    EXPECT_GT(buttonPixels, 10);

    // The user removes the folder; the application keeps it until the wizard finishes.
    frame.SourceRecords().MarkRemoved(rt::AnsiToWide(data));
    frame.FolderListView->Items().Delete(frame.RowOfPath(rt::AnsiToWide(data))->Index());
    control_.AddSource(false, L"File", rt::AnsiToWide(Folder("Later") + "\\").c_str(), true, 0);
    wizard->NextBtnClick();
    wizard->BackBtnClick();
    ASSERT_EQ(wizard->CurrentPage, &page);
    // Not loaded again: neither the removed folder back nor the new one in.
    EXPECT_EQ(frame.FolderListView->Items().Count(), 0);
    EXPECT_EQ(FileSources(data), 1);

    wizard->NextBtnClick();
    wizard->NextBtnClick();
    EXPECT_EQ(wizard->ModalResult(), forms::mrOk);
    EXPECT_EQ(FileSources(data), 0);
    wizard->Hide();
}

} // namespace

}  // namespace foldersettingspage_test
