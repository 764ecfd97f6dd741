// The work the uninstall jobs do around the package's file removal: before it, the integrations,
// documentation, configuration values, Run values, the Add/Remove Programs entry and the
// shortcuts go and the files are unregistered; after it, the user's data, error logs, other
// brandings and logs are dealt with. A pre-upgrade removal (UPGRADE) keeps the user's data, the
// documentation and the global configuration, and re-registers the files instead. Also the
// removal helpers the install side uses to replace an older build's entry and shortcuts.
#pragma once

#include "installer/run/installplan.h"

#include <string>

// True when the installation folder existed. Every step logs its failure and goes on; only the
// installer commands' EInstallerError leaves.
bool PreUninstallTasks(const TInstallPlan& Plan);
// Always True.
bool PostUninstallTasks(const TInstallPlan& Plan);

// Starts the uninstaller's clean-up of its temporary files ("/FINALIZE /D=") without waiting.
// False, logged with the folder that stays, when it could not be started.
bool CleanUpUninstaller(const std::string& UninstallerPath, const std::string& Folder);

// The service's clean-up and the DeleteUserData commands of the installation in Folder, the
// file repository and the custom configuration cache.
void DeleteUserData(const std::string& Folder);
// The application's user data folder and the parents its branding names. A drive or share root,
// or a folder outside the user's application-data folders, is never removed.
void RemoveUserDataFolder();
// The installer commands' DeleteUserProfile and DeleteGlobalConfig sections of the installation
// in Folder.
void DeleteUserProfileSection(const std::string& Folder);
void DeleteGlobalConfigSection(const std::string& Folder);
void RemoveAddRemoveEntry();
void DeleteStartMenuShortcut(const std::string& Name, const std::string& SubFolder);
void DeleteDesktopShortcut(const std::string& Name);
void DeleteShortcuts();
void RemoveStartupEntries();
