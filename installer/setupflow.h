// Setup (the first-run configuration of an installed application) as its own mode and after a
// silent install or registration, the silent installer that runs the install, registration and
// removal job lists without any window, and the install-error wizard every flow shows after a
// failure.
#pragma once

#include "installer/installercommandline.h"
#include "installer/installplan.h"
#include "installer/setupbatchjobs.h"

#include <string>

// The wizard with the error page alone; closing it asks nothing.
void ShowInstallErrorWizard();

void RunSetup();
bool ShowSetupWizard();
void RunSetupByState();
void SilentDefaultConfiguration();
// The folder is the installed one for an upgrade, else the command's INSTALLFOLDER, else the
// default.
void SilentInstall(const TInstallerCommandLine& Command);
// True when the install needs no restart.
bool SilentInstallFiles();
void SilentRegisterFiles();
// Runs the list in order on this thread; a job answering False raises EInstallerError.
void RunJobListSilently(TSetupBatchJobList& List);

void PrepareStartServiceAtEnd();
void PrepareStartApplicationAtEnd();
void CheckImportMVR1Profile();

// One silent run of the install or uninstall jobs.
class TSilentInstallTask {
public:
    // Both run the plan's package in its folder and raise EInstallerError when the run fails.
    void Install(const TInstallPlan& Plan);
    void Uninstall(const TInstallPlan& Plan);
    void FinishUninstall(const std::string& UninstallerPath, const std::string& Folder);
    void CancelAll();

    TSetupBatchJobList Jobs;
    bool Running = true;
    bool RestartRequired = false;

private:
    void Run();
};
