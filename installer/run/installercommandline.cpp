// The command line (TInstallerCommandLine) and how the run record takes it, the setup policies
// and the log folder.
#include "installer/run/installercommandline.h"
#include "installer/run/installerinformation.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/gpostorage.h"
#include "foundation/system/cmdline.h"
#include "foundation/files/filetools.h"
#include "installer/run/installerenvironment.h"
#include "installer/tools/installertools.h"
#include "runtime/files.h"
#include "runtime/sysutils.h"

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
    command.InstallFolder = switches.Value("INSTALLFOLDER");
    command.SpaceRequired = switches.Value("SPACEREQUIRED");
    command.UpgradeProgressHandle = switches.Value("UPGRADEPROGRESSHANDLE");
    command.UpgradeMessageNumber = switches.Value("UPGRADEMSGNUMBER");
    return command;
}

void TInstallerInformation::ParseCommandLine(const std::string& CommandLine)
{
    ParseCommandLine(ParseInstallerCommandLine(CommandLine));
}

void TInstallerInformation::ParseCommandLine(const TInstallerCommandLine& Command)
{
    if (Command.Mode != isUnknown)
        SetInstallerState(Command.Mode);

    Bootstrap = Command.Bootstrap;
    SwitchesGiven = Command.SwitchesGiven;
    SilentRequested =
        Command.Silent || Command.Upgrade || (InstallerState_ == isUninstall && Command.S);

    bool allowSilent = false;
    if (TApplicationCoreConfig* core = InstallerBranding().ApplicationCore())
        allowSilent = core->AllowSilentInstall();
    SetSilent(Command.Silent && (allowSilent || InstallerState_ == isUninstall));

    if (InstallerState_ == isUninstall) {
        if (Silent_) {
            DeleteUserProfile = Command.DeleteUserProfile;
        } else {
            SetSilent(Command.S);
            if (Silent_)
                DeleteUserProfile = !Command.KeepProfile;
        }
        SetAlternateEvent(Command.AlternateEvent);
    }

    SetPreUpgradeRemoval(Command.Upgrade);
    if (PreUpgradeRemoval_) {
        SetSilent(true);
        DeleteUserProfile = false;
    }

    if (InstallerState_ == isInstall)
        SetInstallerPath(Command.InstallerPath);
    else if (InstallerState_ == isUninstall)
        SetInstallerPath(Command.UninstallerPath);

    KeepLogs = Command.KeepLogs;
    NoAddRemove = Command.NoAddRemove;
    NoStartMenuShortcut = Command.NoStartMenuShortcut;
    NoDesktopShortcut = Command.NoDesktopShortcut;
    ShowFinishPage = !Command.NoFinishPage;
    if (!ShowFinishPage)
        Choices.StartServiceAtEnd = true;
    ElevatedPrivileges = Command.ElevatedPrivileges;

    if (Silent_ && InstallerState_ == isInstall) {
        SetAutoUninstallOtherBrand(Command.AutoUninstallOtherBrand);
        SetDeleteOtherBrandProfile(Command.DeleteOtherBrandProfile);
    }
    if (Silent_)
        ImportMVR1Profile = Command.ImportMVR1Profile;

    SetSetupState(ssNoSetup);
    if (Command.ShowSetup)
        SetSetupState(ssShowSetup);
    else if (Command.DefaultConfig)
        SetSetupState(ssDefaultConfig);

    ApplySetupPolicies();
    UpdateLogFolder(InstallerState_);
}

void TInstallerInformation::ApplySetupPolicies()
{
    if (InstallerState_ != isSetup)
        return;
    TAppConfig& config = InstallerAppConfig();
    try {
        if (!config.UserConfig().AppConfigured()) {
            // An application that was never configured reloads its configuration and applies
            // the policies before the wizard reads them.
            TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
            if (core && !core->NexoraKernelClassID().empty()) {
                const rt::ComPtr<INexora> application =
                    CreateNexoraObject<INexora>(core->NexoraKernelClassID());
                const rt::ComPtr<INexoraConfiguration> configuration =
                    GetNexoraConfiguration(application.Get());
                rt::ComPtr<IConfigurationPrivate> privateSide;
                if (configuration && SUCCEEDED(configuration->QueryInterface(
                                         __uuidof(IConfigurationPrivate),
                                         reinterpret_cast<void**>(privateSide.GetAddressOf())))) {
                    privateSide->Reload();
                    privateSide->ApplyPolicies();
                }
            }
        }
    } catch (...) {
        // Policies that cannot be read leave the switches as the command line set them.
    }
    try {
        TGPOApplicationUserConfigSection& policy = config.GPOEnabledUserConfig();
        TQPXCachedGPOConfigStorage* storage = config.UserPolicyStorage();
        if (storage && storage->IsPolicyValue("GPOSilentDefaultConfig") &&
            policy.GPOSilentDefaultConfig()) {
            Silent_ = true;
            SetupState_ = ssDefaultConfig;
        }
        IndexAllEmailStores = policy.GPOIndexAllEmailStores();
    } catch (...) {
        // Policies that cannot be read leave the switches as the command line set them.
    }
}

void TInstallerInformation::UpdateLogFolder(TInstallerState Mode)
{
    std::string candidate;
    switch (Mode) {
    case isInstall:
    case isUninstall:
    case isRegister:
        if (CanCreateFolder(InstallFolder_))
            candidate = InstallFolder_;
        break;
    case isSetup:
        candidate = GetApplicationUserDataFolder();
        if (candidate.empty())
            if (TApplicationCoreConfig* core = InstallerBranding().ApplicationCore())
                candidate = core->DefaultNexoraUserFolder();
        if (!candidate.empty())
            candidate = rt::IncludeTrailingPathDelimiter(candidate);
        break;
    default:
        break;
    }
    if (candidate.empty() || !ForceFolderExists(candidate))
        return;
    const std::lock_guard<std::recursive_mutex> guard(logLock_);
    LogFolder_ = candidate;
    LogFolderKnown_ = true;
}
