// The folders and mail-folders pages of the first-run setup in the skinned wizard, against the
// stand-in application: the folders page above its buttons, the mail tree loading from its timer
// with Next and Back locked meanwhile (also when the loading step raises), and the mail folders
// written back each time the page is left. The list and the tree paint themselves fully only on
// the screen, so the screenshots are read from there and these tests run alone.
#include "setup/wizard/emailsettingspage.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/firstrun/setupapplication.h"
#include "standins/nexoraapp/contract.h"
#include "tests/setupwizard/setuppagestest.h"
#include "tests/setupwizard/wizardscreens.h"

#include <string>
#include <vector>

namespace folderpages_test {

using namespace forms;

namespace {

// Raised by a test's handler inside the tree; no exception the frame itself would catch.
struct TTreeRaised {};

class FolderPagesTest : public TWizardScreens<SetupPagesFixture, TSetupJobPageFrm> {
protected:
    void SetUp() override
    {
        TWizardScreens::SetUp();
        callLog_ =
            TempFolder() + "nexora-folderpages-" + std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(callLog_.c_str());
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, rt::AnsiToWide(callLog_).c_str());
        control_.AddPlugin(L"OutlookMail", L"Microsoft Outlook", 4);
        control_.AddPlugin(L"ThunderbirdMail", L"Mozilla Thunderbird", 4);
        control_.AddFolder({L"OutlookMail", L"", L"Personal Folders", nullptr, -1, 1, -1, -1});
        control_.AddFolder(
            {L"OutlookMail", L"Personal Folders\\", L"Inbox", nullptr, 11, -1, -1, -1});
        control_.AddFolder({L"ThunderbirdMail", L"", L"Local Folders", nullptr, -1, -1, -1, -1});
        control_.AddSource(false, L"OutlookMail", L"Personal Folders\\", true, 1);
    }
    void TearDown() override
    {
        TWizardScreens::TearDown();
        setup::ReleaseSetupApplication();
        SetEnvironmentVariableW(nexoraapp::kCallLogVariable, nullptr);
        DeleteFileA(callLog_.c_str());
    }
    static std::string TempFolder()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        return temp;
    }
    // Scripted pages around the two folder pages.
    void FolderFlow()
    {
        Add<TPage<1>>();
        Add<TSetupFoldersSettingsPageFrm>();
        Add<TSetupEmailsSettingsPageFrm>();
        Add<TPage<2>>();
    }
    template <class T> T* PageOf() const
    {
        return dynamic_cast<T*>(wizard->PageInstances()->GetPageByClass(SetupPageClass<T>()));
    }
    // Calls that change the configuration since the last look.
    int ChangesSinceLastLook()
    {
        int changes = 0;
        for (const std::string& call : ReadLines(callLog_))
            changes += call.find(".AddSource(") != std::string::npos ||
                       call.find(".RemoveCategory(") != std::string::npos;
        DeleteFileA(callLog_.c_str());
        return changes;
    }
    // The wizard's client area as the screen shows it, with the skin around the page checked.
    std::unique_ptr<TBitmap> ShootScreen(const std::string& name)
    {
        RedrawWindow(wizard->Handle(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(300);
        RECT client{};
        GetClientRect(wizard->Handle(), &client);
        POINT origin{0, 0};
        ClientToScreen(wizard->Handle(), &origin);
        auto shot = std::make_unique<TBitmap>(client.right, client.bottom, pf24bit);
        const HDC screen = GetDC(nullptr);
        BitBlt(shot->Canvas().Handle(), 0, 0, client.right, client.bottom, screen, origin.x,
               origin.y, SRCCOPY);
        ReleaseDC(nullptr, screen);
        SaveScreenshot(*shot, "wizard_" + name);
        EXPECT_TRUE(Near(PixelAt(*shot, 300, 5), RGB(0x2A, 0x6D, 0x7D), 24)) << name;
        EXPECT_TRUE(Near(PixelAt(*shot, 4, 200), RGB(0xF4, 0xF1, 0xEA), 2)) << name;
        return shot;
    }

    std::string callLog_;
};

TEST_F(FolderPagesTest, TheFolderPagesInTheSkinnedWizard)
{
    control_.AddSource(false, L"File", rt::AnsiToWide(TempFolder()).c_str(), true, 0);
    FolderFlow();
    wizard->SetSetupManager(manager.get());
    wizard->SetupCaption = "Quillfen Search Setup";
    wizard->Show();
    SetForegroundWindow(wizard->Handle());

    wizard->NextBtnClick();
    auto* folders = PageOf<TSetupFoldersSettingsPageFrm>();
    ASSERT_EQ(wizard->CurrentPage, folders);
    EXPECT_EQ(folders->FolderFileFrm->FolderListView->Items().Count(), 1);
    auto shot = ShootScreen("folders");
    EXPECT_TRUE(DrawnOver(*shot, *folders->FolderFileFrm->FolderListView));
    EXPECT_TRUE(DrawnOver(*shot, *folders->FolderFileFrm->AddBtn));

    // The mail tree loads from the frame's timer; until then neither Next nor Back.
    ChangesSinceLastLook();
    wizard->NextBtnClick();
    auto* emails = PageOf<TSetupEmailsSettingsPageFrm>();
    ASSERT_EQ(wizard->CurrentPage, emails);
    EXPECT_EQ(wizard->DescriptionLbl->Caption(), "Please choose the folders to index");
    EXPECT_TRUE(emails->Loaded);
    EXPECT_TRUE(emails->EmailFrm->LoadingLbl->Visible());
    EXPECT_EQ(wizard->NextLockCount, 1);
    EXPECT_EQ(wizard->BackLockCount, 1);
    EXPECT_FALSE(wizard->NextBtn->Enabled());
    EXPECT_FALSE(wizard->BackBtn->Enabled());
    ASSERT_TRUE(PumpUntil([&] { return emails->EmailFrm->FolderTreeView->Visible(); }));
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_EQ(wizard->BackLockCount, 0);
    EXPECT_TRUE(wizard->NextBtn->Enabled());
    EXPECT_TRUE(wizard->BackBtn->Enabled());
    EXPECT_FALSE(emails->EmailFrm->LoadFailed());
    Pump(200);
    shot = ShootScreen("emails");
    // The tree's white field inside the page area, with the clients' rows drawn on it.
    const RECT white = BoundsOfColor(*shot, clWhite);
    EXPECT_GE(white.left, kPageLeft);
    EXPECT_GE(white.top, kPageTop);
    EXPECT_GT(white.right - white.left, 300);
    const TRect row = emails->EmailFrm->FolderTreeView->Items().GetFirstNode()->DisplayRect(true);
    POINT rowAt{row.left, row.top};
    MapWindowPoints(emails->EmailFrm->FolderTreeView->Handle(), wizard->Handle(), &rowAt, 1);
    int ink = 0;
    for (int y = rowAt.y; y < rowAt.y + (row.bottom - row.top); ++y)
        for (int x = rowAt.x; x < rowAt.x + (row.right - row.left); ++x)
            ink += PixelAt(*shot, x, y) != clWhite;
    EXPECT_GT(ink, 10);

    // Leaving writes the mail folders, back as well as forward; coming again does not reload.
    wizard->BackBtnClick();
    EXPECT_GT(ChangesSinceLastLook(), 0);
    wizard->NextBtnClick();
    ASSERT_EQ(wizard->CurrentPage, emails);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_FALSE(emails->EmailFrm->LoadingLbl->Visible());
    EXPECT_EQ(ChangesSinceLastLook(), 0);
    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P2");
    EXPECT_GT(ChangesSinceLastLook(), 0);
    wizard->Hide();
}

// The mend: the step raising still gives Next and Back back, so the wizard is not left
// with Cancel alone.
TEST_F(FolderPagesTest, TheMailPageGivesNextAndBackBackAlsoWhenLoadingRaises)
{
    FolderFlow();
    Start();
    wizard->NextBtnClick();
    wizard->NextBtnClick();
    auto* emails = PageOf<TSetupEmailsSettingsPageFrm>();
    ASSERT_EQ(wizard->CurrentPage, emails);
    EXPECT_EQ(wizard->NextLockCount, 1);
    EXPECT_EQ(wizard->BackLockCount, 1);
    // Placing the second client's root asks the tree's sort order.
    emails->EmailFrm->FolderTreeView->OnCompare = [](rt::TPersistent*, TTreeNode*, TTreeNode*,
                                                     intptr_t, int&) { throw TTreeRaised{}; };
    EXPECT_THROW(emails->EmailFrmLoadEmailFoldersTimerTimer(), TTreeRaised);
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_EQ(wizard->BackLockCount, 0);
    EXPECT_TRUE(wizard->NextBtn->Enabled());
    EXPECT_TRUE(wizard->BackBtn->Enabled());
    // A second step (the timer once more) leaves the counts as they are.
    emails->EmailFrm->FolderTreeView->OnCompare = nullptr;
    emails->EmailFrmLoadEmailFoldersTimerTimer();
    EXPECT_EQ(wizard->NextLockCount, 0);
    EXPECT_EQ(wizard->BackLockCount, 0);
    wizard->NextBtnClick();
    EXPECT_EQ(Current(), "P2");
}

} // namespace

}  // namespace folderpages_test
