#include "installer/installchecks.h"

#include "installer/base/folderchecks.h"

#include "config/appconfig.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <string>

namespace {

void Refuse(const std::string& SilentLine, const std::string& Message)
{
    if (InstallerInformation().Silent())
        installer::Log(SilentLine);
    else
        forms::MessageDlg(Message, forms::mtError, forms::MsgDlgBtn(forms::mbOK));
}

} // namespace

bool CheckInstalledVersion()
{
    TInstallerInformation& run = InstallerInformation();
    if (run.Installed.InstalledBuildNumber == run.BuildNumber &&
        run.Installed.InstalledLanguage == run.Language) {
        run.Reinstall = true;
        return true;
    }
    const std::string folder = rt::IncludeTrailingBackslash(run.InstallFolder());
    if (!rt::FileExists(folder + "uninst.exe"))
        return true;
    const std::string name = installer::Text("SShortApplicationName");
    if (run.BuildNumber < run.Installed.InstalledBuildNumber) {
        Refuse(rt::Format("Version to install is older than the current version. Version to "
                          "install: %d | Current version: %d",
                          {run.BuildNumber, run.Installed.InstalledBuildNumber}),
               rt::Format("Installing an older version of %s over the current version is not "
                          "allowed.\r\n\r\nPlease remove the current version before running an "
                          "older setup.",
                          {name}));
        return false;
    }
    if (rt::FileExists(folder + "NexoraStartup.lck")) {
        Refuse("A previous installation was not completed. System needs to be restarted. "
               "Quitting upgrade process.",
               rt::Format("A previous installation of %s was not completed. Please restart your "
                          "system and try installing again.",
                          {name}));
        return false;
    }
    return true;
}

bool CheckInstallFolderSpaceAndAccess()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.NotEnoughSpace = !HasEnoughDiskSpace(rt::ExtractFileDrive(run.InstallFolder()));
    // A folder the install refuses (a link on its path or inside it) cannot take the upgrade
    // either: the folder page then asks, and names the reason.
    TFolderFound found;
    run.Choices.HasWriteAccess = InstallationFolderRefusal(run.InstallFolder(), &found).empty() &&
                                 CanWriteToFolder(run.InstallFolder());
    // What the copy holds to when the folder page is left out.
    run.SetInstallFolderFound(found);
    return !run.Choices.NotEnoughSpace && run.Choices.HasWriteAccess;
}

void DetectExistingUserConfig()
{
    TInstallerInformation& run = InstallerInformation();
    run.Choices.ExistingUserConfig = InstallerAppConfig().UserConfig().LastVersionRun() != 0;
    if (run.Choices.ExistingUserConfig)
        run.Choices.KeepCurrentConfiguration = true;
    else
        ResetIntegrationSettings();
}

void ResetIntegrationSettings()
{
    TAppConfig& config = InstallerAppConfig();
    config.DeskbandConfig().DeleteValue("DeskbandEnabled");
    config.GPOEnabledToolbarConfig().DeleteValue("BrowserTessaroEnabled");
    for (const char* name : {"LoadServiceAtStartup", "WindowsSearchIntegrationEnabled",
                             "PreviousWindowsSearchIntegrationHandlerID"})
        config.UserConfig().DeleteValue(name);
}
