// The handlers of the install, register-files and repair modes, and the wizards the interactive
// install and registration show. The install work itself is the install job list, run by the
// wizard's progress page or by the silent installer (silentinstaller.h).
#pragma once

#include "installer/run/installercommandline.h"

// SPACEREQUIRED and INSTALLFOLDER come from the command.
void InstallApplication(const TInstallerCommandLine& Command);
// Both show the wizard of their mode (services of the setup layer); False when it did not
// finish with OK or no wizard is there.
bool ShowInstallWizard();
bool ShowRegisterFilesWizard();
// Error level 1; the startup Run values removed when silent, else the install-error wizard.
void FailRegistration();
void RegisterApplicationFiles();
void RepairApplicationRegistration();
