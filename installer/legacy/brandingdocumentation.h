// The installed branding's documentation under HKEY_LOCAL_MACHINE "SOFTWARE\Nexora2\<BrandingID>"
// (the key parts of its configuration) with the global-configuration values other installers read
// (folder, service, repair command), and what the flows do with the other documented brandings:
// find an upgrade in place, remove another branding of the group, refuse a folder another branding
// occupies, and after an uninstall ask a remaining branding to repair the shared registration.
#pragma once

#include "installer/legacy/brandingdocumenter.h"

#include <string>

// RootFolder ends with a backslash. Registry errors are logged; the install goes on.
void DocumentBranding(const std::string& RootFolder);
void DeleteBrandingDocumentation();
// Deletes ServicePath, ServiceClassID, ServiceEventName and RepairCommandLine.
void ClearServiceValues();

// True when this branding is documented with a usable root folder (upgrade in place). False with
// Info.Marked set when another branding of the group is installed; Info then describes it. One
// whose uninstaller others than administrators could change (MayStartRecordedProgram) is passed
// over as not installed.
bool FindInstalledBranding(TMVR2xBrandingInformation& Info);
// Runs the other branding's uninstaller (asking first unless silent); True when it ended with 0.
// An uninstaller others than administrators could change is not started: it fails as one that
// cannot start.
bool RemoveOtherBranding(const TMVR2xBrandingInformation& Info);
// False (with a log line or a message) when a documented branding is installed in the folder.
bool CheckFolderFreeOfOtherBranding(const std::string& Folder);

// "DLL path|export" of the stand-alone toolbars' reinstall command; empty when none.
std::string GetToolbarReinstallCommand();
void ReactivateStandaloneToolbars();
// Asks the other documented brandings, in turn, to repair the file registration until one
// succeeds; a repair program others than administrators could change is passed over.
void RepairFileRegistrationByOtherBranding();
