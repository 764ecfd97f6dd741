// The installer's usage-reporting settings from the branding, the configuration and the
// software-update controller of the running program.
#include "config/appconfig.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "foundation/system/productversion.h"
#include "network/nexorasoftwareupdaterctrl.h"
#include "network/reportingmanager.h"

TInstallReportSettings InstallReportSettingsFromBranding()
{
    TInstallReportSettings settings;
    TBrandingManager* branding = GetBrandingManager();
    if (TApplicationCoreConfig* core = branding ? branding->ApplicationCore() : nullptr) {
        settings.StoreKey = core->BuildRegistryKeyPath(core->UserNexoraConfigKey()) + "\\SUD";
        settings.BrandingID = core->BrandingID();
        settings.UsageReportingEnabled = core->SUDUsageReportingEnabled();
        settings.UserActivationReporting = core->SUDUserActivationReporting();
        settings.UserSearchCountReporting = core->SUDUserSearchCountReporting();
        settings.ReportingPage = core->SUDReportingPage();
        settings.DefaultUpdateAddress =
            branding->GetResourceString("SoftwareUpdaterDefaultUpdateAddress");
        settings.DefaultUpdateFile =
            branding->GetResourceString("SoftwareUpdaterDefaultUpdateFile");
    }
    if (TVeltraneVersionInfo* version = VeltraneVersionInfo()) {
        settings.FileVersion = version->FileVersion;
        settings.BuildNumber = version->BuildNumber;
    }
    if (TAppConfig* config = GetAppConfig()) {
        settings.GlobalBrandingID = config->GlobalConfig().BrandingID();
        settings.ReadUserID = [config] { return config->UserConfig().UserID(); };
        settings.WriteUserID = [config](const std::string& id) {
            config->UserConfig().SetUserID(id);
        };
        settings.ReadUserActivated = [config] { return config->UserConfig().UserActivated(); };
        settings.WriteUserActivated = [config](bool value) {
            config->UserConfig().SetUserActivated(value);
        };
    }
    settings.StartForcedCheck = [] { GetNexoraSoftwareUpdaterCtrl().CheckForUpdates(true, 0); };
    settings.CheckRunning = [] { return GetNexoraSoftwareUpdaterCtrl().Running(); };
    return settings;
}
