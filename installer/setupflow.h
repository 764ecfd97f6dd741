// Setup (the first-run configuration of an installed application) as its own mode and after a
// silent install or registration, and the install-error wizard every flow shows after a failure.
// The silent installer is silentinstaller.h.
#pragma once

#include "installer/jobs/batchjobs.h"

#include <string>

// The wizard with the error page alone; closing it asks nothing.
void ShowInstallErrorWizard();

void RunSetup();
bool ShowSetupWizard();
void RunSetupByState();
void SilentDefaultConfiguration();

void PrepareStartServiceAtEnd();
void PrepareStartApplicationAtEnd();
void CheckImportMVR1Profile();

