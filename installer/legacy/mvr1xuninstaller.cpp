#include "installer/legacy/mvr1xuninstaller.h"

#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "forms/standardcontrols/dialogs.h"
#include "installer/run/installerenvironment.h"
#include "installer/run/installerevents.h"
#include "installer/run/installerinformation.h"
#include "installer/run/installerlog.h"
#include "installer/tools/installertools.h"
#include "runtime/core/scopeexit.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

namespace {

std::string ShortApplicationName()
{
    return InstallerBranding().GetResourceString("SShortApplicationName");
}

} // namespace

bool TNSISMVR1xUninstaller::Run(const std::string& BrandingID, bool RemoveAll,
                                bool DeleteGlobalSettings)
{
    std::string parameters =
        rt::Format("/PROGRESSHANDLE=%d /MESSAGENUMBER=%d /UNINSTALLMVR1=\"%s\"",
                   {static_cast<int64_t>(reinterpret_cast<INT_PTR>(WindowHandle())),
                    static_cast<int64_t>(kLegacyUninstallMessage), BrandingID});
    if (RemoveAll)
        parameters += " /REMOVEALL";
    if (DeleteGlobalSettings)
        parameters += " /DELETEGLOBALSETTINGS";
    return RunPackage(parameters, false);
}

TMVR1xUninstaller::TMVR1xUninstaller(const std::string& UninstallerPath)
    : path_(UninstallerPath), folder_(rt::ExtractFilePath(UninstallerPath))
{
}

bool TMVR1xUninstaller::Execute(const TMVR1xBrandingInformation& Info, bool RemoveAll,
                                bool DeleteGlobalSettings)
{
    succeeded_ = false;
    errorCode_ = 0;
    info_.Assign(Info);
    if (!rt::FileExists(path_)) {
        installer::Log(rt::Format("Legacy application uninstaller file not found: %s", {path_}));
        return false;
    }
    TNSISMVR1xUninstaller package;
    package.PackagePath = path_;
    package.DestinationFolder = folder_;
    package.TerminateOnFree = true;
    package.OnUninstallFailed = [this] {
        succeeded_ = false;
        if (OnFailed)
            OnFailed(errorCode_);
        installer::Log(
            rt::Format("An error occurred during legacy application removal. Error code %d",
                       {static_cast<int64_t>(errorCode_)}));
    };
    package.OnUninstallSucceeded = [this] {
        succeeded_ = true;
        if (OnSucceeded)
            OnSucceeded();
        installer::Log("Legacy application removal succeeded.");
    };
    package.OnUninstallProgress = [this](int percent) {
        if (OnProgress)
            OnProgress(percent);
    };
    package.OnError = [this](int code) {
        installer::Log(FormatLegacyRemovalError(info_, code));
        errorCode_ = code;
    };
    if (package.Run(info_.BrandEditionID, RemoveAll, DeleteGlobalSettings)) {
        installer::Log(rt::Format("Starting removal of legacy application. Branding: %s",
                                  {info_.BrandEditionID}));
        // The package's reports wake the wait at once (it stands still until they are
        // dispatched), and so does its end; a process that ended with code 259 is polled.
        bool ended = false;
        while (package.Running() && package.IsProcessRunning())
            ended = WaitAndDispatchThreadMessages(50, ended ? nullptr : package.ProcessHandle()) ||
                    ended;
        // The last report may still wait in the queue when the process ended.
        DispatchThreadMessages();
    } else {
        installer::Log(rt::Format("Could not start legacy application uninstaller: %s", {folder_}));
    }
    return succeeded_;
}

bool RemoveLegacyBranding(const TMVR1xBrandingInformation& Info, const std::string& UninstallerPath,
                          bool RemoveAll, int& ErrorCode, bool DeleteGlobalSettings)
{
    TMVR1xUninstaller uninstaller(UninstallerPath);
    const bool succeeded = uninstaller.Execute(Info, RemoveAll, DeleteGlobalSettings);
    ErrorCode = succeeded ? 0 : uninstaller.ErrorCode();
    return succeeded;
}

bool RemoveOtherLegacyBranding(const TMVR1xBrandingInformation& Info)
{
    TInstallerInformation& run = InstallerInformation();
    bool remove = false;
    bool deleteProfile = false;
    if (run.Silent()) {
        remove = run.AutoUninstallOtherBrand();
        deleteProfile = run.DeleteOtherBrandProfile();
    } else {
        remove = forms::MessageDlg(rt::Format("%0:s must be removed before installing %1:s.\r\n"
                                              "Do you want to uninstall it now?",
                                              {Info.BrandEditionName, ShortApplicationName()}),
                                   forms::mtWarning, forms::mbYesNo) == forms::mrYes;
        if (remove)
            deleteProfile =
                forms::MessageDlg(rt::Format("Do you want to delete your %s user profile?\r\n\r\n"
                                             "Clicking Yes will clear your configuration and "
                                             "index.",
                                             {Info.BrandEditionName}),
                                  forms::mtWarning, forms::mbYesNo) == forms::mrYes;
    }
    if (remove) {
        int errorCode = 0;
        bool removed = false;
        ReleaseBrandGroupEvent();
        {
            const auto retaken = rt::ScopeExit(
                [] { TakeBrandGroupEvent(InstallerBranding().ApplicationCore()->BrandingID()); });
            removed =
                RemoveLegacyBranding(Info, run.InstallerPath(), deleteProfile, errorCode, false);
        }
        if (removed)
            return true;
        if (!run.Silent())
            forms::MessageDlg(LegacyRemovalErrorMessage(Info, errorCode), forms::mtError,
                              forms::MsgDlgBtn(forms::mbOK));
        installer::Log(FormatLegacyRemovalError(Info, errorCode));
    }
    installer::Log(rt::Format("%0:s must be removed before installing %1:s",
                              {Info.BrandEditionName, ShortApplicationName()}));
    return false;
}

bool DetectLegacyInstallation()
{
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    TMVR1xBrandingInformation info;
    const bool own = FindLegacyInstallation(core->BrandingID(), core->BrandingProductGroup(),
                                            core->LegacyConfigRegistryKeyLocation(), info);
    TInstallerInformation& run = InstallerInformation();
    if (!own) {
        if (info.Found && info.BuildNumber != kCurrentGenerationBuildNumber)
            return RemoveOtherLegacyBranding(info);
        return true;
    }
    run.SetLegacyInstallationFound(info.BuildNumber != kCurrentGenerationBuildNumber);
    if (run.LegacyInstallationFound()) {
        run.SetLegacyBrandingInformation(info);
        run.Log(rt::Format(
            "Older version of the application: BrandEditionID: %0:s | BrandEditionName: %1:s | "
            "RootFolder: %2:s | BuildNumber: %3:d | RegistryKey: %4:s | LastVersionInstalled: "
            "%5:d | ProductGroup: %6:s",
            {info.BrandEditionID, info.BrandEditionName, info.RootFolder,
             static_cast<int64_t>(info.BuildNumber), info.RegistryKey,
             static_cast<int64_t>(info.LastVersionInstalled), info.ProductGroup}));
    }
    return true;
}

void DetectLegacyInstallationQuietly()
{
    TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
    TMVR1xBrandingInformation info;
    TInstallerInformation& run = InstallerInformation();
    run.SetLegacyInstallationFound(
        FindLegacyInstallation(core->BrandingID(), core->BrandingProductGroup(),
                               core->LegacyConfigRegistryKeyLocation(), info));
    if (run.LegacyInstallationFound())
        run.SetLegacyBrandingInformation(info);
}
