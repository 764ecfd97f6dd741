#include "installer/run/installercommandline.h"
#include "installer/run/installerinformation.h"
#include "tests/installer/installerfixture.h"

#include <random>

namespace commandline_test {

namespace {

using namespace installertest;

class CommandLine : public InstallerRun {};

TEST_F(CommandLine, SwitchPrecedence)
{
    struct TCase {
        const char* switches;
        bool allowSilent;
        TInstallerState state;
        bool silent;
        bool deleteProfile;
        TSetupState setup;
    };
    const TCase cases[] = {
        {"", false, isUnknown, false, false, ssNoSetup},
        // The fixed order wins, not the order on the command line.
        {"/INSTALL /SETUP", false, isSetup, false, false, ssNoSetup},
        {"-repair /Uninstall", false, isUninstall, false, false, ssNoSetup},
        {"/REGISTERFILES /INSTALL", false, isRegister, false, false, ssNoSetup},
        // SILENT needs the branding's consent, except for a removal.
        {"/INSTALL /SILENT", false, isInstall, false, false, ssNoSetup},
        {"/INSTALL /SILENT", true, isInstall, true, false, ssNoSetup},
        {"/UNINSTALL /SILENT", false, isUninstall, true, false, ssNoSetup},
        {"/UNINSTALL /SILENT", true, isUninstall, true, false, ssNoSetup},
        {"/UNINSTALL /SILENT /DELETEUSERPROFILE", true, isUninstall, true, true, ssNoSetup},
        {"/UNINSTALL /S /KEEPPROFILE", false, isUninstall, true, false, ssNoSetup},
        {"/UNINSTALL /S", false, isUninstall, true, true, ssNoSetup},
        {"/UNINSTALL /DELETEUSERPROFILE", false, isUninstall, false, false, ssNoSetup},
        // A flag is the exact name: S is no SILENT and SILENTX no SILENT; S counts in removals
        // only.
        {"/INSTALL /S", true, isInstall, false, false, ssNoSetup},
        {"/INSTALL /SILENTX /SETUPX", true, isInstall, false, false, ssNoSetup},
        {"/INSTALL SILENT", true, isInstall, false, false, ssNoSetup},
        // UPGRADE: silent and the profile kept whatever else is given.
        {"/UNINSTALL /S /UPGRADE", false, isUninstall, true, false, ssNoSetup},
        {"/UNINSTALL /SILENT /DELETEUSERPROFILE /UPGRADE", true, isUninstall, true, false,
         ssNoSetup},
        {"/INSTALL /UPGRADE", false, isInstall, true, false, ssNoSetup},
        {"/INSTALL /SHOWSETUP /DEFAULTCONFIG", false, isInstall, false, false, ssShowSetup},
        {"/INSTALL /DEFAULTCONFIG", false, isInstall, false, false, ssDefaultConfig},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.switches);
        StartRun({{"AllowSilentInstall", c.allowSilent ? "-1" : "0"}});
        TInstallerInformation& info = InstallerInformation();
        info.ParseCommandLine(std::string("\"C:\\x\\NexoraInstaller.exe\" ") + c.switches);
        EXPECT_EQ(info.InstallerState(), c.state);
        EXPECT_EQ(info.Silent(), c.silent);
        EXPECT_EQ(info.DeleteUserProfile, c.deleteProfile);
        EXPECT_EQ(info.SetupState(), c.setup);
        EXPECT_EQ(LogHas("Installer state changed to: "), c.state != isUnknown);
        if (c.state != isUnknown) {
            EXPECT_TRUE(
                LogHas(std::string("Installer state changed to: ") + InstallerStateName(c.state)));
        }
    }
}

TEST_F(CommandLine, ValuesAndFlags)
{
    StartRun({{"AllowSilentInstall", "-1"}});
    TInstallerInformation& info = InstallerInformation();
    info.ParseCommandLine("prog.exe /INSTALL \"/INSTALLERPATH=C:\\a b\\setup.exe\" /SILENT "
                          "/AUTOUNINSTALLOTHERBRAND /IMPORTMVR1PROFILE /NOFINISHPAGE /KEEPLOGS "
                          "/NOADDREMOVE -nodesktopshortcut /ELEVATEDPRIVILEGES /BOOTSTRAP "
                          "/UNINSTALLERPATH:C:\\u.exe");
    EXPECT_EQ(info.InstallerPath(), "C:\\a b\\setup.exe");
    EXPECT_TRUE(info.AutoUninstallOtherBrand());
    EXPECT_FALSE(info.DeleteOtherBrandProfile());
    EXPECT_TRUE(info.ImportMVR1Profile);
    EXPECT_FALSE(info.ShowFinishPage);
    EXPECT_TRUE(info.Choices.StartServiceAtEnd);
    EXPECT_TRUE(info.KeepLogs);
    EXPECT_TRUE(info.NoAddRemove);
    EXPECT_FALSE(info.NoStartMenuShortcut);
    EXPECT_TRUE(info.NoDesktopShortcut);
    EXPECT_TRUE(info.ElevatedPrivileges);
    EXPECT_TRUE(info.Bootstrap);
    EXPECT_TRUE(LogHas("Installer path changed to: C:\\a b\\setup.exe"));
    EXPECT_TRUE(LogHas("Installer set to automatically remove another application from the "
                       "same branding group."));
    EXPECT_TRUE(LogHas("Installer set to silent mode."));

    // The other-brand switches and the profile import need a silent run; the removal reads its
    // own path switch.
    StartRun({{"AllowSilentInstall", "0"}});
    TInstallerInformation& removal = InstallerInformation();
    removal.ParseCommandLine("prog.exe /UNINSTALL /UNINSTALLERPATH:C:\\u.exe "
                             "/AUTOUNINSTALLOTHERBRAND /IMPORTMVR1PROFILE /ALTERNATEEVENT");
    EXPECT_EQ(removal.InstallerPath(), "C:\\u.exe");
    EXPECT_FALSE(removal.AutoUninstallOtherBrand());
    EXPECT_FALSE(removal.ImportMVR1Profile);
    EXPECT_TRUE(removal.AlternateEvent());
    EXPECT_TRUE(removal.ShowFinishPage);
    EXPECT_TRUE(LogHas("Installer set to use another event."));
}

// The valued switches the flows and the program block use, read once with the rest: either
// separator, quoted values with blanks, and a name that only starts like another switch.
TEST_F(CommandLine, TheCommandCarriesTheValuedSwitches)
{
    const TInstallerCommandLine command = ParseInstallerCommandLine(
        "prog.exe /INSTALL \"/INSTALLFOLDER=C:\\My Apps\\Nexora\" /SPACEREQUIRED:2048 "
        "-UPGRADEPROGRESSHANDLE=1234 /UPGRADEMSGNUMBER:32770 /INSTALLERPATHX=C:\\no.exe");
    EXPECT_EQ(command.Mode, isInstall);
    EXPECT_TRUE(command.SwitchesGiven);
    EXPECT_EQ(command.InstallFolder, "C:\\My Apps\\Nexora");
    EXPECT_EQ(command.SpaceRequired, "2048");
    EXPECT_EQ(command.UpgradeProgressHandle, "1234");
    EXPECT_EQ(command.UpgradeMessageNumber, "32770");
    EXPECT_EQ(command.InstallerPath, "");

    const TInstallerCommandLine bare = ParseInstallerCommandLine("prog.exe");
    EXPECT_EQ(bare.Mode, isUnknown);
    EXPECT_FALSE(bare.SwitchesGiven);
    EXPECT_EQ(bare.SpaceRequired, "");
}

TEST_F(CommandLine, SettersLogTheirValues)
{
    StartRun();
    TInstallerInformation& info = InstallerInformation();
    info.SetErrorCode(0x301);
    info.SetLegacyUninstallerErrorCode(0xFFFF);
    info.SetRequiredSpace(123456);
    info.SetSetupState(ssDefaultConfig);
    info.SetSilent(false);
    info.SetUpgradeFromOlderVersion(true);
    info.SetPreUpgradeRemoval(true);
    EXPECT_TRUE(LogHas("Installer error code changed to: 0x0301"));
    EXPECT_TRUE(LogHas("Legacy version uninstaller error code changed to: 0xFFFF"));
    EXPECT_TRUE(LogHas("Required space changed to: 123456 KB"));
    EXPECT_TRUE(LogHas("Setup state changed to: ssDefaultConfig"));
    EXPECT_FALSE(LogHas("Installer set to silent mode."));
    EXPECT_TRUE(LogHas("Current installation is an upgrade from an older version"));
    EXPECT_TRUE(LogHas("Current process is a pre-upgrade removal."));
}

// Group policy may turn the first-run setup into a silent default configuration.
TEST_F(CommandLine, SetupPolicies)
{
    const std::string policyKey = "Software\\Policies\\NexoraInstallerTests\\" + brandingId_;
    const DWORD on = 1;
    for (const char* name : {"GPOSilentDefaultConfig", "GPOIndexAllEmailStores"})
        ASSERT_EQ(
            RegSetKeyValueA(HKEY_CURRENT_USER, policyKey.c_str(), name, REG_DWORD, &on, sizeof(on)),
            ERROR_SUCCESS);
    const TValues policy = {{"GPODisable", "0"}, {"GPOUserNexoraConfigKeyLocation", policyKey}};

    StartRun(policy);
    TInstallerInformation& setup = InstallerInformation();
    setup.ParseCommandLine("prog.exe /SETUP /SHOWSETUP");
    EXPECT_TRUE(setup.Silent());
    EXPECT_EQ(setup.SetupState(), ssDefaultConfig);
    EXPECT_TRUE(setup.IndexAllEmailStores);
    EXPECT_FALSE(LogHas("Installer set to silent mode.")) << "set without a log line";

    // Only the setup mode reads the policies.
    StartRun(policy);
    TInstallerInformation& install = InstallerInformation();
    install.ParseCommandLine("prog.exe /INSTALL /SHOWSETUP");
    EXPECT_FALSE(install.Silent());
    EXPECT_EQ(install.SetupState(), ssShowSetup);
    EXPECT_FALSE(install.IndexAllEmailStores);

    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Policies\\NexoraInstallerTests");
}

// Command lines are outside input: random ones end in some state, never in a crash.
TEST_F(CommandLine, RandomCommandLines)
{
    StartRun({{"AllowSilentInstall", "-1"}});
    const char* pieces[] = {"/SETUP",
                            "/INSTALL",
                            "/UNINSTALL",
                            "/S",
                            "/SILENT",
                            "/UPGRADE",
                            "-KEEPPROFILE",
                            "/INSTALLERPATH:",
                            "/UNINSTALLERPATH=",
                            "\"",
                            " ",
                            "=",
                            ":",
                            "/",
                            "-",
                            "x",
                            "\t",
                            "/SHOWSETUP",
                            "/DEFAULTCONFIG",
                            "\"/INSTALLERPATH=C:\\a b"};
    std::mt19937 random(20261213);
    for (int run = 0; run < 300; ++run) {
        std::string line = "prog.exe";
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            if (random() % 5 == 0)
                line += static_cast<char>(1 + random() % 255);
            else
                line += pieces[random() % std::size(pieces)];
        }
        TInstallerInformation& info = InstallerInformation();
        info.ParseCommandLine(line);
        EXPECT_GE(info.InstallerState(), isUnknown);
        EXPECT_LE(info.InstallerState(), isRepair);
        if (run % 50 == 0)
            StartRun({{"AllowSilentInstall", "-1"}});
    }
}

} // namespace

// What the command line asked for, whatever the branding allows: a silent run (so that a run whose
// branding cannot be read shows no dialog) and any switch at all (so that a mistyped mode fails).
TEST_F(CommandLine, SilentRequestedAndSwitchesGivenFollowTheCommandLineAlone)
{
    const struct {
        const char* switches;
        bool silentRequested;
        bool switchesGiven;
    } cases[] = {
        {"", false, false},
        {"SILENT INSTALL", false, false},
        {"/INSTALL /SILENT", true, true},
        {"-silent", true, true},
        {"/INSTAL /SILENT", true, true},
        {"/INSTAL", false, true},
        {"/UNINSTALL /S", true, true},
        {"/INSTALL /S", false, true},
        {"/UNINSTALL /UPGRADE", true, true},
        {"/", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        StartRun({{"AllowSilentInstall", "0"}});
        TInstallerInformation& info = InstallerInformation();
        info.ParseCommandLine(std::string("\"C:\\x\\NexoraInstaller.exe\" ") + c.switches);
        EXPECT_EQ(info.SilentRequested, c.silentRequested);
        EXPECT_EQ(info.SwitchesGiven, c.switchesGiven);
    }
}

}  // namespace commandline_test
