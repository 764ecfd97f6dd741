#include "installer/uninstallflow.h"

#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "foundation/files/filetools.h"
#include "foundation/system/browser.h"
#include "foundation/system/sysinfo.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/jobs/applicationstopper.h"
#include "installer/tools/installercommontools.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerlog.h"
#include "installer/run/packagerule.h"
#include "installer/installerservices.h"
#include "installer/tools/installertools.h"
#include "installer/tools/installationfolder.h"
#include "installer/setupflow.h"
#include "installer/silentinstaller.h"
#include "installer/jobs/uninstalltasks.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

void FailureTail()
{
    installer::Log("Application removal failed.");
    SetInstallerErrorLevel(1);
    if (!InstallerInformation().Silent())
        ShowInstallErrorWizard();
}

bool AskYesNo(const std::string& Message)
{
    return forms::MessageDlg(Message, forms::mtWarning, forms::mbYesNo) == forms::mrYes;
}

} // namespace

void UninstallApplication()
{
    TInstallerInformation& run = InstallerInformation();
    installer::Log("Starting application removal.");
    if (!IsUserAdministrator()) {
        if (!run.Silent())
            forms::MessageDlg(rt::Format("%s requires that you have administrator privileges on "
                                         "your computer to remove it.",
                                         {installer::Text("SShortApplicationName")}),
                              forms::mtError, forms::MsgDlgBtn(forms::mbOK));
        installer::Log("User does not have enough rights to complete removal operation.");
        SetInstallerErrorLevel(1);
        return;
    }
    if (!rt::FileExists(run.InstallerPath())) {
        installer::Log(
            rt::Format("Removal failed. Invalid installer path: %s",
                       {installer::NameOr(run.InstallerPath(), "no uninstaller path given")}));
        run.SetErrorCode(kErrorUninstallerPathMissing);
        return FailureTail();
    }
    const std::string root = InstallerAppConfig().GlobalConfig().RootFolder();
    if (root.empty() || !rt::DirectoryExists(rt::ExcludeTrailingBackslash(root))) {
        installer::Log(rt::Format("Removal failed. Invalid installation folder: %s",
                                  {installer::NameOr(root, "no installation found")}));
        run.SetErrorCode(kErrorUninstallRootInvalid);
        return FailureTail();
    }
    if (!IsInstallationOfThisProduct(root)) {
        installer::Log(rt::Format("Removal failed. The installation folder holds no installation "
                                  "of this product: %s",
                                  {root}));
        run.SetErrorCode(kErrorUninstallRootInvalid);
        return FailureTail();
    }
    // The run is elevated and starts the uninstaller: only the installation's own.
    const std::string uninstaller = VouchedPackagePath(isUninstall, run.InstallerPath(), root);
    if (uninstaller.empty()) {
        installer::Log(rt::Format("Removal failed. The uninstaller is not the installation's own "
                                  "uninst.exe: %s",
                                  {run.InstallerPath()}));
        run.SetErrorCode(kErrorUninstallerPathMissing);
        return FailureTail();
    }
    run.SetInstallerPath(uninstaller);
    run.SetInstallFolder(rt::IncludeTrailingBackslash(root));
    if (run.Silent())
        SilentUninstall();
    else
        UninstallInteractive();
}

void UninstallInteractive()
{
    TInstallerInformation& run = InstallerInformation();
    const std::string name = installer::Text("SShortApplicationName");
    if (!AskYesNo(
            rt::Format("Are you sure you want to remove %s and all of its components?", {name}))) {
        installer::Log("User canceled removal process.");
        SetInstallerErrorLevel(1);
        return;
    }
    if (AskYesNo(rt::Format("Do you want to delete your %s user profile?\r\n\r\nClicking Yes "
                            "will clear your configuration and index.",
                            {name})))
        run.DeleteUserProfile = true;
    if (AskCloseBlockingPrograms()) {
        installer::Log("User canceled removal process.");
        SetInstallerErrorLevel(1);
        return;
    }
    if (!StopRunningApplication())
        return;
    IInstallerServices* services = GetInstallerServices();
    if (services == nullptr) {
        installer::Log("No setup wizard: the removal cannot be shown.");
        SetInstallerErrorLevel(1);
        return;
    }
    const TInstallerPageClasses& p = services->PageClasses();
    TSetupManager manager;
    if (p.UninstallProgress != nullptr)
        AddWizardPage(manager, p.UninstallProgress, true);
    if (p.InstallError != nullptr)
        AddWizardPage(manager, p.InstallError, false);
    if (services->ShowWizard(manager, false) && run.UninstallCompleted()) {
        forms::MessageDlg(rt::Format("%s has been successfully removed.", {name}),
                          forms::mtInformation, forms::MsgDlgBtn(forms::mbOK));
        const std::string survey = installer::Text("ApplicationUninstallSurveyPage_URL");
        if (!survey.empty())
            OpenUrl(rt::Variant(survey), false, true);
        CleanUpUninstaller(run.InstallerPath(), run.InstallFolder());
    }
}

void SilentUninstall()
{
    TInstallerInformation& run = InstallerInformation();
    // Nobody is there to close them: the run ends as if the user had cancelled.
    if (BlockingProgramsRunSilently()) {
        installer::Log("User cancelled uninstall process.");
        SetInstallerErrorLevel(1);
        return;
    }
    SendUpgradeProgress(0, 0);
    if (!run.PreUpgradeRemoval() && !StopRunningApplication())
        return;
    try {
        TSilentInstallTask task;
        task.Uninstall(MakeInstallPlan(run));
        SendUpgradeProgress(0, 100);
        if (!run.PreUpgradeRemoval())
            task.FinishUninstall(run.InstallerPath(), run.InstallFolder());
        SendUpgradeProgress(1, 0);
    } catch (const EInstallerError& error) {
        SetInstallerErrorLevel(1);
        installer::Log(error.Message());
        RemoveStartupEntries();
    }
}
