// The setup wizard, error reporting and reporting services the installer engine's flows use,
// over the setup, network and UI layers.
#pragma once

#include "installer/run/installerintegration.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "network/repository/repositoryremoval.h"

#include <functional>
#include <string>

class TProgramServices : public IInstallerServices {
public:
    TProgramServices();

    const TInstallerPageClasses& PageClasses() override { return pages_; }
    bool ShowWizard(TSetupManager& Manager, bool CancelWithoutConfirmation) override;
    void PrepareSetupOptions() override;
    void BuildFirstTimeSetupJobList(TSetupBatchJobList& List) override;
    void SendInstallReport() override;
    void OpenWelcomePage(bool OtherBrandRemoved) override;
    void UninstallOtherEdition(const std::string& EditionId) override;
    void SetUpErrorReporting() override;
    bool IsShdocvwVersion5OrLater() override;
    void ReleaseApplicationObjects() override;

private:
    TInstallerPageClasses pages_;
};

// The mail-store readers' registration of a MAPI program.
class TMapiRegistrar : public IMapiApplicationRegistrar {
public:
    bool RegisterMapiApplication(const std::string& ExeFileName) override;
};

// The deletion of the user's file repository: its update folder below the program's language.
class TRepositoryDeleter : public IRepositoryDeleter {
public:
    TRepositoryDeletion DeleteRepository() override;
};

// The deletion of the file repository whose update folder is Update (the branding's update base
// folder, resolved) followed by Language, under the updater's mutex: rdDeleted when it went or
// goes at the next restart, rdFailed when something stays, rdNoEngine without a folder. An update
// folder that is the user data folder itself is refused (logged), with nothing deleted.
TRepositoryDeletion DeleteUserRepository(const std::string& UserData, const std::string& Update,
                                         const std::string& Language,
                                         const std::string& DefinitionFileName,
                                         const std::string& UpdaterMutexName,
                                         const std::function<void(const std::string&)>& Log,
                                         DWORD UpdaterWait = kRepositoryUpdaterWait);

// The install id the brandings' documentation records for a branding; empty when none.
std::string DocumentedInstallId(const std::string& BrandingID);
