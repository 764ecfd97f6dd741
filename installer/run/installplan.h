// What an install or removal will do, as one value: made from the run record once the flow (or
// the wizard's pages) decided, and handed to the job-list builders. The jobs read it, not the run
// record, so what they do is fixed when the list is built.
#pragma once

#include <string>

class TInstallerInformation;

struct TInstallPlan {
    // The setup package of an install, the uninstaller of a removal (the run's InstallerPath).
    std::string PackagePath;
    // The installation folder.
    std::string InstallFolder;
    // An installed build is replaced; Reinstall when it is this very build (its removal is then
    // left to the package).
    bool UpgradeFromOlderVersion = false;
    bool Reinstall = false;
    // A 1.x installation of this branding is removed first.
    bool RemoveLegacyInstallation = false;
    // The removal is the first step of an upgrade (UPGRADE): it reports its progress to the
    // newer installer and hands the log back to it.
    bool PreUpgradeRemoval = false;
};

// The plan for the run as the record holds it now.
TInstallPlan MakeInstallPlan(const TInstallerInformation& Run);
