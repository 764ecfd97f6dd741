#include "installer/installerenvironment.h"

#include "config/appconfig.h"
#include "config/appcomobjects.h"
#include "config/brandingconfig.h"
#include "config/brandingmanager.h"
#include "runtime/seam.h"
#include "runtime/sysutils.h"

namespace {

rt::TSeam<TInstallerBrandingOverride> brandingOverride;

} // namespace

TBrandingManager& InstallerBranding()
{
    if (TBrandingManager* branding = brandingOverride.Get().Branding)
        return *branding;
    return *GetBrandingManager();
}

TAppConfig& InstallerAppConfig()
{
    if (TAppConfig* config = brandingOverride.Get().Config)
        return *config;
    return *GetAppConfig();
}

TInstallerBrandingOverride SetInstallerBrandingOverride(TInstallerBrandingOverride packageAndConfig)
{
    return brandingOverride.Set(packageAndConfig);
}

std::string GetApplicationUserDataFolder()
{
    try {
        TApplicationCoreConfig* core = InstallerBranding().ApplicationCore();
        if (!core || core->NexoraKernelClassID().empty())
            return {};
        const rt::ComPtr<INexora> application =
            CreateNexoraObject<INexora>(core->NexoraKernelClassID());
        return rt::WideToAnsi(GetNexoraDataFolder(application.Get()));
    } catch (...) {
        return {};
    }
}
