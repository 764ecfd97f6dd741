// The checks the install flows and the wizard's pages share: whether this build may be installed
// over the installed one, whether the installation folder has the space and the write access the
// install needs, and whether the user already has a configuration of the application.
#pragma once

// True allows the install. The same build in the same language is a reinstall (Reinstall set);
// without the installed uninstaller anything goes; a downgrade and an upgrade over an unfinished
// install (restart pending) are refused, with a message or, when silent, a log line.
bool CheckInstalledVersion();

// Sets NotEnoughSpace and HasWriteAccess for the installation folder; True when the folder's
// drive has room for the required space and the folder is writable.
bool CheckInstallFolderSpaceAndAccess();

// ExistingUserConfig := the user configuration records a version that ran. With one, the current
// configuration is kept; without, the integration settings return to their defaults.
void DetectExistingUserConfig();

// Deletes the stored deskband, toolbar, service start and Windows Search values, so that their
// defaults apply.
void ResetIntegrationSettings();
