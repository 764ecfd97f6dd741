// Another installed edition of the same product group: finding one whose user has configured it,
// copying its source, monitored-source and extension settings into this edition's keys, and
// removing it at the end of the installation.
#pragma once

#include "config/appcominterfaces.h"
#include "runtime/com/com.h"

#include <string>

namespace setup {

// The first installed edition of the branding's ImportSettingsFromProductGroup whose user key
// opens and holds AppConfigured and a LastVersionRun above 0. False without the branding value.
bool FindOtherEditionToImport(std::string& BrandingID, std::string& EditionName);
// Copies the three settings from the edition's user keys into this edition's (a value the other
// edition lacks is not written) and makes the application reload its configuration. Nothing when
// the edition is not documented.
void ImportOtherEditionSettings(const std::string& BrandingID, INexora* Application);
// The edition's installation folder; empty when anything on the way is missing.
std::string GetOtherEditionRootFolder(const std::string& BrandingID);
bool IsOtherEditionInstalled(const std::string& BrandingID);
// Runs the edition's uninst.exe silently (quoted path, " /S") in its folder; a failing exit code
// is ignored. One that others than administrators could change is not started, as a missing one.
void UninstallOtherEdition(const std::string& BrandingID);

} // namespace setup
