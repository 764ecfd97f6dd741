// Setup (the first-run configuration of an installed application) as its own mode and after a
// silent install or registration, and the install-error wizard every flow shows after a failure.
// The silent installer is silentinstaller.h.
#pragma once

#include "installer/jobs/batchjobs.h"
#include "installer/tools/installercommontools.h"

#include <string>

// The wizard with the error page alone; closing it asks nothing.
void ShowInstallErrorWizard();

void RunSetup();
bool ShowSetupWizard();
void RunSetupByState();
// Raises EInstallerError when a job fails or the application's objects cannot be used; after a
// silent file registration that registration's handler takes it.
void SilentDefaultConfiguration();
// The setup mode and the silent install end a failed default configuration here: logged, level 1
// (left to the program's handler, it would be reported as a crash).
void LogDefaultConfigurationFailure(const EInstallerError& Error);

void PrepareStartServiceAtEnd();
void PrepareStartApplicationAtEnd();
void CheckImportMVR1Profile();

