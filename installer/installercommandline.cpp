// The command line of TInstallerInformation, the setup policies and the log folder.
#include "installer/installerinformation.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/gpostorage.h"
#include "foundation/system/cmdline.h"
#include "foundation/files/filetools.h"
#include "installer/installerenvironment.h"
#include "installer/installertools.h"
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

void TInstallerInformation::ParseCommandLine(const std::string& CommandLine)
{
    const TSwitches switches(CommandLine);

    static const std::pair<const char*, TInstallerState> modes[] = {
        {"SETUP", isSetup},         {"REGISTERFILES", isRegister}, {"INSTALL", isInstall},
        {"UNINSTALL", isUninstall}, {"REPAIR", isRepair},
    };
    for (const auto& [name, state] : modes)
        if (switches.Flag(name)) {
            SetInstallerState(state);
            break;
        }

    Bootstrap = switches.Flag("BOOTSTRAP");
    SwitchesGiven = switches.Any();
    SilentRequested = switches.Flag("SILENT") || switches.Flag("UPGRADE") ||
                      (InstallerState_ == isUninstall && switches.Flag("S"));

    bool allowSilent = false;
    if (TApplicationCoreConfig* core = InstallerBranding().ApplicationCore())
        allowSilent = core->AllowSilentInstall();
    const bool silentSwitch = switches.Flag("SILENT");
    SetSilent(silentSwitch && (allowSilent || InstallerState_ == isUninstall));

    if (InstallerState_ == isUninstall) {
        if (Silent_) {
            DeleteUserProfile = switches.Flag("DELETEUSERPROFILE");
        } else {
            SetSilent(switches.Flag("S"));
            if (Silent_)
                DeleteUserProfile = !switches.Flag("KEEPPROFILE");
        }
        SetAlternateEvent(switches.Flag("ALTERNATEEVENT"));
    }

    SetPreUpgradeRemoval(switches.Flag("UPGRADE"));
    if (PreUpgradeRemoval_) {
        SetSilent(true);
        DeleteUserProfile = false;
    }

    if (InstallerState_ == isInstall)
        SetInstallerPath(switches.Value("INSTALLERPATH"));
    else if (InstallerState_ == isUninstall)
        SetInstallerPath(switches.Value("UNINSTALLERPATH"));

    KeepLogs = switches.Flag("KEEPLOGS");
    NoAddRemove = switches.Flag("NOADDREMOVE");
    NoStartMenuShortcut = switches.Flag("NOSTARTMENUSHORTCUT");
    NoDesktopShortcut = switches.Flag("NODESKTOPSHORTCUT");
    ShowFinishPage = !switches.Flag("NOFINISHPAGE");
    if (!ShowFinishPage)
        StartServiceAtEnd = true;
    ElevatedPrivileges = switches.Flag("ELEVATEDPRIVILEGES");

    if (Silent_ && InstallerState_ == isInstall) {
        SetAutoUninstallOtherBrand(switches.Flag("AUTOUNINSTALLOTHERBRAND"));
        SetDeleteOtherBrandProfile(switches.Flag("DELETEOTHERBRANDPROFILE"));
    }
    if (Silent_)
        ImportMVR1Profile = switches.Flag("IMPORTMVR1PROFILE");

    SetSetupState(ssNoSetup);
    if (switches.Flag("SHOWSETUP"))
        SetSetupState(ssShowSetup);
    else if (switches.Flag("DEFAULTCONFIG"))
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
