// What an install or removal will do, as one value: made from the run record once the flow (or
// the wizard's pages) decided, and handed to the job-list builders. The jobs and the tasks they
// call read it, not the run record's paths and switches, so what they do is fixed when the list
// is built. (The jobs still write the run's outcome into the record, and the post-install tasks
// read back the installed build's branding that the pre-install tasks recorded there.)
#pragma once

#include "installer/base/folderchecks.h"

#include <string>

class TInstallerInformation;

struct TInstallPlan {
    // The setup package of an install, the uninstaller of a removal (the run's InstallerPath).
    std::string PackagePath;
    // The installation folder, and what the run's first check of it found: the copy makes the
    // levels found missing itself and refuses the folder when one of them exists by then.
    std::string InstallFolder;
    TFolderFound InstallFolderFound;
    // An installed build is replaced; Reinstall when it is this very build (its removal is then
    // left to the package).
    bool UpgradeFromOlderVersion = false;
    bool Reinstall = false;
    // The build found installed: its branding's names are read when upgrading.
    int InstalledBuildNumber = 0;
    std::string InstalledLanguage;
    // This build, written into the configuration.
    int BuildNumber = 0;
    std::string Language;
    // A 1.x installation of this branding is removed first.
    bool RemoveLegacyInstallation = false;
    // The switches that leave out the Add/Remove Programs entry and the shortcuts.
    bool NoAddRemove = false;
    bool NoStartMenuShortcut = false;
    bool NoDesktopShortcut = false;
    // The removal is the first step of an upgrade (UPGRADE): it reports its progress to the
    // newer installer and hands the log back to it.
    bool PreUpgradeRemoval = false;
    // The removal deletes the user's data, profile and logs as well.
    bool DeleteUserProfile = false;
    // The installer logs of the installation and user data folders stay.
    bool KeepLogs = false;
};

// The plan for the run as the record holds it now.
TInstallPlan MakeInstallPlan(const TInstallerInformation& Run);
