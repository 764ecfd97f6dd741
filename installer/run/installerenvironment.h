// The branding and configuration the installer engine works with: the process-wide branding
// manager and application configuration, unless a run for another package was set up.
#pragma once

#include <string>

class TApplicationCoreConfig;
class TBrandingManager;
class TAppConfig;

// The branding manager of this run; never nil (an unloaded manager reads defaults).
TBrandingManager& InstallerBranding();
// The application configuration of this run.
TAppConfig& InstallerAppConfig();

namespace installer {

// The short forms the installer's files share: the branding's application core section and one
// of its resource strings.
TApplicationCoreConfig& Core();
std::string Text(const char* Name);

} // namespace installer

// Makes the engine read another package and configuration (a test's scratch package); nil for
// either restores the process-wide one. The caller keeps both alive while they are set.
struct TInstallerBrandingOverride {
    TBrandingManager* Branding = nullptr;
    TAppConfig* Config = nullptr;
};
TInstallerBrandingOverride
SetInstallerBrandingOverride(TInstallerBrandingOverride packageAndConfig);

// The desktop-search application's user data folder, as its COM object gives it; empty when the
// application is absent or refuses.
std::string GetApplicationUserDataFolder();

// A live-content repository folder named by the branding (FileRepositoryBaseFolder,
// FileRepositoryUpdateBaseFolder), read as the toolbar reads the same values: the folder variables
// ("%localappdata%" ...) and "%rootfolder%" (the global RootFolder) expanded. A value that is
// still relative lies below Parent. Without trailing backslash; empty for an empty value, or for a
// relative one without Parent.
std::string RepositoryFolder(const std::string& Value, const std::string& Parent);
