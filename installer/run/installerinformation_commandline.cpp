// How the run record takes the command line: the switches, then the setup policies and the log
// folder.
#include "installer/run/installerinformation.h"

#include "config/appcomobjects.h"
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "config/storages/gpostorage.h"
#include "foundation/files/filetools.h"
#include "installer/base/folderchecks.h"
#include "installer/run/installerenvironment.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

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
        // The installation folder takes the log only once the copy job has made or protected it
        // (LogIntoInstallationFolder): until then its name may lead anywhere (a folder found
        // missing can be made, or swapped for a link, by someone else), and the lines wait in
        // memory, for the log beside the program when the install never gets there.
        return;
    case isUninstall:
    case isRegister:
        // Only an installation folder that exists takes the log: one that is missing is made by
        // no one here, by name (its name may lead anywhere by then), and a folder too long for the
        // log's own path cannot hold it. The lines then go beside the program.
        if (!InstallFolder_.empty() && rt::DirectoryExists(InstallFolder_) &&
            LogFitsIn(InstallFolder_)) {
            const std::lock_guard<std::recursive_mutex> guard(logLock_);
            LogFolder_ = rt::IncludeTrailingPathDelimiter(InstallFolder_);
            LogFolderKnown_ = true;
        }
        return;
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
