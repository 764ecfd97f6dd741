// The branding and configuration the installer engine works with: the process-wide branding
// manager and application configuration, unless a run for another package was set up.
#pragma once

#include <string>

class TBrandingManager;
class TAppConfig;

// The branding manager of this run; never nil (an unloaded manager reads defaults).
TBrandingManager& InstallerBranding();
// The application configuration of this run.
TAppConfig& InstallerAppConfig();

// Makes the engine read another package and configuration (a test's scratch package); nil for
// both restores the process-wide ones. The caller keeps both alive while they are set.
void SetInstallerBrandingOverride(TBrandingManager* branding, TAppConfig* config);

// The desktop-search application's user data folder, as its COM object gives it; empty when the
// application is absent or refuses.
std::string GetApplicationUserDataFolder();
