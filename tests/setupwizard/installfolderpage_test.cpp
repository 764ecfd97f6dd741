// The installation-folder page: the checks a folder must pass before the install goes on, an
// upgrade the installed version refuses, an upgrade into a folder that cannot take it, Browse.
#include "tests/setupwizard/installpagestest.h"

#include "foundation/files/filetools.h"
#include "runtime/core/seam.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/folders/folderselection.h"
#include "tests/installer/hostlinks.h"

#include <functional>

namespace installfolderpage_test {

using namespace forms;

namespace {

class InstallFolderPageTest : public InstallPagesTest {
protected:
    void SetUp() override
    {
        InstallPagesTest::SetUp();
        folder_ = TempFolder() + "wiz54folder" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder_.c_str(), nullptr);
        freeKB = 1 << 20;
        writable = true;
        freeSpace_.emplace(SetDiskFreeSpaceHook, [](const std::string&, uint64_t& freeBytes) {
            freeBytes = freeKB * 1024;
            return true;
        });
        writeAccess_.emplace(SetWriteAccessHook, [](const std::string&) { return writable; });
        driveType_.emplace(SetDriveTypeHook, nullptr);
        volumeFlags_.emplace(SetVolumeFlagsOverride, nullptr);
        InstallerInformation().SetRequiredSpace(1000);
        InstallerInformation().BuildNumber = 900;
        InstallerInformation().Language = "ENU";
    }
    void TearDown() override
    {
        writeAccess_.reset();
        driveType_.reset();
        volumeFlags_.reset();
        freeSpace_.reset();
        InstallPagesTest::TearDown();
        DeleteFileA((folder_ + "Installed\\uninst.exe").c_str());
        RemoveDirectoryA((folder_ + "Installed").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    std::optional<rt::TScopedSeam<TDiskFreeSpaceHook>> freeSpace_;
    std::optional<rt::TScopedSeam<TWriteAccessHook>> writeAccess_;
    std::optional<rt::TScopedSeam<TDriveTypeHook>> driveType_;
    std::optional<rt::TScopedSeam<TVolumeFlagsReader>> volumeFlags_;
    TInstallFolderPageFrm& StartOnFolderPage()
    {
        Add<TInstallFolderPageFrm>();
        Add<TPage<2>>();
        Start();
        return *PageOf<TInstallFolderPageFrm>();
    }
    // An installed build 901 in folder_ + "Installed\" with its uninstaller.
    std::string InstalledNewerBuild()
    {
        const std::string installed = folder_ + "Installed\\";
        CreateDirectoryA(installed.c_str(), nullptr);
        HANDLE file = CreateFileA((installed + "uninst.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        TInstallerInformation& run = InstallerInformation();
        run.SetUpgradeFromOlderVersion(true);
        run.SetInstallFolder(installed);
        run.Installed.InstalledBuildNumber = 901;
        run.Installed.InstalledLanguage = "ENU";
        return installed;
    }

    std::string folder_;
    static inline uint64_t freeKB = 0;
    static inline bool writable = true;
};

TEST_F(InstallFolderPageTest, AFolderMustBeWritableCreatableAndHaveRoomBeforeTheInstallGoesOn)
{
    const char* access = "You are not authorized to install Quillfen Search in the selected "
                         "folder. Please change your access rights to this folder and try again.";
    const auto legacyProduct = [this] {
        SetText(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\Desktop Search", "RootFolder", folder_);
        SetText(HKEY_LOCAL_MACHINE, "Software\\Quillfen\\Desktop Search", "BrandEditionName",
                "Quillfen Search 1.6");
    };
    const auto otherBranding = [this] {
        SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nexora2\\Lumino", "GlobalConfigRegKey",
                "Software\\Lumino\\Search");
        SetText(HKEY_LOCAL_MACHINE, "Software\\Lumino\\Search", "RootFolder", folder_);
        SetText(HKEY_LOCAL_MACHINE, "Software\\Lumino\\Search", "BrandEditionName",
                "Lumino Search");
    };
    // No network drive under Wine: the temporary folder's drive answers as one.
    const auto networkDrive = [this] {
        const std::string drive = folder_.substr(0, 3);
        driveType_.emplace(SetDriveTypeHook, [drive](const std::string& root) {
            return rt::SameText(root, drive) ? UINT(DRIVE_REMOTE) : GetDriveTypeA(root.c_str());
        });
    };
    // No FAT32 or exFAT volume under Wine: the temporary folder's volume answers as one.
    const auto volumeWithoutRights = [this] {
        volumeFlags_.emplace(SetVolumeFlagsOverride, [](const std::wstring&) {
            return std::optional<DWORD>(FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK);
        });
    };
    struct TCase {
        const char* name;
        std::string folder;
        bool upgrade, writable;
        uint64_t freeKB;
        bool leaves;
        std::string message;
        std::function<void()> arrange = {};
    };
    const TCase cases[] = {
        {"a new folder", folder_ + "New", false, true, 5000, true, ""},
        {"an existing folder without write access", folder_, false, false, 5000, false, access},
        // A folder that does not exist yet is not write-tested.
        {"a new folder below one without access", folder_ + "New\\", false, false, 5000, true, ""},
        {"a drive that does not exist", "Q:\\Nowhere\\", false, true, 5000, false,
         "Invalid installation folder. Please specify a different location."},
        {"a full drive", folder_ + "New", false, true, 10, false,
         "There is insufficient disk space to install Quillfen Search. Please choose another "
         "drive or free up some space."},
        {"an upgrade, accepted as it is", folder_, true, true, 5000, true, ""},
        {"a 1.x product's folder", folder_, false, true, 5000, false,
         "Quillfen Search 1.6 is already installed in this folder. Please specify a different "
         "location.",
         legacyProduct},
        {"another branding's folder", folder_, false, true, 5000, false,
         "Lumino Search is already installed in this folder. Please specify a different "
         "location.",
         otherBranding},
        // An upgrade stays where the installed version is.
        {"an upgrade into a 1.x product's folder", folder_, true, true, 5000, true, "",
         legacyProduct},
        // An existing folder on a network drive skips the write test but is no local folder.
        {"an existing network folder", folder_, false, false, 5000, false,
         "Invalid installation folder. Please specify a different location.", networkDrive},
        // The product's removal could not run from there.
        {"a new folder on a volume that keeps no rights", folder_ + "New\\Sub", false, true, 5000,
         false,
         "The installation folder lies on a volume that keeps no rights on its files (such as "
         "FAT32 or exFAT), from which the installation could be neither repaired nor removed: " +
             folder_ +
             "New\\Sub. Pick a folder on a drive that keeps them (NTFS).\r\n\r\nPlease "
             "specify a different location.",
         volumeWithoutRights},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        writable = c.writable;
        freeKB = c.freeKB;
        if (c.arrange)
            c.arrange();
        InstallerInformation().SetUpgradeFromOlderVersion(c.upgrade);
        TInstallFolderPageFrm& page = StartOnFolderPage();
        page.InstallFolderEdt->SetText(c.folder);
        TDialogSeam dialogs;
        if (!c.message.empty())
            dialogs.Answer(mrOk);
        EXPECT_EQ(page.CanLeavePage(manager.get()), c.leaves);
        if (!c.message.empty()) {
            ASSERT_EQ(dialogs.Asked.size(), 1u);
            EXPECT_EQ(dialogs.Asked[0].Text, c.message);
            EXPECT_EQ(dialogs.Asked[0].Type, mtError);
        }
        if (c.leaves) {
            EXPECT_EQ(InstallerInformation().InstallFolder(),
                      rt::IncludeTrailingBackslash(c.folder));
        }
    }
}

// A folder below a link, or an existing folder holding one, is refused with the reason before the
// write probes go there.
TEST_F(InstallFolderPageTest, AFolderBehindALinkOrHoldingOneIsRefusedWithTheReason)
{
    const std::string elsewhere = folder_ + "Elsewhere", link = folder_ + "Apps";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(installertest::MakeHostLink(elsewhere, link));
    static int probes;
    probes = 0;
    writeAccess_.emplace(SetWriteAccessHook, [](const std::string&) {
        ++probes;
        return true;
    });
    const std::pair<std::string, std::string> cases[] = {
        {link + "\\Quillfen", "The installation folder does not lie where it is named: " + link +
                                  "\\Quillfen"},
        {folder_, "The installation folder holds a link, junction or mount point: " + link},
    };
    TInstallFolderPageFrm& page = StartOnFolderPage();
    for (const auto& [folder, message] : cases) {
        SCOPED_TRACE(folder);
        page.InstallFolderEdt->SetText(folder);
        TDialogSeam dialogs;
        dialogs.Answer(mrOk);
        EXPECT_FALSE(page.CanLeavePage(manager.get()));
        ASSERT_EQ(dialogs.Asked.size(), 1u);
        EXPECT_EQ(dialogs.Asked[0].Text, message + "\r\n\r\nPlease specify a different location.");
    }
    EXPECT_EQ(probes, 0);
    EXPECT_FALSE(rt::DirectoryExists(elsewhere + "\\Quillfen"));
    EXPECT_TRUE(installertest::RemoveHostLink(link));
    RemoveDirectoryA(elsewhere.c_str());
}

// The page hands on what its check found, for the copy to hold to until it makes the folder: the
// levels found missing. A file at the folder's name or at a level above is refused with the
// reason, before the write probes.
TEST_F(InstallFolderPageTest, ThePageHandsOnWhatItsCheckFoundAndRefusesAFile)
{
    const std::string file = folder_ + "Target.dat";
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    const std::string isFile = "The installation folder is a file, or lies below one: " + file;
    struct TCase {
        const char* Name;
        std::string Folder;
        int Missing;
        std::string Refusal;
    };
    const TCase cases[] = {
        {"an existing folder", folder_, 0, ""},
        {"two levels missing", folder_ + "Apps\\Quillfen", 2, ""},
        {"a file at the folder's name", file, 0, isFile},
        {"a file one level up", file + "\\Quillfen", 0, isFile},
    };
    TInstallFolderPageFrm& page = StartOnFolderPage();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        InstallerInformation().SetInstallFolder(folder_);
        const std::string before = InstallerInformation().InstallFolder();
        page.InstallFolderEdt->SetText(c.Folder);
        TDialogSeam dialogs;
        if (!c.Refusal.empty())
            dialogs.Answer(mrOk);
        EXPECT_EQ(page.CanLeavePage(manager.get()), c.Refusal.empty());
        const TFolderFound& found = InstallerInformation().InstallFolderFound();
        if (c.Refusal.empty()) {
            EXPECT_TRUE(found.Checked);
            EXPECT_EQ(found.MissingLevels, c.Missing);
        } else {
            ASSERT_EQ(dialogs.Asked.size(), 1u);
            EXPECT_EQ(dialogs.Asked[0].Text,
                      c.Refusal + "\r\n\r\nPlease specify a different location.");
            EXPECT_EQ(InstallerInformation().InstallFolder(), before);
            EXPECT_FALSE(found.Checked);
        }
    }
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "Apps"));
    DeleteFileA(file.c_str());
}

TEST_F(InstallFolderPageTest, AnUpgradeTheInstalledVersionRefusesWindsTheWizardUp)
{
    const std::string installed = InstalledNewerBuild();
    TInstallFolderPageFrm& page = StartOnFolderPage();
    page.InstallFolderEdt->SetText(installed);
    {
        TDialogSeam dialogs;
        dialogs.Answer(mrOk); // "Installing an older version ... is not allowed."
        wizard->NextBtnClick();
        ASSERT_EQ(dialogs.Asked.size(), 1u);
        EXPECT_EQ(dialogs.Asked[0].Text.rfind("Installing an older version of Quillfen Search", 0),
                  0u);
    }
    EXPECT_TRUE(page.Refused);
    EXPECT_EQ(GetInstallerErrorLevel(), 1);
    EXPECT_FALSE(Enabled<TInstallFolderPageFrm>());
    EXPECT_FALSE(manager->IsPageEnabled(SetupPageClass<TPage<2>>()));
    // The wizard closes once its Next step is over.
    EXPECT_TRUE(PumpUntil([&] { return wizard->Closing; }));
    EXPECT_EQ(wizard->ModalResult(), mrCancel);
    // Later questions are answered at once, without a second refusal.
    SetInstallerErrorLevel(0);
    EXPECT_TRUE(page.CanLeavePage(manager.get()));
    EXPECT_EQ(GetInstallerErrorLevel(), 0);
}

TEST_F(InstallFolderPageTest, AnUpgradeIntoAFolderWithoutAccessFixesTheFolderAndWarnsOnce)
{
    TInstallerInformation& run = InstallerInformation();
    run.SetUpgradeFromOlderVersion(true);
    run.SetInstallFolder(folder_);
    run.Choices.HasWriteAccess = false;
    TDialogSeam dialogs;
    dialogs.Answer(mrOk);
    TInstallFolderPageFrm& page = StartOnFolderPage();
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].Text,
              "You are not authorized to install Quillfen Search in the selected folder. Please "
              "change your access rights to this folder and try again.");
    EXPECT_EQ(page.InstallFolderEdt->Text(), folder_);
    EXPECT_FALSE(page.InstallFolderEdt->Enabled());
    EXPECT_FALSE(page.BrowseFolderLnk->Enabled());
    EXPECT_FALSE(page.SpaceWarningPending);
    EXPECT_EQ(page.RequiredSpaceLbl->Caption(), FormatByteSize(1000 * 1024));
    page.EnterPage();
    EXPECT_EQ(dialogs.Asked.size(), 1u);
}

TEST_F(InstallFolderPageTest, BrowseAppendsTheBrandingsInstallationSubFolder)
{
    InstallerInformation().SetUpgradeFromOlderVersion(false);
    TInstallFolderPageFrm& page = StartOnFolderPage();
    // A new install proposes the default folder.
    const std::string proposed = GetDefaultInstallFolder();
    EXPECT_EQ(page.InstallFolderEdt->Text(),
              proposed.empty() ? proposed : rt::IncludeTrailingBackslash(proposed));
    EXPECT_FALSE(page.AvailableSpaceLbl->Caption().empty());
    page.InstallFolderEdt->SetText(folder_);
    std::string shown;
    uint8_t options = 0;
    {
        const auto chosen = rt::ScopedSeam(SetFolderDialogHook, [&](TCustomForm& form) {
            auto& dialog = dynamic_cast<TQPXFolderSelectionFrm&>(form);
            shown = dialog.GetPath();
            options = dialog.Options();
            dialog.FolderEdit->SetCaption("C:\\Chosen");
            return mrOk;
        });
        page.BrowseFolderLnkClick();
    }
    EXPECT_EQ(rt::IncludeTrailingBackslash(shown), folder_);
    EXPECT_EQ(options & 1, 1);
    EXPECT_EQ(page.InstallFolderEdt->Text(), "C:\\Chosen\\Quillfen\\Desktop Search");

    // A chosen folder that already ends in a backslash (a drive root) gets no second one.
    {
        const auto chosen = rt::ScopedSeam(SetFolderDialogHook, [](TCustomForm& form) {
            dynamic_cast<TQPXFolderSelectionFrm&>(form).FolderEdit->SetCaption("D:\\");
            return mrOk;
        });
        page.BrowseFolderLnkClick();
    }
    EXPECT_EQ(page.InstallFolderEdt->Text(), "D:\\Quillfen\\Desktop Search");
    page.InstallFolderEdt->SetText("C:\\Chosen\\Quillfen\\Desktop Search");

    // Cancelled: the edit stays.
    const auto cancelled =
        rt::ScopedSeam(SetFolderDialogHook, [](TCustomForm&) { return mrCancel; });
    page.BrowseFolderLnkClick();
    EXPECT_EQ(page.InstallFolderEdt->Text(), "C:\\Chosen\\Quillfen\\Desktop Search");
}

} // namespace

}  // namespace installfolderpage_test
