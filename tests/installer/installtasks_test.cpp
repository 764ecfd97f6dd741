// The work around the package's file copy: every value and artefact of a post-install run, the
// stop at a failing step, shortcuts refused outside the Programs folder, an upgrade's old entry
// and shortcuts, and the switches that leave the entry or the handler out.
#include "installer/jobs/addremoveprograms.h"
#include "installer/run/installerinformation.h"
#include "installer/jobs/installtasks.h"
#include "runtime/core/seam.h"
#include "tests/installer/taskfixture.h"

namespace installtasks_test {

using namespace installertest;

namespace {

class InstallTasks : public TaskRun {};

} // namespace

TEST_F(InstallTasks, PostInstallWritesEveryValueAndArtefact)
{
    StartInstall();
    InstallerInformation().BuildNumber = 4321;
    InstallerInformation().Language = "ENU";
    ASSERT_TRUE(PostInstallTasks(Plan()));

    TAppConfig& config = InstallerAppConfig();
    // The long form of the folder given in its short form, with the trailing backslash.
    EXPECT_EQ(config.GlobalConfig().RootFolder(), app_);
    EXPECT_EQ(config.SystemConfig().BuildNumber(), 4321);
    EXPECT_EQ(config.SystemConfig().Language(), "ENU");
    EXPECT_EQ(config.SystemConfig().AppId(), "QuillfenSearch.Kernel");
    EXPECT_EQ(config.SystemConfig().InstalledBy(), rt::AnsiToWide(GetLogonUserName()));
    EXPECT_TRUE(config.UserConfig().AppUninstalled());
    EXPECT_TRUE(InstallerInformation().InstallSucceeded());
    EXPECT_TRUE(LogHas("Application installed successfully"));

    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, EntryKey(), "DisplayName"), "Quillfen Desktop Search");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, EntryKey(), "Publisher"), "Quillfen Ltd");
    EXPECT_EQ(rt::LowerCase(ReadText(HKEY_LOCAL_MACHINE, EntryKey(), "UninstallString")),
              rt::LowerCase("\"" + app_ + "uninst.exe\""));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nexora2\\" + brandingId_));

    EXPECT_EQ(rt::LowerCase(ExpandLongPathName(ResolveShellLink(StartMenuLink()))),
              rt::LowerCase(Target()));
    EXPECT_EQ(rt::LowerCase(ExpandLongPathName(ResolveShellLink(DesktopLink()))),
              rt::LowerCase(Target()));
    EXPECT_TRUE(LogHas("Shortcut created: " + StartMenuLink()));

    const std::string appPath =
        "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Nexora-" + brandingId_ + ".exe";
    EXPECT_EQ(rt::LowerCase(ExpandLongPathName(ReadText(HKEY_LOCAL_MACHINE, appPath, ""))),
              rt::LowerCase(Target()));
    EXPECT_TRUE(rt::FileExists(app_ + "IndrixPlugIns-s.ini"));
    EXPECT_FALSE(mapi_.Names.empty());
    EXPECT_EQ(integration_.Calls, std::vector<std::string>{"Register"});
}

// A failing step ends the tasks: nothing after the type libraries is written.
TEST_F(InstallTasks, TypeLibraryFailureStopsTheLaterSteps)
{
    StartInstall({}, "[ExtractTLBFiles]\r\nEXTRACTTLB=none.tlb|none.tlb\r\n");
    EXPECT_FALSE(PostInstallTasks(Plan()));
    EXPECT_TRUE(LogHas("TLB files extraction failed"));
    EXPECT_EQ(InstallerAppConfig().GlobalConfig().RootFolder(), "");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(rt::FileExists(DesktopLink()));
    EXPECT_FALSE(InstallerInformation().InstallSucceeded());
}

TEST_F(InstallTasks, StartMenuFolderOutsideProgramsGivesNoLink)
{
    StartInstall({{"StartMenuSubFolder", "..\\Escaped"}});
    ASSERT_TRUE(PostInstallTasks(Plan()));
    EXPECT_FALSE(rt::DirectoryExists(folder_ + "\\Escaped"));
    EXPECT_TRUE(LogHas("Invalid folder for Start menu shortcut: " + folder_ + "\\Escaped\\"));
    // The other shortcut is not affected.
    EXPECT_TRUE(rt::FileExists(DesktopLink()));
}

// Before the copy, an upgrade reads the installed build's branding from the installation folder
// (the names the post-install tasks replace), and a 1.x installation the run found and removes
// first is not looked for again (that quiet look would have cleared the record's find).
TEST_F(InstallTasks, PreInstallReadsTheInstalledBrandingAndKeepsTheLegacyFind)
{
    StartInstall();
    const std::string installed = app_ + "Branding\\";
    WriteFileBytes(installed + "ApplicationCore.ini",
                   "[ApplicationCore]\r\nBrandingID=\"" + brandingId_ +
                       "\"\r\nWindowsAddRemoveProgramID=\"OldQuillfen\"\r\n"
                       "StartMenuSubFolder=\"Old Group\"\r\n");
    WriteFileBytes(installed + "Config.ini", "[Config]\r\n");
    WriteFileBytes(installed + "DynamicButtons.ini", "[DynamicButtons]\r\n");
    WriteFileBytes(installed + "InstallerConfig.ini", "[InstallerConfig]\r\n");
    WriteFileBytes(installed + "ResourceStrings.txt",
                   Utf16("DesktopShortcut_DisplayName=\"Old Desktop\"\r\n"
                         "StartMenuShortcut_DisplayName=\"Old Search\"\r\n"));
    TInstallerInformation& info = InstallerInformation();
    info.SetUpgradeFromOlderVersion(true);
    info.Installed.InstalledBuildNumber = 48;
    info.Installed.InstalledLanguage = "ENU";
    TMVR1xBrandingInformation legacy;
    legacy.BrandEditionID = "Legacy" + brandingId_;
    info.SetLegacyBrandingInformation(legacy);
    info.SetLegacyInstallationFound(true);
    ASSERT_TRUE(Plan().RemoveLegacyInstallation);

    ASSERT_TRUE(PreInstallTasks(Plan()));
    const TBrandingManagerInformation& old = info.InstalledBrandingInformation();
    EXPECT_TRUE(old.Loaded);
    EXPECT_EQ(old.WindowsAddRemoveProgramID, "OldQuillfen");
    EXPECT_EQ(old.StartMenuSubFolder, "Old Group");
    EXPECT_EQ(old.DesktopShortcutDisplayName, "Old Desktop");
    EXPECT_EQ(old.StartMenuShortcutDisplayName, "Old Search");
    EXPECT_TRUE(info.LegacyInstallationFound());
    EXPECT_EQ(info.LegacyBrandingInformationCopy().BrandEditionID, "Legacy" + brandingId_);
}

// An upgrade from a build with another entry id and other shortcut names removes the old ones.
TEST_F(InstallTasks, UpgradeReplacesTheOldEntryAndShortcuts)
{
    StartInstall();
    WriteText(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "OldQuillfen", "DisplayName", "Old");
    const std::string oldStart = programs_ + "\\Old Group\\Old Search.lnk";
    const std::string oldDesktop = desktop_ + "\\Old Desktop.lnk";
    ForceFolderExists(programs_ + "\\Old Group");
    CreateShellLink(oldStart, Target(), "", app_, SW_SHOWNORMAL, true);
    CreateShellLink(oldDesktop, Target(), "", app_, SW_SHOWNORMAL, true);

    TInstallerInformation& info = InstallerInformation();
    info.SetUpgradeFromOlderVersion(true);
    TBrandingManagerInformation& old = info.InstalledBrandingInformation();
    old.Loaded = true;
    old.WindowsAddRemoveProgramID = "OldQuillfen";
    old.StartMenuShortcutDisplayName = "Old Search";
    old.StartMenuSubFolder = "Old Group";
    old.DesktopShortcutDisplayName = "Old Desktop";
    CreateAddRemoveEntry(Plan());
    UpdateShortcuts(Plan());

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "OldQuillfen"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(rt::FileExists(oldStart));
    EXPECT_FALSE(rt::DirectoryExists(programs_ + "\\Old Group"));
    EXPECT_FALSE(rt::FileExists(oldDesktop));
    EXPECT_TRUE(rt::FileExists(StartMenuLink()));
    EXPECT_TRUE(rt::FileExists(DesktopLink()));
}

// NOADDREMOVE and the shortcut switches remove what an earlier install wrote.
TEST_F(InstallTasks, UnwantedEntryAndShortcutsAreRemoved)
{
    StartInstall();
    CreateAddRemoveEntry(Plan());
    UpdateShortcuts(Plan());
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    ASSERT_TRUE(rt::FileExists(StartMenuLink()));
    TInstallerInformation& info = InstallerInformation();
    info.NoAddRemove = true;
    info.NoStartMenuShortcut = true;
    info.NoDesktopShortcut = true;
    CreateAddRemoveEntry(Plan());
    UpdateShortcuts(Plan());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, EntryKey()));
    EXPECT_FALSE(rt::FileExists(StartMenuLink()));
    EXPECT_FALSE(rt::DirectoryExists(programs_ + "\\Quillfen Desktop Search"));
    EXPECT_FALSE(rt::FileExists(DesktopLink()));
    EXPECT_TRUE(rt::DirectoryExists(programs_));
}

TEST_F(InstallTasks, SearchHandlerFailureIsLoggedAndTheTasksGoOn)
{
    StartInstall();
    integration_.Failure = "no search service";
    EXPECT_TRUE(PostInstallTasks(Plan()));
    EXPECT_TRUE(LogHas("Integrated search registration failed: no search service"));
    EXPECT_TRUE(InstallerAppConfig().UserConfig().AppUninstalled());

    // Before Vista, or with the switch off, the handler is left alone.
    integration_.Calls.clear();
    {
        const auto windowsXP = rt::ScopedSeam(SetRunningWindowsVersionOverride,
                                              TRunningWindowsVersion{OSVersionWindowsXP, true});
        EXPECT_TRUE(PostInstallTasks(Plan()));
    }
    installerConfig_["UseWindowsSearchIntegration"] = "0";
    StartInstall();
    EXPECT_TRUE(PostInstallTasks(Plan()));
    EXPECT_TRUE(integration_.Calls.empty());
}

} // namespace installtasks_test
