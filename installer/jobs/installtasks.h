// The work the install jobs do around the package's file copy: before it, what the installed
// build and a 1.x installation look like; after it, the new installation's configuration values,
// type libraries, documentation, Add/Remove Programs entry, shortcuts, MAPI and App Paths
// registrations and the Windows Search protocol handler.
#pragma once

#include "installer/run/installplan.h"

// Reads the installed build's branding when upgrading and looks for a 1.x installation; True.
bool PreInstallTasks(const TInstallPlan& Plan);
// True when every step completed; an EInstallerError is logged and ends the tasks with False.
bool PostInstallTasks(const TInstallPlan& Plan);

// Replaces the entry of an older build's id and writes (or, when not wanted, removes) this one.
void CreateAddRemoveEntry(const TInstallPlan& Plan);
// Removes an older build's shortcuts of other names, then writes both shortcuts.
void UpdateShortcuts(const TInstallPlan& Plan);
// Shortcut errors are logged and never raised.
void WriteStartMenuShortcut(const TInstallPlan& Plan);
void WriteDesktopShortcut(const TInstallPlan& Plan);
