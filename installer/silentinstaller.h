// The silent installer: the install, file registration and removal job lists run on this thread
// without any window (TSilentInstallTask carries one such run), and the silent install's own
// checks of the folder it installs to.
#pragma once

#include "installer/run/installercommandline.h"
#include "installer/run/installplan.h"
#include "installer/jobs/batchjobs.h"

#include <string>

// The folder is the installed one for an upgrade, else the command's INSTALLFOLDER, else the
// default.
void SilentInstall(const TInstallerCommandLine& Command);
// True when the install needs no restart.
bool SilentInstallFiles();
void SilentRegisterFiles();
// Runs the list in order on this thread; a job answering False raises EInstallerError.
void RunJobListSilently(TSetupBatchJobList& List);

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
