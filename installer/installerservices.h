// What the installer's flows need of the layers built after this engine: the setup wizard (its
// page classes, the modal wizard and the first-run setup), error reporting, the install report
// and the release of the setup's application objects. The program hands one implementation in
// at start-up; without one the interactive flows show nothing and fail, and the end-of-run steps
// that need a later layer are skipped.
#pragma once

#include "installer/jobs/batchjobs.h"
#include "installer/wizard/setupmanager.h"

#include <exception>
#include <string>

// The wizard pages the flows put into their page sets; the setup layer's classes.
struct TInstallerPageClasses {
    TSetupPageClass InstallWelcome = nullptr;
    TSetupPageClass InstallLicense = nullptr;
    TSetupPageClass InstallFolder = nullptr;
    TSetupPageClass InstallProgress = nullptr;
    TSetupPageClass InstallFinished = nullptr;
    TSetupPageClass InstallFileRegistration = nullptr;
    TSetupPageClass InstallError = nullptr;
    TSetupPageClass UninstallMVR1Error = nullptr;
    TSetupPageClass UninstallProgress = nullptr;
    TSetupPageClass SetupInstallType = nullptr;
    TSetupPageClass SetupIndexingSettings = nullptr;
    TSetupPageClass SetupInitialOperations = nullptr;
    TSetupPageClass SetupFoldersSettings = nullptr;
    TSetupPageClass SetupEmailsSettings = nullptr;
    TSetupPageClass SetupIntegrationSettings = nullptr;
    TSetupPageClass SetupApplicationSetup = nullptr;
    TSetupPageClass SetupFinished = nullptr;
};

class IInstallerServices {
public:
    virtual ~IInstallerServices() = default;

    virtual const TInstallerPageClasses& PageClasses() = 0;
    // Attaches the manager to the process-wide wizard, captions it "%s Setup" with the long
    // application name and shows it modally; True when it closed with OK.
    virtual bool ShowWizard(TSetupManager& Manager, bool CancelWithoutConfirmation) = 0;

    // The first-run setup without pages.
    virtual void PrepareSetupOptions() = 0;
    virtual void BuildFirstTimeSetupJobList(TSetupBatchJobList& List) = 0;

    // End-of-run steps.
    virtual void SendInstallReport() = 0;
    virtual void OpenWelcomePage(bool OtherBrandRemoved) = 0;
    virtual void UninstallOtherEdition(const std::string& EditionId) = 0;

    // Start-up: error reporting, and the shell's browser check.
    virtual void SetUpErrorReporting() = 0;
    virtual bool IsShdocvwVersion5OrLater() = 0;

    // Clean-up: the setup's published application objects (before the cached ones go).
    virtual void ReleaseApplicationObjects() = 0;
};

void SetInstallerServices(IInstallerServices* Services);
// Nil until the program hands its implementation in.
IInstallerServices* GetInstallerServices();
