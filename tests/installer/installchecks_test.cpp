// The version rule of an install over an installed build, the folder's space and access check,
// and the detection of an existing user configuration.
#include "config/appconfig.h"
#include "installer/installchecks.h"
#include "installer/tools/installertools.h"
#include "runtime/core/seam.h"
#include "tests/forms/dialog_seam.h"
#include "tests/installer/installerfixture.h"

namespace installchecks_test {

namespace {

using namespace installertest;

class InstallChecks : public InstallerRun {};

TEST_F(InstallChecks, TheInstalledVersionDecidesWhetherTheInstallMayGoOn)
{
    struct TCase {
        const char* name;
        int installedBuild;
        const char* installedLanguage;
        bool uninstaller;
        bool restartPending;
        bool silent;
        bool allowed;
        bool reinstall;
        const char* says; // message, or log line when silent
    };
    const TCase cases[] = {
        {"same build and language", 900, "ENU", true, true, false, true, true, ""},
        {"same build, other language", 900, "FRA", true, false, false, true, false, ""},
        {"downgrade", 901, "ENU", true, false, false, false, false,
         "Installing an older version of Quillfen over the current version is not "
         "allowed.\r\n\r\nPlease remove the current version before running an older setup."},
        {"downgrade, silent", 901, "ENU", true, false, true, false, false,
         "Version to install is older than the current version. Version to install: 900 | "
         "Current version: 901"},
        {"downgrade without the uninstaller", 901, "ENU", false, true, false, true, false, ""},
        {"upgrade", 899, "ENU", true, false, false, true, false, ""},
        {"upgrade over a pending restart", 899, "ENU", true, true, false, false, false,
         "A previous installation of Quillfen was not completed. Please restart your system and "
         "try installing again."},
        {"upgrade over a pending restart, silent", 899, "ENU", true, true, true, false, false,
         "A previous installation was not completed. System needs to be restarted. Quitting "
         "upgrade process."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartPackage(CoreValues(), {{"SShortApplicationName", "Quillfen"}});
        const std::string installed = folder_ + "\\" + Unique("installed") + "\\";
        WriteFileBytes(installed + "keep.txt", "x");
        if (c.uninstaller)
            WriteFileBytes(installed + "uninst.exe", "x");
        if (c.restartPending)
            WriteFileBytes(installed + "NexoraStartup.lck", "");
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallFolder(installed);
        run.SetSilent(c.silent);
        run.BuildNumber = 900;
        run.Language = "ENU";
        run.Installed.InstalledBuildNumber = c.installedBuild;
        run.Installed.InstalledLanguage = c.installedLanguage;
        TDialogSeam dialogs;
        const bool message = !c.silent && *c.says != '\0';
        if (message)
            dialogs.Answer(forms::mrOk);
        EXPECT_EQ(CheckInstalledVersion(), c.allowed);
        EXPECT_EQ(run.Reinstall, c.reinstall);
        if (message) {
            ASSERT_EQ(dialogs.Asked.size(), 1u);
            EXPECT_EQ(dialogs.Asked[0].Text, c.says);
            EXPECT_EQ(dialogs.Asked[0].Type, forms::mtError);
        } else if (*c.says != '\0') {
            EXPECT_TRUE(LogHas(c.says));
        }
    }
}

TEST_F(InstallChecks, TheFolderNeedsSpaceOnItsDriveAndWriteAccess)
{
    struct TCase {
        const char* name;
        bool folderExists;
        uint64_t freeKB;
        bool passes, notEnoughSpace, writable;
    };
    const TCase cases[] = {
        {"room and access", true, 5000, true, false, true},
        {"a full drive", true, 1000, false, true, true},
        {"a folder that cannot be written", false, 5000, false, false, false},
    };
    static std::string drive;
    static uint64_t freeKB = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartRun();
        const std::string target = folder_ + (c.folderExists ? "" : "\\Missing");
        drive = target.substr(0, 2) + "\\";
        freeKB = c.freeKB;
        const auto diskSpace =
            rt::ScopedSeam(SetDiskFreeSpaceHook, [](const std::string& root, uint64_t& freeBytes) {
                freeBytes = root == drive ? freeKB * 1024 : 0;
                return true;
            });
        TInstallerInformation& run = InstallerInformation();
        run.SetInstallFolder(target);
        run.SetRequiredSpace(2000);
        EXPECT_EQ(CheckInstallFolderSpaceAndAccess(), c.passes);
        EXPECT_EQ(run.Choices.NotEnoughSpace, c.notEnoughSpace);
        EXPECT_EQ(run.Choices.HasWriteAccess, c.writable);
        // What the check found is what the copy holds to when the folder page is left out.
        EXPECT_TRUE(run.InstallFolderFound().Checked);
        EXPECT_EQ(run.InstallFolderFound().MissingLevels, c.folderExists ? 0 : 1);
    }
}

TEST_F(InstallChecks, AnEarlierRunKeepsTheConfigurationElseTheIntegrationsReturnToDefaults)
{
    for (const int lastVersionRun : {0, 812}) {
        SCOPED_TRACE(lastVersionRun);
        StartRun();
        config_->UserConfig().SetLastVersionRun(lastVersionRun);
        config_->DeskbandConfig().SetDeskbandEnabled(false);
        config_->GPOEnabledUserConfig().SetLoadServiceAtStartup(false);
        TInstallerInformation& run = InstallerInformation();
        DetectExistingUserConfig();
        const bool existing = lastVersionRun != 0;
        EXPECT_EQ(run.Choices.ExistingUserConfig, existing);
        EXPECT_EQ(run.Choices.KeepCurrentConfiguration, existing);
        // Deleted values read their defaults again.
        EXPECT_EQ(config_->DeskbandConfig().DeskbandEnabled(), !existing);
        EXPECT_EQ(config_->GPOEnabledUserConfig().LoadServiceAtStartup(), !existing);
        config_->UserConfig().DeleteValue("LastVersionRun");
    }
}

} // namespace

}  // namespace installchecks_test
