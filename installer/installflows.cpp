#include "installer/installflows.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "foundation/system/sysinfo.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/base/folderchecks.h"
#include "installer/installchecks.h"
#include "installer/tools/installercommandsprocessor.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/run/packagerule.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/setupflow.h"
#include "installer/silentinstaller.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <cerrno>
#include <cstdlib>

namespace {

void NoRights()
{
    installer::Log("User does not have enough rights to complete installation operation.");
    SetInstallerErrorLevel(1);
}

// SPACEREQUIRED as a signed 64-bit decimal; False when missing or not a number.
bool ReadRequiredSpace(const std::string& Value, int64_t& KB)
{
    const std::string text = rt::Trim(Value);
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    KB = value < 0 ? 0 : value;
    return true;
}

void AddPages(TSetupManager& Manager, std::initializer_list<std::pair<TSetupPageClass, bool>> Pages)
{
    for (const auto& [page, enabled] : Pages)
        if (page != nullptr)
            AddWizardPage(Manager, page, enabled);
}

// The first-run setup pages, off: the progress pages switch them on after the run.
void AddFirstRunPages(TSetupManager& Manager, const TInstallerPageClasses& p)
{
    AddPages(Manager, {{p.SetupInstallType, false},
                       {p.SetupIndexingSettings, false},
                       {p.SetupInitialOperations, false},
                       {p.SetupFoldersSettings, false},
                       {p.SetupEmailsSettings, false},
                       {p.SetupIntegrationSettings, false},
                       {p.SetupApplicationSetup, false},
                       {p.SetupFinished, false}});
}

} // namespace

void InstallApplication(const TInstallerCommandLine& Command)
{
    TInstallerInformation& run = InstallerInformation();
    installer::Log("Starting application installation");
    if (!IsUserAdministrator()) {
        if (!run.Silent())
            forms::MessageDlg(
                rt::Format("You need administrator privileges on your computer to install %s.",
                           {installer::Text("SShortApplicationName")}),
                forms::mtError, forms::MsgDlgBtn(forms::mbOK));
        installer::Log("User does not have enough rights to complete installation operation.");
        SetInstallerErrorLevel(1);
        return;
    }
    if (!rt::FileExists(run.InstallerPath())) {
        run.SetErrorCode(kErrorInstallerPathMissing);
        installer::Log(
            rt::Format("Invalid installer path: %s",
                       {installer::NameOr(run.InstallerPath(), "no installer path given")}));
        installer::Log("Application installation failed.");
        SetInstallerErrorLevel(1);
        if (!run.Silent())
            ShowInstallErrorWizard();
        return;
    }
    // The packages always pass the space; a run without it, or with text, fails here instead of
    // leaving the handler with error level 0.
    int64_t space = 0;
    if (!ReadRequiredSpace(Command.SpaceRequired, space)) {
        installer::Log(rt::Format("Invalid required space: \"%s\"", {Command.SpaceRequired}));
        installer::Log("Application installation failed.");
        SetInstallerErrorLevel(1);
        if (!run.Silent())
            ShowInstallErrorWizard();
        return;
    }
    run.SetRequiredSpace(space);
    // The run is elevated and starts the package: only the one the installer was unpacked beside.
    const std::string package = VouchedPackagePath(isInstall, run.InstallerPath(), {});
    if (package.empty()) {
        run.SetErrorCode(kErrorInstallerPathMissing);
        installer::Log(rt::Format("Installation refused. The setup package does not lie in the "
                                  "installer's own folder: %s",
                                  {run.InstallerPath()}));
        installer::Log("Application installation failed.");
        SetInstallerErrorLevel(1);
        if (!run.Silent())
            ShowInstallErrorWizard();
        return;
    }
    run.SetInstallerPath(package);
    // A folder the command line names that the install would refuse is refused before the first
    // change (the records, another branding's removal, the programs stopped), not only when the
    // silent install reaches it: by its name (a drive that is not fixed, a network name) as by
    // where it lies.
    if (run.Silent() && !Command.InstallFolder.empty()) {
        std::string refusal = InvalidInstallationFolderRefusal(Command.InstallFolder);
        if (refusal.empty())
            refusal = InstallationFolderRefusal(Command.InstallFolder);
        if (!refusal.empty()) {
            installer::Log(refusal);
            SetInstallerErrorLevel(1);
            return;
        }
    }
    InstallerAppConfig().GlobalConfig().SetMVR1xUninstalled(false);
    if (!DetectLegacyInstallation()) {
        SetInstallerErrorLevel(1);
        return;
    }

    TMVR2xBrandingInformation installed;
    if (FindInstalledBranding(installed)) {
        run.SetUpgradeFromOlderVersion(true, installed.BuildNumber == run.BuildNumber &&
                                                 installed.Language == run.Language);
        TAppConfig& config = InstallerAppConfig();
        run.Choices.ToolbarOption =
            run.ElevatedPrivileges || config.GPOEnabledToolbarConfig().BrowserTessaroEnabled();
        run.Choices.DeskbandOption = config.DeskbandConfig().DeskbandEnabled();
        run.SetInstallFolder(rt::IncludeTrailingBackslash(installed.RootFolder));
        run.Installed.InstalledServicePath = installed.ServicePath;
        run.Installed.InstalledServiceClassID = installed.ServiceClassID;
        run.Installed.InstalledServiceEventName = installed.ServiceEventName;
        run.Installed.InstalledBuildNumber = installed.BuildNumber;
        run.Installed.InstalledLanguage = installed.Language;
        if (!CheckInstalledVersion()) {
            SetInstallerErrorLevel(1);
            return;
        }
    } else if (installed.Marked) {
        if (!RemoveOtherBranding(installed)) {
            SetInstallerErrorLevel(1);
            return;
        }
        // The removal changed the configuration under us: read it anew.
        FreeAppConfig();
    }

    if (!StopRunningApplication())
        return;
    if (run.Silent())
        SilentInstall(Command);
    else
        ShowInstallWizard();
}

bool ShowInstallWizard()
{
    TInstallerInformation& run = InstallerInformation();
    IInstallerServices* services = GetInstallerServices();
    bool finished = false;
    if (services != nullptr) {
        const TInstallerPageClasses& p = services->PageClasses();
        TSetupManager manager;
        AddPages(manager, {{p.InstallWelcome, true},
                           {p.InstallLicense, true},
                           {p.InstallFolder, true},
                           {p.InstallProgress, true},
                           {p.InstallFinished, true}});
        AddFirstRunPages(manager, p);
        AddPages(manager, {{p.InstallError, false}, {p.UninstallMVR1Error, false}});
        finished = services->ShowWizard(manager, false);
    } else {
        installer::Log("No setup wizard: the installation cannot be shown.");
    }
    if (!finished) {
        run.Choices.RestartRequested = false;
        if (!run.InstallSucceeded())
            SetInstallerErrorLevel(1);
    }
    return finished;
}

bool ShowRegisterFilesWizard()
{
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr) {
        installer::Log("No setup wizard: the file registration cannot be shown.");
        SetInstallerErrorLevel(1);
        return false;
    }
    const TInstallerPageClasses& p = services->PageClasses();
    TSetupManager manager;
    AddPages(manager, {{p.InstallFileRegistration, true}});
    AddFirstRunPages(manager, p);
    AddPages(manager, {{p.InstallError, false}});
    return services->ShowWizard(manager, false);
}

void FailRegistration()
{
    SetInstallerErrorLevel(1);
    if (InstallerInformation().Silent())
        RemoveStartupEntries();
    else
        ShowInstallErrorWizard();
}

void RegisterApplicationFiles()
{
    TInstallerInformation& run = InstallerInformation();
    installer::Log("Starting application file registration");
    if (!IsUserAdministrator()) {
        NoRights();
        return;
    }
    try {
        const std::string root = InstallerAppConfig().GlobalConfig().RootFolder();
        if (root.empty() || !rt::DirectoryExists(rt::ExcludeTrailingBackslash(root))) {
            run.SetErrorCode(kErrorRegisterRootInvalid);
            throw EInstallerError(
                rt::Format("Unable to start file registration. Invalid folder: %s",
                           {installer::NameOr(root, "no installation found")}));
        }
        run.SetInstallFolder(rt::IncludeTrailingBackslash(root));
        if (rt::FileExists(run.InstallFolder() + kStartupLockFileName)) {
            installer::Log("File registration aborted. System needs to be restarted.");
            return;
        }
        if (run.Silent())
            SilentRegisterFiles();
        else
            ShowRegisterFilesWizard();
    } catch (const EInstallerError& error) {
        installer::Log(error.Message());
        FailRegistration();
    }
}

void RepairApplicationRegistration()
{
    installer::Log("Starting file registration repair");
    if (!IsUserAdministrator()) {
        NoRights();
        return;
    }
    const std::string root =
        rt::ExcludeTrailingBackslash(InstallerAppConfig().GlobalConfig().RootFolder());
    // The cause after the failure line, which alone does not say which check refused.
    std::string cause;
    if (root.empty() || !rt::DirectoryExists(root))
        cause = rt::Format("Cannot repair. Invalid installation folder: %s",
                           {installer::NameOr(root, "no installation found")});
    else if (rt::FileExists(rt::IncludeTrailingBackslash(root) + kStartupLockFileName))
        cause = "Cannot repair. System needs to be restarted.";
    if (!cause.empty()) {
        installer::Log("Application registration repair failed");
        installer::Log(cause);
        SetInstallerErrorLevel(1);
        return;
    }
    bool repaired = false;
    std::string reason;
    try {
        repaired = RunInstallerCommands(root, "RepairFileRegistration");
    } catch (const EInstallerError& error) {
        reason = error.Message();
    }
    if (repaired) {
        installer::Log("Application registration repair succeeded");
    } else {
        installer::Log("Application registration repair failed");
        installer::LogReason(reason);
        SetInstallerErrorLevel(1);
    }
}
