#include "installer/run/installplan.h"

#include "installer/run/installerinformation.h"

TInstallPlan MakeInstallPlan(const TInstallerInformation& Run)
{
    TInstallPlan plan;
    plan.PackagePath = Run.InstallerPath();
    plan.InstallFolder = Run.InstallFolder();
    plan.InstallFolderFound = Run.InstallFolderFound();
    plan.UpgradeFromOlderVersion = Run.UpgradeFromOlderVersion();
    plan.Reinstall = Run.Reinstall;
    plan.InstalledBuildNumber = Run.Installed.InstalledBuildNumber;
    plan.InstalledLanguage = Run.Installed.InstalledLanguage;
    plan.BuildNumber = Run.BuildNumber;
    plan.Language = Run.Language;
    plan.RemoveLegacyInstallation = Run.LegacyInstallationFound();
    plan.NoAddRemove = Run.NoAddRemove;
    plan.NoStartMenuShortcut = Run.NoStartMenuShortcut;
    plan.NoDesktopShortcut = Run.NoDesktopShortcut;
    plan.PreUpgradeRemoval = Run.PreUpgradeRemoval();
    plan.DeleteUserProfile = Run.DeleteUserProfile;
    plan.KeepLogs = Run.KeepLogs;
    return plan;
}
