// The folder dialogs: what "Add a Folder" accepts and offers, the blocked-folder hint, and the
// "Select Folder" dialog's drives and new folders, over the real shell namespace and the
// stand-in application's blocked folders.
#include "setup/folders/folderselection.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "forms/framework/application.h"
#include "forms/standardcontrols/dialogs.h"
#include "foundation/files/filetools.h"
#include "runtime/com/comguard.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/application/appconfiguration.h"
#include "setup/firstrun/defaultfolders.h"
#include "standins/nexoraapp/contract.h"
#include "tests/screenshot.h"
#include "tests/setup/setupfixture.h"
#include "tests/setupwizard/wizardtest.h"

#include <memory>
#include <vector>

namespace folderselection_test {

namespace {

std::wstring StandInPath()
{
    return rt::AnsiToWide(std::string(NEXORA_STANDINS_BIN) + "\\") + nexoraapp::kServerFileName;
}

// The forms tests' message pumping.
struct TPump : FormsTest {
    using FormsTest::Pump;
    using FormsTest::PumpUntil;
};

class FolderSelectionTest : public TSetupFixture {
protected:
    static void SetUpTestSuite()
    {
        registration_ = new nexoraapp::TNexoraAppRegistration(StandInPath());
    }
    static void TearDownTestSuite()
    {
        delete registration_;
        registration_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(registration_->Registered());
        control_.Reset();
        // The application object is made before the registry is redirected.
        rt::ComPtr<INexora> application = CreateNexoraObject<INexora>("QuillfenSearch.Kernel");
        const TSourcesConfig list = TNexoraConfiguration::Of(application.Get()).GetSources();
        rt::Supports(list.Intf(), sources_);
        ASSERT_TRUE(sources_);
        TSetupFixture::SetUp();
        dialogs_.emplace(forms::SetDialogHook, [this](const forms::TDialogRequest& request) {
            requests_.push_back(request);
            forms::TDialogAnswer answer;
            answer.Result = answer_.Result;
            answer.FileName = answer_.FileName;
            return answer;
        });
    }
    void TearDown() override
    {
        dialogs_.reset();
        addForm_.reset();
        selectForm_.reset();
        sources_.Reset();
        TSetupFixture::TearDown();
    }

    TFolderSelectionFrm& AddForm()
    {
        // Shown: the edit reports its changes from its window.
        addForm_ = std::make_unique<TFolderSelectionFrm>(nullptr);
        addForm_->SetSourcesConfig(sources_);
        addForm_->Show();
        return *addForm_;
    }
    TQPXFolderSelectionFrm& SelectForm()
    {
        selectForm_ = std::make_unique<TQPXFolderSelectionFrm>(nullptr);
        return *selectForm_;
    }

    static nexoraapp::TNexoraAppRegistration* registration_;
    rt::TComInitGuard com_;
    nexoraapp::TNexoraAppControl control_{StandInPath()};
    rt::ComPtr<ISourcesConfigPrivateIntf> sources_;
    std::unique_ptr<TFolderSelectionFrm> addForm_;
    std::unique_ptr<TQPXFolderSelectionFrm> selectForm_;
    std::vector<forms::TDialogRequest> requests_;
    forms::TDialogAnswer answer_{forms::mrOk, {}};

    // Seams the tests set; each comes back when the test ends.
    std::optional<rt::TScopedSeam<forms::TDialogHook>> dialogs_;
};

nexoraapp::TNexoraAppRegistration* FolderSelectionTest::registration_ = nullptr;

TEST_F(FolderSelectionTest, AcceptsExistingVisibleUnblockedFoldersOnDrivesOrShares)
{
    const std::string good = Folder("Good");
    const std::string hidden = Folder("Hid");
    const std::string inner = Folder("Hid\\Inner");
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::string blocked = Folder("Blocked");
    control_.BlockFolder(rt::AnsiToWide(blocked).c_str());
    SetCurrentDirectoryA(folder_.c_str());
    const std::string doubled = folder_ + "\\\\Good";

    struct TCase {
        std::string typed;
        bool valid;
    };
    const TCase cases[] = {
        {good, true},
        {"  " + good + "\\ ", true},  // trimmed; a trailing backslash
        {good + "\\\\", false},       // two count as a doubled one
        {doubled, false},             // a doubled backslash after the first character
        {"Good", false},              // relative, though it exists from here
        {"\\\\server\\share", false}, // a share that does not exist
        {hidden, false},
        {inner, false}, // inside a hidden folder
        {blocked, false},
        {folder_ + "\\Missing", false},
        {"", false},
    };
    TFolderSelectionFrm& form = AddForm();
    for (const TCase& c : cases) {
        form.FolderEdit->SetCaption(c.typed);
        EXPECT_EQ(form.PathValid(), c.valid) << c.typed;
        EXPECT_EQ(form.OKBtn->Enabled(), c.valid) << c.typed;
    }
    form.FolderEdit->SetCaption(good + "\\\\");
    EXPECT_EQ(form.GetPath(), good);
    // Cancel leaves no path behind.
    form.CancelBtn->Click();
    EXPECT_EQ(form.GetPath(), "");
    SetCurrentDirectoryA("C:\\");
}

TEST_F(FolderSelectionTest, OKNeedsAKindOrTheSkipChoiceAndInModifyModeIgnoresThePath)
{
    const std::string good = Folder("Good");
    TFolderSelectionFrm& form = AddForm();
    form.FolderEdit->SetCaption(good);
    ASSERT_TRUE(form.OKBtn->Enabled());
    for (ui::TCheckBox95* box :
         {form.DocumentsBtn, form.MusicBtn, form.PicturesBtn, form.VideosBtn})
        box->SetChecked(false);
    EXPECT_FALSE(form.OKBtn->Enabled());
    EXPECT_FALSE(form.IsIndexingWithCategories());

    // Skipping needs no kind; the boxes and "Include subfolders" are off, their bits still count.
    form.MusicBtn->SetChecked(true);
    form.ExcludeBtn->SetChecked(true);
    EXPECT_TRUE(form.OKBtn->Enabled());
    EXPECT_FALSE(form.MusicBtn->Enabled());
    EXPECT_FALSE(form.RecursiveCheckbox->Enabled());
    EXPECT_EQ(form.GetOptions(), kFolderOptionMusic | kFolderOptionRecursive);
    EXPECT_FALSE(form.IsIndexingWithCategories());
    form.MusicBtn->SetChecked(false);
    EXPECT_TRUE(form.OKBtn->Enabled());

    // A grayed box (several folders that differ) counts as a kind, not as checked.
    form.IndexFilesBtn->SetChecked(true);
    EXPECT_FALSE(form.OKBtn->Enabled());
    form.VideosBtn->SetAllowGrayed(true);
    form.VideosBtn->SetState(forms::cbGrayed);
    EXPECT_TRUE(form.OKBtn->Enabled());
    EXPECT_TRUE(form.IsIndexingWithCategories());
    EXPECT_FALSE(form.AllCategoriesChecked());

    form.SetOptions(0);
    EXPECT_TRUE(form.ExcludeBtn->Checked());
    EXPECT_FALSE(form.RecursiveCheckbox->Checked());
    form.SetOptions(kFolderOptionRecursive | kFolderOptionDocuments);
    EXPECT_TRUE(form.IndexFilesBtn->Checked());
    EXPECT_TRUE(form.RecursiveCheckbox->Checked());

    // Modifying: a path that does not exist is fine; the kinds still count.
    const int addHeight = form.ClientHeight();
    form.SetAddMode(false);
    EXPECT_EQ(form.Caption(), "Modify a Folder");
    EXPECT_FALSE(form.ShellTreeView->Visible());
    EXPECT_TRUE(form.FolderEdit->ReadOnly());
    EXPECT_EQ(form.ClientHeight(), addHeight - form.ShellTreeView->Height() - 10);
    form.SetAddMode(false);
    EXPECT_EQ(form.ClientHeight(), addHeight - form.ShellTreeView->Height() - 10);
    form.FolderEdit->SetCaption(folder_ + "\\Gone; " + folder_ + "\\Other");
    EXPECT_TRUE(form.PathValid());
    EXPECT_TRUE(form.OKBtn->Enabled());
    form.VideosBtn->SetState(forms::cbUnchecked);
    EXPECT_FALSE(form.OKBtn->Enabled());
}

TEST_F(FolderSelectionTest, KindsHiddenByPolicyStayDisabled)
{
    GetAppConfig()->GPOEnabledUserConfig().SetGPOHiddenSearchCategories("music,Videos");
    TFolderSelectionFrm& form = AddForm();
    EXPECT_TRUE(form.DocumentsBtn->Enabled());
    EXPECT_FALSE(form.MusicBtn->Enabled());
    EXPECT_TRUE(form.PicturesBtn->Enabled());
    EXPECT_FALSE(form.VideosBtn->Enabled());
    form.ExcludeBtn->SetChecked(true);
    form.IndexFilesBtn->SetChecked(true);
    EXPECT_FALSE(form.MusicBtn->Enabled());
    EXPECT_TRUE(form.DocumentsBtn->Enabled());
}

TEST_F(FolderSelectionTest, BlockedHintShowsForAnyPieceAndResizesOnlyOnAChange)
{
    const std::string good = Folder("Good");
    const std::string blocked = Folder("Blocked");
    control_.BlockFolder(rt::AnsiToWide(blocked).c_str());
    TFolderSelectionFrm& form = AddForm();
    form.SetAddMode(false);
    const int height = form.ClientHeight();

    form.SetPath(good + "; " + blocked + "\\Below");
    EXPECT_TRUE(form.Blocked());
    ASSERT_TRUE(form.HintPanel->Visible());
    EXPECT_EQ(form.HintLabel->Caption(),
              "This folder has been blocked by your network administrator.");
    EXPECT_EQ(form.HintPanel->Height(), form.HintLabel->Height() + 6);
    const int grown = height + form.HintPanel->Height() + 10;
    EXPECT_EQ(form.ClientHeight(), grown);
    EXPECT_FALSE(form.OKBtn->Enabled());
    form.SetPath(blocked);
    EXPECT_EQ(form.ClientHeight(), grown);

    form.SetPath(good + "; " + folder_);
    EXPECT_FALSE(form.Blocked());
    EXPECT_FALSE(form.HintPanel->Visible());
    EXPECT_EQ(form.ClientHeight(), height);
    EXPECT_TRUE(form.OKBtn->Enabled());
    form.SetPath(good);
    EXPECT_EQ(form.ClientHeight(), height);

    // The add dialog with the hint, for people to look at.
    TFolderSelectionFrm& shown = AddForm();
    shown.SetPath(blocked);
    TPump::Pump(300);
    EXPECT_TRUE(shown.HintPanel->Visible());
    CaptureForm(shown, "folder_add");
}

TEST_F(FolderSelectionTest, TheTreeSelectsPathsRefusesRenamingAndTheControlPanel)
{
    const std::string good = Folder("Good");
    TFolderSelectionFrm& form = AddForm();
    form.SetPath(good);
    EXPECT_EQ(form.ShellTreeView->Path(), good);
    EXPECT_EQ(form.GetPath(), good);
    // Choosing another folder in the tree puts it into the edit.
    forms::TTreeNode* parent = form.ShellTreeView->Selected()->Parent();
    parent->SetSelected(true);
    EXPECT_EQ(form.GetPath(), folder_);

    const HWND tree = form.ShellTreeView->Handle();
    SetFocus(tree);
    EXPECT_EQ(SendMessageA(tree, TVM_EDITLABELA, 0,
                           reinterpret_cast<LPARAM>(form.ShellTreeView->Selected()->ItemId())),
              0);

    LPITEMIDLIST controlPanel = nullptr;
    LPITEMIDLIST drives = nullptr;
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_CONTROLS, &controlPanel));
    ASSERT_HRESULT_SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives));
    bool canAdd = true;
    form.ShellTreeViewAddFolder(controlPanel, canAdd);
    EXPECT_FALSE(canAdd);
    form.ShellTreeViewAddFolder(drives, canAdd);
    EXPECT_TRUE(canAdd);
    forms::TTreeNodes& nodes = form.ShellTreeView->Items();
    for (int i = 0; i < nodes.Count(); ++i)
        EXPECT_FALSE(ILIsEqual(forms::TShellTreeView::NodeIDList(nodes.Item(i)), controlPanel))
            << nodes.Item(i)->Text();
    ILFree(controlPanel);
    ILFree(drives);

    // A path the tree cannot show stays in the edit.
    form.SetPath(folder_ + "\\Missing");
    EXPECT_EQ(form.GetPath(), folder_ + "\\Missing");
    EXPECT_FALSE(form.OKBtn->Enabled());
}

TEST_F(FolderSelectionTest, ANetworkPlaceStandsForItsTarget)
{
    const std::string target = Folder("Share");
    const std::string place = Folder("NetHood\\Share on server");
    CreateShellLink(place + "\\Target.lnk", target, "", "", SW_SHOWNORMAL, true);
    const std::string plain = Folder("NetHood\\Plain");
    SetShellFolder("NetHood", folder_ + "\\NetHood");
    TFolderSelectionFrm& form = AddForm();
    form.ShellTreeView->SetPath(place);
    EXPECT_EQ(form.GetPath(), target);
    form.ShellTreeView->SetPath(plain);
    EXPECT_EQ(form.GetPath(), plain);
}

TEST_F(FolderSelectionTest, SelectFolderTakesOnlyExistingFoldersOnFixedDrives)
{
    const std::string good = Folder("Good");
    UINT driveType = DRIVE_FIXED;
    const auto driveTypeSeam = rt::ScopedSeam(setup::SetDriveTypeHook, [&](const std::string& root) {
        EXPECT_EQ(root.size(), 3u);
        return driveType;
    });
    TQPXFolderSelectionFrm& form = SelectForm();
    form.Show();
    EXPECT_TRUE(form.MakeNewFolderButton->Visible());
    form.FolderEdit->SetCaption(good);
    EXPECT_TRUE(form.OKBtn->Enabled());
    // Without bit 0 the button stays, but creating is off from the first change.
    EXPECT_FALSE(form.NewFolderEnabled());
    for (UINT type : {UINT(DRIVE_REMOVABLE), UINT(DRIVE_REMOTE), UINT(DRIVE_CDROM)}) {
        driveType = type;
        form.FolderEdit->SetCaption("");
        form.FolderEdit->SetCaption(good);
        EXPECT_FALSE(form.OKBtn->Enabled()) << type;
    }
    driveType = DRIVE_FIXED;
    form.FolderEdit->SetCaption(folder_ + "\\Missing");
    EXPECT_FALSE(form.OKBtn->Enabled());
    form.SetOptions(1);
    EXPECT_TRUE(form.MakeNewFolderButton->Visible());
    form.FolderEdit->SetCaption(good);
    EXPECT_TRUE(form.OKBtn->Enabled());
    EXPECT_TRUE(form.NewFolderEnabled());
    form.SetOptions(2);
    EXPECT_FALSE(form.MakeNewFolderButton->Visible());
    EXPECT_TRUE(form.ShellTreeView->ShowRoot());

    form.SetPath(good);
    EXPECT_EQ(form.ShellTreeView->Path(), good);
    EXPECT_EQ(form.GetPath(), good);
    EXPECT_THROW(form.SetPath(folder_ + "\\Missing"), forms::EInvalidPath);
    form.CancelBtn->Click();
    EXPECT_EQ(form.GetPath(), "");
}

// "Select Folder" refreshes its tree by itself; "Add a Folder" does not.
TEST_F(FolderSelectionTest, TheSelectFolderTreeFollowsFoldersMadeAndRemovedMeanwhile)
{
    const std::string good = Folder("Good");
    const std::string outside = good + "\\Outside";
    auto shown = [](forms::TShellTreeView& tree) {
        forms::TTreeNode* child = tree.Selected()->GetFirstChild();
        for (; child != nullptr; child = child->GetNextSibling())
            if (child->Text() == "Outside")
                return true;
        return false;
    };
    TQPXFolderSelectionFrm& select = SelectForm();
    select.Show();
    select.SetPath(good);
    TFolderSelectionFrm& add = AddForm();
    add.SetPath(good);
    ASSERT_TRUE(select.ShellTreeView->AutoRefresh());
    ASSERT_FALSE(add.ShellTreeView->AutoRefresh());

    ASSERT_TRUE(CreateDirectoryA(outside.c_str(), nullptr));
    EXPECT_TRUE(TPump::PumpUntil([&] { return shown(*select.ShellTreeView); }));
    EXPECT_EQ(select.ShellTreeView->Path(), good);
    EXPECT_FALSE(shown(*add.ShellTreeView));
    ASSERT_TRUE(RemoveDirectoryA(outside.c_str()));
    EXPECT_TRUE(TPump::PumpUntil([&] { return !shown(*select.ShellTreeView); }));

    // Another folder selected: that one is watched.
    select.SetPath(folder_);
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\Outside").c_str(), nullptr));
    EXPECT_TRUE(TPump::PumpUntil([&] { return shown(*select.ShellTreeView); }));
}

TEST_F(FolderSelectionTest, CreatesANewFolderAndSelectsItOnceTheTreeShowsIt)
{
    const std::string good = Folder("Good");
    // A folder at a drive root as well: its path has one backslash after the drive.
    const std::string rootName = "nexora-new-" + std::to_string(GetCurrentProcessId());
    struct TCase {
        std::string parent, name, expected;
    };
    const TCase cases[] = {
        {good, "Made", good + "\\Made"},
        {"C:\\", rootName, "C:\\" + rootName},
    };
    for (const TCase& c : cases) {
        TQPXFolderSelectionFrm& form = SelectForm();
        form.SetOptions(1);
        form.Show();
        form.SetPath(c.parent);
        answer_ = {forms::mrOk, c.name};
        requests_.clear();
        form.MakeNewFolderButton->Click();
        ASSERT_EQ(requests_.size(), 1u);
        EXPECT_EQ(requests_[0].Kind, forms::dkInputQuery);
        EXPECT_EQ(requests_[0].Caption, "Create New Folder");
        EXPECT_EQ(requests_[0].Text, "New Folder Name:");
        EXPECT_EQ(requests_[0].FileName, "New Folder");
        EXPECT_EQ(form.NewFolderPath(), c.expected);
        EXPECT_TRUE(rt::DirectoryExists(c.expected));
        EXPECT_TRUE(TPump::PumpUntil([&] { return form.ShellTreeView->Path() == c.expected; }))
            << form.ShellTreeView->Path();
        EXPECT_TRUE(TPump::PumpUntil([&] { return !form.CreationTimer->Enabled(); }));
        EXPECT_EQ(form.GetPath(), c.expected);
    }
    RemoveDirectoryA(("C:\\" + rootName).c_str());

    // A name the file system refuses: the error box names the full path.
    TQPXFolderSelectionFrm& form = SelectForm();
    form.SetOptions(1);
    form.Show();
    form.SetPath(good);
    answer_ = {forms::mrOk, "Made"}; // exists already
    requests_.clear();
    form.ActionNewFolderExecute();
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_EQ(requests_[1].Kind, forms::dkMessage);
    EXPECT_EQ(requests_[1].Type, forms::mtError);
    EXPECT_EQ(requests_[1].Text, "Unable to create folder \"" + good + "\\Made\".");
    EXPECT_EQ(form.NewFolderPath(), "");
    EXPECT_FALSE(form.CreationTimer->Enabled());
    // Cancelling the name makes nothing.
    answer_ = {forms::mrCancel, {}};
    form.ActionNewFolderExecute();
    EXPECT_EQ(form.NewFolderPath(), "");

    form.SetPath(good + "\\Made");
    TPump::Pump(200);
    CaptureForm(form, "folder_select");
}

} // namespace

}  // namespace folderselection_test
