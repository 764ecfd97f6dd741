// The first-time setup: the batch jobs that turn the setup pages' choices (the run record,
// installer/run/installerinformation.h) into the desktop-search application's configuration, the two
// lists the application-setup page and the silent default configuration run through
// TSetupBatchJobRunner, and the one job of the initial-operations page. The jobs run on the
// runner's thread, which has initialised COM; they reach the application through SetupApplication
// and let the configuration server's errors raise out of Execute (the runner records them as the
// job's fatal error). Rollback does nothing: a cancelled or failed run leaves the configuration as
// far as it got.
#pragma once

#include "installer/jobs/batchjobs.h"
#include "setup/integration/mozilladetect.h"

#include <optional>
#include <string>

namespace setup {

// ---- the jobs ----------------------------------------------------------------------------------

// A first-time setup job: Execute answers True or raises, Rollback does nothing, the description
// is the same in both directions.
class TSetupFirstRunJob : public TSetupBatchJob {
public:
    bool Rollback() override { return true; }
    void GetDescription(uint8_t Direction, std::string& Text) override;

protected:
    virtual const char* Description() const = 0;
};

#define SETUP_FIRST_RUN_JOB(Name)                                                                  \
    class Name : public TSetupFirstRunJob {                                                        \
    public:                                                                                        \
        bool Execute() override;                                                                   \
                                                                                                   \
    protected:                                                                                     \
        const char* Description() const override;                                                  \
    };

SETUP_FIRST_RUN_JOB(TSetupJobPrepareDefaultConfiguration)
SETUP_FIRST_RUN_JOB(TSetupJobImportMVR1xSettings)
SETUP_FIRST_RUN_JOB(TSetupAddDefaultExtensions)
SETUP_FIRST_RUN_JOB(TSetupJobScanExtensions)
SETUP_FIRST_RUN_JOB(TSetupJobScanFiles)
SETUP_FIRST_RUN_JOB(TSetupJobScanMailFolders)
SETUP_FIRST_RUN_JOB(TSetupJobImportMVRHomeSettings)
SETUP_FIRST_RUN_JOB(TSetupJobEnableDefaultSourceMonitoring)
SETUP_FIRST_RUN_JOB(TSetupJobInitialIndexRefreshSchedule)
SETUP_FIRST_RUN_JOB(TSetupJobFirstTimeSetup)
SETUP_FIRST_RUN_JOB(TSetupJobIntegrations)
SETUP_FIRST_RUN_JOB(TSetupJobCleanMVR1xUserProfile)
SETUP_FIRST_RUN_JOB(TSetupJobPostSetupTasks)
SETUP_FIRST_RUN_JOB(TSetupJobInitialSetupOperations)

#undef SETUP_FIRST_RUN_JOB

// ---- the lists ---------------------------------------------------------------------------------

// The first-time setup of a user without a configuration (also the silent default configuration).
void BuildFirstTimeSetupJobList(TSetupBatchJobList& List);
// The setup of a user who ran the application before.
void BuildReconfigurationJobList(TSetupBatchJobList& List);
// The initial-operations page's list: the one TSetupJobInitialSetupOperations.
void BuildInitialSetupOperationsJobList(TSetupBatchJobList& List);

// ---- what the jobs ask of the machine ----------------------------------------------------------

// The browsers the first-time sources choose from. The test platform has one browser setup, so a
// test sets the answers; empty asks the machine again.
enum TFirstBrowser { fbOther = 0, fbFirefox, fbMozilla, fbNetscape };
struct TBrowserAnswers {
    bool InternetExplorerAvailable = false;
    bool FirefoxInstalled = false;
    TFirefoxVersion FirefoxVersion;
    bool MozillaInstalled = false;
    bool NetscapeInstalled = false;
    // Which of them the browser list finds first (installed and the default).
    TFirstBrowser FirstAvailable = fbOther;
};
// Returns what it replaces.
std::optional<TBrowserAnswers> SetBrowserAnswersOverride(std::optional<TBrowserAnswers> Answers);

// Registering the Firefox connector belongs to the connector's installation, which hands its
// implementation in at start-up. Without one the integrations job registers no connector.
class IFirefoxConnectorRegistrar {
public:
    virtual ~IFirefoxConnectorRegistrar() = default;
    // InstallFolder ends with a backslash; empty means the running program's folder. False on
    // failure.
    virtual bool RegisterFirefoxConnector(const std::string& InstallFolder) = 0;
};
// Returns the registrar it replaced.
IFirefoxConnectorRegistrar* SetFirefoxConnectorRegistrar(IFirefoxConnectorRegistrar* Registrar);

// The integrations the integrations job switches: the desk band, the two browser toolbars (the
// toolbar bridge) and the Firefox connector. A test puts a recording double in their place; nil
// restores the real calls. Returns what it replaces.
class ISetupIntegrationCalls {
public:
    virtual ~ISetupIntegrationCalls() = default;
    virtual void ActivateDeskbar(bool Enable, const std::string& InstallFolder, bool Silent) = 0;
    virtual void ApplyFirefoxToolbar(bool Enable, const std::string& InstallFolder) = 0;
    virtual void ApplyIEToolbar(bool Enable, const std::string& InstallFolder) = 0;
    virtual void RegisterFirefoxConnector(const std::string& InstallFolder) = 0;
};
ISetupIntegrationCalls* SetSetupIntegrationCallsOverride(ISetupIntegrationCalls* Calls);

} // namespace setup
