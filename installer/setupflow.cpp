#include "installer/setupflow.h"

#include "config/appconfig.h"
#include "config/storages/gpostorage.h"
#include "foundation/system/sysinfo.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/legacy/brandingdocumentation.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "installer/installflows.h"
#include "installer/jobs/installjobs.h"
#include "installer/installchecks.h"
#include "installer/legacy/mvr1xbrandings.h"
#include "installer/silentinstaller.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"


namespace {

bool AppConfigured()
{
    return InstallerAppConfig().UserConfig().AppConfigured();
}

// Configured, and the service is to start with Windows.
bool StartAtEndAllowed()
{
    return AppConfigured() && InstallerAppConfig().GPOEnabledUserConfig().LoadServiceAtStartup();
}

} // namespace

void ShowInstallErrorWizard()
{
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr || services->PageClasses().InstallError == nullptr)
        return;
    TSetupManager manager;
    AddWizardPage(manager, services->PageClasses().InstallError, true);
    services->ShowWizard(manager, true);
}

void RunSetup()
{
    TInstallerInformation& run = InstallerInformation();
    TAppConfig& config = InstallerAppConfig();
    TQPXCachedGPOConfigStorage* policy = config.UserPolicyStorage();
    if (run.InstallerState() == isSetup && policy != nullptr &&
        policy->IsPolicyValue("GPOSilentDefaultConfig") &&
        config.GPOEnabledUserConfig().GPOSilentDefaultConfig())
        installer::Log("Setup is set to silent default configuration by Group Policies Objects.");
    const std::string root = config.GlobalConfig().RootFolder();
    if (root.empty() || !rt::DirectoryExists(rt::ExcludeTrailingBackslash(root))) {
        installer::Log(rt::Format("Cannot start setup. Invalid installation folder: %s",
                       {installer::NameOr(root, "no installation found")}));
        SetInstallerErrorLevel(1);
        run.SetErrorCode(kErrorSetupRootInvalid);
        if (!run.Silent())
            ShowInstallErrorWizard();
        return;
    }
    run.SetInstallFolder(rt::IncludeTrailingBackslash(root));
    if (rt::FileExists(run.InstallFolder() + kStartupLockFileName)) {
        installer::Log(
            "Cannot start setup. System must be restarted to complete the installation.");
        return;
    }
    if (rt::FileExists(run.InstallFolder() + kRegisterLockFileName) &&
        run.InstallerState() != isRegister) {
        installer::Log("Cannot start setup. Application files must be registered before allowing "
            "application to run.");
        return;
    }
    if (!run.Silent()) {
        ShowSetupWizard();
        return;
    }
    switch (run.SetupState()) {
    case ssShowSetup:
        ShowSetupWizard();
        break;
    case ssDefaultConfig:
        try {
            SilentDefaultConfiguration();
        } catch (const EInstallerError& error) {
            LogDefaultConfigurationFailure(error);
        }
        break;
    case ssNoSetup:
        break;
    }
}

bool ShowSetupWizard()
{
    installer::Log("Starting application setup.");
    const bool configured = AppConfigured();
    if (!configured)
        DetectExistingUserConfig();
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr) {
        installer::Log("No setup wizard: the setup cannot be shown.");
        SetInstallerErrorLevel(1);
        return false;
    }
    const TInstallerPageClasses& p = services->PageClasses();
    const bool existing = InstallerInformation().Choices.ExistingUserConfig;
    TSetupManager manager;
    auto add = [&manager](TSetupPageClass page, bool enabled) {
        if (page != nullptr)
            AddWizardPage(manager, page, enabled);
    };
    if (!configured) {
        add(p.SetupInstallType, !existing);
        add(p.SetupIndexingSettings, true);
        add(p.SetupInitialOperations, !existing);
        add(p.SetupFoldersSettings, true);
        add(p.SetupEmailsSettings, true);
        add(p.SetupIntegrationSettings, true);
        add(p.SetupApplicationSetup, true);
    }
    add(p.SetupFinished, true);
    add(p.InstallError, false);
    return services->ShowWizard(manager, false);
}

void RunSetupByState()
{
    switch (InstallerInformation().SetupState()) {
    case ssShowSetup:
        RunSetup();
        break;
    case ssDefaultConfig:
        SilentDefaultConfiguration();
        break;
    case ssNoSetup:
        break;
    }
}

void SilentDefaultConfiguration()
{
    TInstallerInformation& run = InstallerInformation();
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr)
        throw EInstallerError("No setup services: the default configuration cannot run.");
    try {
        services->PrepareSetupOptions();
        CheckImportMVR1Profile();
        TSetupBatchJobList jobs;
        services->BuildFirstTimeSetupJobList(jobs);
        RunJobListSilently(jobs);
    } catch (const rt::EOleSysError& error) {
        // The application's classes missing, or its objects failing, fail the configuration as a
        // failed job does; they are no fault of this program to be reported as a crash.
        throw EInstallerError("The application could not be configured: " + error.Message());
    }
    if (run.InstallerState() == isSetup && run.SetupState() == ssDefaultConfig)
        PrepareStartApplicationAtEnd();
    else
        PrepareStartServiceAtEnd();
}

void LogDefaultConfigurationFailure(const EInstallerError& Error)
{
    installer::Log(Error.Message());
    SetInstallerErrorLevel(1);
}

void PrepareStartServiceAtEnd()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.StartServiceAtEnd = run.Choices.ReportInstall = StartAtEndAllowed();
}

void PrepareStartApplicationAtEnd()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.StartApplicationAtEnd = run.Choices.ReportInstall = StartAtEndAllowed();
}

void CheckImportMVR1Profile()
{
    TInstallerInformation& run = InstallerInformation();
    if (!run.ImportMVR1Profile)
        return;
    TAppConfigGlobalConfigSection& global = InstallerAppConfig().GlobalConfig();
    run.Choices.ImportMVR1ProfileAllowed = IsPreviousVersionConfigured(
        global.LegacyRegistryKey(), global.LegacyLastVersionInstalled());
}
