// The command line as one value (TInstallerCommandLine); the run record takes it in
// installerinformation_commandline.cpp.
#include "installer/run/installercommandline.h"

#include "foundation/files/filetools.h"
#include "foundation/system/cmdline.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/sysutils.h"

#include <utility>

namespace {

// The switches of one command line: flags are "-NAME" or "/NAME" exactly (so "S" is not found
// in "SILENT"), valued ones carry their value after ":" or "=".
class TSwitches {
public:
    explicit TSwitches(const std::string& commandLine) : commandLine_(commandLine)
    {
        std::string program;
        SplitCommandLine(commandLine, program, tokens_);
    }

    bool Any() const
    {
        for (int i = 0; i < tokens_.Count(); ++i) {
            const std::string token = tokens_.Strings(i);
            if (token.size() >= 2 && (token[0] == '-' || token[0] == '/'))
                return true;
        }
        return false;
    }

    bool Flag(const char* name) const
    {
        for (int i = 0; i < tokens_.Count(); ++i) {
            const std::string token = tokens_.Strings(i);
            if (token.size() >= 2 && (token[0] == '-' || token[0] == '/') &&
                rt::SameText(token.substr(1), name))
                return true;
        }
        return false;
    }

    std::string Value(const char* name) const
    {
        std::string value;
        FindSwitchInCommandLine(commandLine_, name, value, true, false, ":=", "-/");
        return value;
    }

private:
    std::string commandLine_;
    rt::TStringList tokens_;
};

} // namespace

TInstallerCommandLine ParseInstallerCommandLine(const std::string& CommandLine)
{
    const TSwitches switches(CommandLine);
    TInstallerCommandLine command;
    command.Text = CommandLine;

    static const std::pair<const char*, TInstallerState> modes[] = {
        {"SETUP", isSetup},         {"REGISTERFILES", isRegister}, {"INSTALL", isInstall},
        {"UNINSTALL", isUninstall}, {"REPAIR", isRepair},
    };
    for (const auto& [name, state] : modes)
        if (switches.Flag(name)) {
            command.Mode = state;
            break;
        }
    command.SwitchesGiven = switches.Any();

    command.Bootstrap = switches.Flag("BOOTSTRAP");
    command.Silent = switches.Flag("SILENT");
    command.S = switches.Flag("S");
    command.DeleteUserProfile = switches.Flag("DELETEUSERPROFILE");
    command.KeepProfile = switches.Flag("KEEPPROFILE");
    command.AlternateEvent = switches.Flag("ALTERNATEEVENT");
    command.Upgrade = switches.Flag("UPGRADE");
    command.KeepLogs = switches.Flag("KEEPLOGS");
    command.NoAddRemove = switches.Flag("NOADDREMOVE");
    command.NoStartMenuShortcut = switches.Flag("NOSTARTMENUSHORTCUT");
    command.NoDesktopShortcut = switches.Flag("NODESKTOPSHORTCUT");
    command.NoFinishPage = switches.Flag("NOFINISHPAGE");
    command.ElevatedPrivileges = switches.Flag("ELEVATEDPRIVILEGES");
    command.AutoUninstallOtherBrand = switches.Flag("AUTOUNINSTALLOTHERBRAND");
    command.DeleteOtherBrandProfile = switches.Flag("DELETEOTHERBRANDPROFILE");
    command.ImportMVR1Profile = switches.Flag("IMPORTMVR1PROFILE");
    command.ShowSetup = switches.Flag("SHOWSETUP");
    command.DefaultConfig = switches.Flag("DEFAULTCONFIG");

    command.InstallerPath = switches.Value("INSTALLERPATH");
    command.UninstallerPath = switches.Value("UNINSTALLERPATH");
    // As Windows takes it: "C:/A//B\\" is the folder "C:\A\B", and checks and records see that.
    command.InstallFolder = PlainFolderPath(switches.Value("INSTALLFOLDER"));
    command.SpaceRequired = switches.Value("SPACEREQUIRED");
    command.UpgradeProgressHandle = switches.Value("UPGRADEPROGRESSHANDLE");
    command.UpgradeMessageNumber = switches.Value("UPGRADEMSGNUMBER");
    return command;
}
