#include "programs/installer/programservices.h"
#include "network/repository/repositoryremoval.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/registry.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "mail/mapisession.h"
#include "network/errors/errorreporting.h"
#include "network/reportingmanager.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"
#include "setup/wizard/foldersettingspage.h"
#include "setup/wizard/installfolderpage.h"
#include "setup/wizard/installpages.h"
#include "setup/integration/integrationcalls.h"
#include "setup/firstrun/othereditions.h"
#include "setup/firstrun/setupapplication.h"
#include "setup/firstrun/setupdefaults.h"
#include "setup/firstrun/firsttimesetupjobs.h"
#include "setup/wizard/setuppages.h"
#include "setup/wizard/setupwizardform.h"

TProgramServices::TProgramServices()
{
    pages_.InstallWelcome = SetupPageClass<TInstallWelcomePageFrm>();
    pages_.InstallLicense = SetupPageClass<TInstallLicensePageFrm>();
    pages_.InstallFolder = SetupPageClass<TInstallFolderPageFrm>();
    pages_.InstallProgress = SetupPageClass<TInstallProgressPageFrm>();
    pages_.InstallFinished = SetupPageClass<TInstallFinishedPageFrm>();
    pages_.InstallFileRegistration = SetupPageClass<TInstallFileRegistrationFrm>();
    pages_.InstallError = SetupPageClass<TInstallErrorPageFrm>();
    pages_.UninstallMVR1Error = SetupPageClass<TUninstallMVR1ErrorPageFrm>();
    pages_.UninstallProgress = SetupPageClass<TUninstallProgressPageFrm>();
    // The first-run pages the progress pages switch, and the pages the setup pages switch, as
    // the setup layer's records hold them.
    const TFirstRunPageClasses& firstRun = FirstRunPageClasses();
    pages_.SetupInstallType = firstRun.InstallType;
    pages_.SetupIndexingSettings = firstRun.Indexing;
    pages_.SetupInitialOperations = firstRun.InitialOperations;
    pages_.SetupFoldersSettings = firstRun.Folders;
    pages_.SetupEmailsSettings = firstRun.Emails;
    pages_.SetupIntegrationSettings = firstRun.Integration;
    pages_.SetupApplicationSetup = firstRun.ApplicationSetup;
    pages_.SetupFinished = firstRun.SetupFinished;
}

bool TProgramServices::ShowWizard(TSetupManager& Manager, bool CancelWithoutConfirmation)
{
    TSetupWizardFrm* wizard = GetSetupWizardFrm();
    // One wizard shows every flow of the run: each showing starts from a fresh navigation.
    wizard->ResetNavigation();
    wizard->SetSetupManager(&Manager);
    wizard->SetupCaption =
        rt::Format("%s Setup", {InstallerBranding().GetResourceString("SLongApplicationName")});
    wizard->CancelWithoutConfirmation = CancelWithoutConfirmation;
    const bool finished = wizard->ShowModal() == forms::mrOk;
    wizard->SetSetupManager(nullptr);
    return finished;
}

void TProgramServices::PrepareSetupOptions()
{
    setup::PrepareSetupOptions();
}

void TProgramServices::BuildFirstTimeSetupJobList(TSetupBatchJobList& List)
{
    setup::BuildFirstTimeSetupJobList(List);
}

void TProgramServices::SendInstallReport()
{
    // The update check that carries the report builds its query from the process-wide manager,
    // so the reporting flag must be set on that one.
    TNexora2MainAppReportingManager& manager = GetNexora2MainAppReportingManager();
    manager.SetMachineInstallIdSource(&DocumentedInstallId);
    manager.SendInstallReport(true);
}

void TProgramServices::OpenWelcomePage(bool OtherBrandRemoved)
{
    setup::OpenWelcomePage(OtherBrandRemoved);
}

void TProgramServices::UninstallOtherEdition(const std::string& EditionId)
{
    setup::UninstallOtherEdition(EditionId);
}

void TProgramServices::SetUpErrorReporting()
{
    ::SetUpErrorReporting();
}

bool TProgramServices::IsShdocvwVersion5OrLater()
{
    return setup::IsShdocvwVersion5OrLater();
}

void TProgramServices::ReleaseApplicationObjects()
{
    setup::ReleaseSetupApplication();
}

bool TMapiRegistrar::RegisterMapiApplication(const std::string& ExeFileName)
{
    return ::RegisterMapiApplication(ExeFileName);
}

TRepositoryDeletion TRepositoryDeleter::DeleteRepository()
{
    TApplicationCoreConfig& core = installer::Core();
    // An absolute update folder needs no data folder; no value at all means the data folder.
    const std::string userData = GetApplicationUserDataFolder();
    const std::string updateBase = core.FileRepositoryUpdateBaseFolder();
    const std::string update = updateBase.empty() ? rt::ExcludeTrailingBackslash(userData)
                                                  : RepositoryFolder(updateBase, userData);
    return DeleteUserRepository(userData, update, InstallerBranding().Language(),
                                core.FileRepositoryVersionDefinitionFileName(),
                                core.FileRepositoryUpdaterMutexName(),
                                [](const std::string& line) { installer::Log(line); });
}

TRepositoryDeletion DeleteUserRepository(const std::string& UserData, const std::string& Update,
                                         const std::string& Language,
                                         const std::string& DefinitionFileName,
                                         const std::string& UpdaterMutexName,
                                         const std::function<void(const std::string&)>& Log,
                                         DWORD UpdaterWait)
{
    if (Update.empty())
        return rdNoEngine;
    const std::string updateFolder =
        rt::ExcludeTrailingBackslash(rt::IncludeTrailingBackslash(Update) + Language);
    // Without a language the update folder may be the data folder itself, which holds far more.
    if (!UserData.empty() && rt::SameText(updateFolder, rt::ExcludeTrailingBackslash(UserData))) {
        Log("File repository not deleted: its update folder is the user data folder " +
            updateFolder);
        return rdFailed;
    }
    return DeleteRepositoryFolder(rt::AnsiToWide(updateFolder), rt::AnsiToWide(DefinitionFileName),
                                  Log, rt::AnsiToWide(UpdaterMutexName), UpdaterWait)
               ? rdDeleted
               : rdFailed;
}

std::string DocumentedInstallId(const std::string& BrandingID)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Nexora2\\" + BrandingID).c_str(), 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return {};
    char buffer[256] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    std::string id;
    if (RegQueryValueExA(key, "InstallID", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        id = buffer;
    RegCloseKey(key);
    return id;
}
